// The connection banner, shown while no account is linked.
import type { ReactNode } from 'react';
import Box from '@mui/material/Box';
import { act } from '../bridge';
import type { Snapshot } from '../types';
import { Button, Muted } from '../ui/controls';
import { Mark, Warning } from '../ui/icons';
import { color, figures, radius, shadow } from '../ui/theme';
import { PairingButtons, loginProblem, pairingUnderWay } from './connection';

function Panel({ name, error, children }: { name: string; error: boolean; children: ReactNode }) {
  return (
    <Box
      component="section"
      aria-label={name}
      sx={{
        display: 'flex',
        gap: '14px',
        mb: '16px',
        p: '18px',
        borderRadius: radius.card,
        background: color.ground,
        boxShadow: shadow.raised,
        outline: `1px solid ${error ? `${color.danger}73` : `${color.accent}59`}`,
      }}
    >
      <Box
        aria-hidden
        sx={{
          flex: 'none',
          width: 40,
          height: 40,
          borderRadius: '12px',
          display: 'grid',
          placeItems: 'center',
          background: error ? color.danger : color.accent,
          color: color.onAccent,
        }}
      >
        {error ? <Warning size={22} /> : <Mark size={22} />}
      </Box>
      <Box sx={{ flex: 1, minWidth: 0 }}>{children}</Box>
    </Box>
  );
}

const Title = ({ children }: { children: ReactNode }) => (
  <Box component="h2" sx={{ m: 0, fontWeight: 700, fontSize: 16, mb: '4px' }}>
    {children}
  </Box>
);

const PAIRING_TITLE = 'Confirm in your browser';
const LOGIN_FAILED = 'Login did not work';

/**
 * What readers hear of the banner when it changes: a pairing to confirm, with
 * the code to compare in the browser, or that logging in did not work and why.
 * Those are what the banner's title and the text below it say.
 */
export function bannerNews(s: Snapshot): string | null {
  if (s.connection !== null) return null;
  if (pairingUnderWay(s)) return `${PAIRING_TITLE}. Code: ${s.pairing!.userCode}`;
  const problem = loginProblem(s);
  return problem ? `${LOGIN_FAILED}. ${problem}` : null;
}

export function Banner({ snapshot }: { snapshot: Snapshot }) {
  if (pairingUnderWay(snapshot)) {
    return (
      <Panel name="Logging in" error={false}>
        <Title>{PAIRING_TITLE}</Title>
        <Muted sx={{ fontSize: 14 }}>Check that vemlo shows this code, then press Connect there.</Muted>
        <Box
          data-testid="user-code"
          sx={{
            ...figures,
            fontSize: 22,
            letterSpacing: '0.08em',
            fontWeight: 700,
            textAlign: 'center',
            my: '12px',
            py: '10px',
            borderRadius: radius.well,
            boxShadow: shadow.sunken,
          }}
        >
          {snapshot.pairing!.userCode}
        </Box>
        <Box sx={{ display: 'flex', gap: '8px', flexWrap: 'wrap' }}>
          <PairingButtons />
        </Box>
      </Panel>
    );
  }
  const problem = loginProblem(snapshot);
  return (
    <Panel name="Not logged in" error={!!problem}>
      <Title>{problem ? LOGIN_FAILED : "You're not logged in"}</Title>
      {problem ? (
        <Box sx={{ color: color.danger, fontSize: 14 }}>{problem}</Box>
      ) : (
        <Muted sx={{ fontSize: 14 }}>
          Tracking runs, but your time stays on this computer. Log in to see it in your timesheet and bill it.
        </Muted>
      )}
      <Box sx={{ display: 'flex', alignItems: 'center', gap: '12px', mt: '12px', flexWrap: 'wrap' }}>
        <Button tone="primary" onClick={() => act({ type: 'connect' })}>
          {problem ? 'Try again' : 'Log in to vemlo'}
        </Button>
        <Muted size={12}>Opens vemlo in your browser</Muted>
      </Box>
    </Panel>
  );
}
