// The Settings tab: what each control sends, the texts around them, the beta reveal.
import { describe, expect, it } from 'vitest';
import { at, connection, knownApps, pairing, snapshot } from './fixtures';
import { card as headedCard, open, screenshotPath, until, type PageRun, browserEnv } from './harness';

const env = browserEnv();

const settingsTab = (run: PageRun) => run.page.getByRole('tab', { name: 'Settings' });
// the connection card's heading changes with the link
const card = (run: PageRun, name: string) =>
  name === 'Connection' ? run.page.getByTestId('connection-card') : headedCard(run.page, name);

async function openSettings(state: ReturnType<typeof snapshot>) {
  const run = await open(env, { state, blocks: { '*': { blocks: [], loggedMinutes: 0, reviewCount: 0 } } });
  await settingsTab(run).click();
  await card(run, 'Tracking').waitFor();
  return run;
}

describe('settings', () => {
  it('sends the exact action of every control while connected', async () => {
    const state = snapshot({
      connection,
      sync: { lastOkAt: at(9, 5) },
      outboxSize: 3,
      knownApps,
      prefs: { paused: false, privateApps: ['id.slack'], launchAtLogin: true, beta: true, agentContext: false },
    });
    const run = await openSettings(state);
    const conn = card(run, 'Connection');
    expect(await conn.getByText('Connected as Ada Lovelace').count()).toBe(1);
    expect(await conn.getByText('vemlo Desktop on DESK-7').count()).toBe(1);
    expect(await conn.getByTestId('sync-line').innerText()).toBe('Synced at 09:05 · 3 waiting');
    await run.page.screenshot({ path: screenshotPath('settings'), fullPage: true });

    await conn.getByRole('button', { name: 'Sync now' }).click();
    await conn.getByRole('button', { name: 'Open vemlo' }).click();
    await conn.getByRole('button', { name: 'Disconnect' }).click();
    const tracking = card(run, 'Tracking');
    // one name whatever its label says; the label describes it
    const trackingSwitch = tracking.getByRole('switch', { name: 'Tracking', exact: true });
    const description = (e: Element) => document.getElementById(e.getAttribute('aria-describedby') ?? '')?.textContent;
    expect(await trackingSwitch.evaluate(description)).toBe('Tracking is on');
    await trackingSwitch.click({ force: true });
    await tracking.getByRole('switch', { name: 'Start when I log in' }).click({ force: true });
    await tracking.getByRole('switch', { name: 'Track Claude Code and Codex by repo' }).click({ force: true });
    const apps = card(run, 'Private apps');
    expect(await apps.getByRole('switch').count()).toBe(6);
    expect(await apps.getByRole('switch', { name: 'Slack' }).isChecked()).toBe(true);
    await apps.getByRole('switch', { name: 'Slack' }).click({ force: true });
    await apps.getByRole('switch', { name: 'Mail' }).click({ force: true });
    await apps.getByRole('button', { name: 'Show all 9 apps' }).click();
    expect(await apps.getByRole('switch').count()).toBe(9);
    await apps.getByRole('switch', { name: 'Spotify' }).click({ force: true });
    await apps.getByRole('button', { name: 'Show fewer' }).click();
    expect(await apps.getByRole('switch').count()).toBe(6);
    const history = card(run, 'On this computer');
    expect(await history.innerText()).toContain('Activity of the last 90 days is kept here. Version 2.3.0.');
    await history.getByRole('button', { name: 'Delete local history…' }).click();
    await history.getByRole('button', { name: 'Keep it' }).click();
    await history.getByRole('button', { name: 'Delete local history…' }).click();
    await history.getByRole('button', { name: 'Delete local history', exact: true }).click();
    expect(await history.getByRole('button', { name: 'Delete local history…' }).count()).toBe(1);
    const beta = card(run, 'Beta');
    await beta.getByRole('switch', { name: 'Get beta updates' }).click({ force: true });
    await beta.getByRole('button', { name: 'Check for updates' }).click();

    await until(run.acts, (a) => a.length === 12);
    expect(await run.acts()).toEqual([
      { type: 'sync-now' },
      { type: 'open-vemlo' },
      { type: 'disconnect' },
      { type: 'set-paused', paused: true },
      { type: 'set-launch-at-login', enabled: false },
      { type: 'set-agent-context', enabled: true },
      { type: 'set-private-app', bundleId: 'id.slack', private: false },
      { type: 'set-private-app', bundleId: 'id.mail', private: true },
      { type: 'set-private-app', bundleId: 'id.spotify', private: true },
      { type: 'clear-history' },
      { type: 'set-beta', enabled: false },
      { type: 'check-updates' },
    ]);
    await run.close();
  });

  it('words the connection card and tracking card by state', async () => {
    const run = await openSettings(snapshot({ connection: { ...connection, userName: '' }, sync: { lastError: 'HTTP 502' }, outboxSize: 2 }));
    const conn = card(run, 'Connection');
    expect(await conn.getByText('Connected to vemlo').count()).toBe(1);
    const line = conn.getByTestId('sync-line');
    expect(await line.innerText()).toBe('Last sync failed: HTTP 502 · 2 waiting');
    expect(await line.evaluate((e) => getComputedStyle(e).color)).toBe('rgb(242, 122, 122)');
    expect(await card(run, 'Private apps').count()).toBe(0);

    await run.update({ state: snapshot({ connection, prefs: { ...snapshot().prefs, paused: true }, observerError: 'The foreground window cannot be read' }) });
    await run.emit('vemlo:changed');
    const tracking = card(run, 'Tracking');
    const trackingSwitch = tracking.getByRole('switch', { name: 'Tracking', exact: true });
    await until(() => trackingSwitch.isChecked(), (on) => !on);
    expect(await tracking.getByText('Paused', { exact: true }).count()).toBe(1);
    expect(await tracking.getByText('The foreground window cannot be read').count()).toBe(1);
    expect(await conn.getByTestId('sync-line').innerText()).toBe('Not synced yet');
    await trackingSwitch.click({ force: true });

    await run.update({ state: snapshot({ pairing }) });
    await run.emit('vemlo:changed');
    await conn.getByText('Check that the browser shows this code, then press Connect there.').waitFor();
    expect(await conn.getByText('WXYZ-2345').count()).toBe(1);
    await conn.getByRole('button', { name: 'Open the page again' }).click();
    await conn.getByRole('button', { name: 'Cancel' }).click();

    await run.update({ state: snapshot({ pairing: { ...pairing, error: 'Pairing was refused' } }) });
    await run.emit('vemlo:changed');
    await conn.getByRole('button', { name: 'Connect to vemlo' }).waitFor();
    expect(await conn.innerText()).toContain(
      'Works on its own: your activity stays on this computer. Connect to vemlo to turn it into logged time and invoices.',
    );
    expect(await conn.getByText('Pairing was refused').count()).toBe(1);
    await conn.getByRole('button', { name: 'Connect to vemlo' }).click();

    await until(run.acts, (a) => a.length === 4);
    expect(await run.acts()).toEqual([
      { type: 'set-paused', paused: false },
      { type: 'open-pairing' },
      { type: 'cancel-pairing' },
      { type: 'connect' },
    ]);
    await run.close();
  });

  it('reveals the Beta card after five clicks on Settings within six seconds, not over seven', async () => {
    const run = await open(env, { state: snapshot({ connection }), blocks: { '*': { blocks: [], loggedMinutes: 0, reviewCount: 0 } } });
    await settingsTab(run).waitFor();
    // five clicks spread over 7 s: the fifth starts a new series
    for (let i = 0; i < 5; i++) {
      if (i > 0) await run.page.clock.runFor(1_750);
      await settingsTab(run).click();
    }
    expect(await card(run, 'Beta').count()).toBe(0);
    // four more within the new series' 6 s make five
    for (let i = 0; i < 4; i++) {
      await run.page.clock.runFor(1_400);
      await settingsTab(run).click();
    }
    await card(run, 'Beta').waitFor();
    expect(await card(run, 'Beta').innerText()).toContain(
      'Beta versions bring new things first and may have rough edges. You still get every regular release. Turning this off keeps the version you have until the next regular release is newer.',
    );
    // revealed for the life of the page, whatever the tab
    await run.page.getByRole('tab', { name: 'Activity' }).click();
    await settingsTab(run).click();
    expect(await card(run, 'Beta').count()).toBe(1);
    await run.close();
  });
});
