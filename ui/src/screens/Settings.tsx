// The Settings tab: connection, tracking, private apps, local history, beta.
import { useState } from 'react';
import Box from '@mui/material/Box';
import { act } from '../bridge';
import { clock } from '../format';
import type { Snapshot } from '../types';
import { useAnnounce } from '../ui/announce';
import { Button, Card, Danger, Label, Muted, Switch } from '../ui/controls';
import { color, figures } from '../ui/theme';
import { PairingButtons, loginProblem, pairingUnderWay } from './connection';

const FEW_APPS = 6;

const Row = ({ children }: { children: React.ReactNode }) => (
  <Box sx={{ display: 'flex', gap: '8px', flexWrap: 'wrap', mt: '14px' }}>{children}</Box>
);

export function syncLine(s: Snapshot): { text: string; failed: boolean } {
  const waiting = s.outboxSize > 0 ? ` · ${s.outboxSize} waiting` : '';
  if (s.sync.lastError) return { text: `Last sync failed: ${s.sync.lastError}${waiting}`, failed: true };
  if (s.sync.lastOkAt != null) return { text: `Synced at ${clock(s.sync.lastOkAt)}${waiting}`, failed: false };
  return { text: `Not synced yet${waiting}`, failed: false };
}

/** Asks for the state anew and answers it, or nothing when it could not be had. */
export type Refresh = () => Promise<Snapshot | undefined>;

function ConnectionCard({ snapshot: s, refresh }: { snapshot: Snapshot; refresh: Refresh }) {
  const announce = useAnnounce();
  // The action answers once the sync is over, so the state asked for then
  // carries its outcome, which readers hear.
  const syncNow = () =>
    act({ type: 'sync-now' })
      .then(() => refresh())
      .then((after) => after && announce(syncLine(after).text));
  if (s.connection) {
    const line = syncLine(s);
    return (
      <Card data-testid="connection-card">
        <Label>vemlo</Label>
        <Box sx={{ fontWeight: 700 }}>{s.connection.userName ? `Connected as ${s.connection.userName}` : 'Connected to vemlo'}</Box>
        <Muted>{s.connection.device.name}</Muted>
        <Box data-testid="sync-line" sx={{ fontSize: 13, mt: '8px', color: line.failed ? color.danger : color.muted }}>
          {line.text}
        </Box>
        <Row>
          <Button onClick={syncNow}>Sync now</Button>
          <Button onClick={() => act({ type: 'open-vemlo' })}>Open vemlo</Button>
          <Button tone="quiet" onClick={() => act({ type: 'disconnect' })}>
            Disconnect
          </Button>
        </Row>
      </Card>
    );
  }
  if (pairingUnderWay(s)) {
    return (
      <Card data-testid="connection-card">
        <Label>Connect to vemlo</Label>
        <Muted sx={{ fontSize: 14 }}>Check that the browser shows this code, then press Connect there.</Muted>
        <Box sx={{ ...figures, fontSize: 28, fontWeight: 700, letterSpacing: '0.08em', mt: '10px' }}>{s.pairing!.userCode}</Box>
        <Row>
          <PairingButtons />
        </Row>
      </Card>
    );
  }
  const problem = loginProblem(s);
  return (
    <Card data-testid="connection-card">
      <Label>vemlo</Label>
      <Muted sx={{ fontSize: 14 }}>
        Works on its own: your activity stays on this computer. Connect to vemlo to turn it into logged time and invoices.
      </Muted>
      {problem && <Danger>{problem}</Danger>}
      <Row>
        <Button tone="primary" onClick={() => act({ type: 'connect' })}>
          Connect to vemlo
        </Button>
      </Row>
    </Card>
  );
}

function TrackingCard({ snapshot: s }: { snapshot: Snapshot }) {
  return (
    <Card>
      <Label>Tracking</Label>
      {/* its label turns into "Paused", which does not say what the switch does */}
      <Switch
        name="Tracking"
        label={s.prefs.paused ? 'Paused' : 'Tracking is on'}
        checked={!s.prefs.paused}
        onChange={(on) => act({ type: 'set-paused', paused: !on })}
      />
      <Switch
        label="Start when I log in"
        checked={s.prefs.launchAtLogin}
        onChange={(on) => act({ type: 'set-launch-at-login', enabled: on })}
      />
      <Switch
        label="Track Claude Code and Codex by repo"
        checked={s.prefs.agentContext}
        onChange={(on) => act({ type: 'set-agent-context', enabled: on })}
      />
      <Muted size={12} sx={{ pl: '52px' }}>
        While a terminal, your editor or the Claude app is in front and a Claude Code or Codex session is working, vemlo
        counts the time in that session’s repo, with its title. It reads their local logs for the folder, branch and title
        only, never your prompts.
      </Muted>
      {s.observerError && <Danger>{s.observerError}</Danger>}
      <Muted size={12} sx={{ mt: '12px' }}>
        Counts time only while you use the computer, or while a call runs. App switches of a few seconds are ignored.
      </Muted>
    </Card>
  );
}

function PrivateAppsCard({ snapshot: s }: { snapshot: Snapshot }) {
  const [all, setAll] = useState(false);
  const apps = all ? s.knownApps : s.knownApps.slice(0, FEW_APPS);
  return (
    <Card>
      <Label>Private apps</Label>
      <Muted sx={{ mb: '8px' }}>
        For private apps vemlo keeps the time, but never the window title. In a private browser it also never reads which
        page is open.
      </Muted>
      {apps.map((a) => (
        <Switch
          key={a.bundleId}
          label={a.app}
          checked={s.prefs.privateApps.includes(a.bundleId)}
          onChange={(on) => act({ type: 'set-private-app', bundleId: a.bundleId, private: on })}
        />
      ))}
      {s.knownApps.length > FEW_APPS && (
        <Button tone="quiet" onClick={() => setAll(!all)}>
          {all ? 'Show fewer' : `Show all ${s.knownApps.length} apps`}
        </Button>
      )}
    </Card>
  );
}

/** Said once the history is gone: the row closes, and nothing else on the screen shows it. */
export const HISTORY_DELETED = 'Local history deleted';

function HistoryCard({ snapshot: s }: { snapshot: Snapshot }) {
  const [asking, setAsking] = useState(false);
  const announce = useAnnounce();
  return (
    <Card>
      <Label>On this computer</Label>
      <Muted sx={{ fontSize: 14 }}>{`Activity of the last 90 days is kept here. Version ${s.version}.`}</Muted>
      <Row>
        {asking ? (
          <>
            <Button
              onClick={() => {
                act({ type: 'clear-history' }).then((done) => done && announce(HISTORY_DELETED));
                setAsking(false);
              }}
            >
              Delete local history
            </Button>
            {/* the safe answer takes the focus from the button that asked */}
            <Button tone="quiet" autoFocus onClick={() => setAsking(false)}>
              Keep it
            </Button>
          </>
        ) : (
          <Button tone="quiet" onClick={() => setAsking(true)}>
            Delete local history…
          </Button>
        )}
      </Row>
    </Card>
  );
}

function BetaCard({ snapshot: s }: { snapshot: Snapshot }) {
  return (
    <Card>
      <Label>Beta</Label>
      <Muted sx={{ fontSize: 14, mb: '8px' }}>
        Beta versions bring new things first and may have rough edges. You still get every regular release. Turning this
        off keeps the version you have until the next regular release is newer.
      </Muted>
      <Switch label="Get beta updates" checked={s.prefs.beta} onChange={(on) => act({ type: 'set-beta', enabled: on })} />
      <Row>
        <Button onClick={() => act({ type: 'check-updates' })}>Check for updates</Button>
      </Row>
    </Card>
  );
}

export function Settings({ snapshot, showBeta, refresh }: { snapshot: Snapshot; showBeta: boolean; refresh: Refresh }) {
  return (
    <Box sx={{ display: 'flex', flexDirection: 'column', gap: '24px' }}>
      <ConnectionCard snapshot={snapshot} refresh={refresh} />
      <TrackingCard snapshot={snapshot} />
      {snapshot.knownApps.length > 0 && <PrivateAppsCard snapshot={snapshot} />}
      <HistoryCard snapshot={snapshot} />
      {showBeta && <BetaCard snapshot={snapshot} />}
    </Box>
  );
}
