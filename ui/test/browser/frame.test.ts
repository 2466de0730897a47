// The page frame: first draw, the connection banner, status pill, attention dot,
// refreshing and the drag region.
import { describe, expect, it } from 'vitest';
import { open, screenshotPath, until, browserEnv } from './harness';
import { connection, pairing, snapshot } from './fixtures';

const env = browserEnv();

describe('page frame', () => {
  it('draws nothing before the first snapshot, only the ground colour', async () => {
    const run = await open(env, { state: null });
    await until(() => run.calls('state'), (c) => c.length === 1);
    expect(await run.page.locator('#root').innerHTML()).toBe('');
    const ground = await run.page.evaluate(() => [getComputedStyle(document.documentElement).backgroundColor, getComputedStyle(document.body).backgroundColor]);
    expect(ground).toEqual(['rgb(34, 38, 46)', 'rgb(34, 38, 46)']);
    await run.close();
  });

  it('shows the signed-out banner and asks to log in', async () => {
    const run = await open(env, { state: snapshot() });
    const banner = run.page.getByRole('region', { name: 'Not logged in' });
    await banner.waitFor();
    expect(await banner.getByText("You're not logged in").count()).toBe(1);
    expect(await banner.innerText()).toContain(
      'Tracking runs, but your time stays on this computer. Log in to see it in your timesheet and bill it.',
    );
    expect(await banner.getByText('Opens vemlo in your browser').count()).toBe(1);
    await banner.getByRole('button', { name: 'Log in to vemlo' }).click();
    await until(run.acts, (a) => a.length === 1);
    expect(await run.acts()).toEqual([{ type: 'connect' }]);
    await run.page.getByText('Nothing tracked yet today').waitFor();
    await run.page.screenshot({ path: screenshotPath('signed-out-empty-day') });
    await run.close();
  });

  it('shows "Login did not work" with the pairing error, else the sync error', async () => {
    const run = await open(env, { state: snapshot({ sync: { lastError: 'The server could not be reached' } }) });
    const banner = run.page.getByRole('region', { name: 'Not logged in' });
    for (const [over, problem] of [
      [{ sync: { lastError: 'The server could not be reached' } }, 'The server could not be reached'],
      [{ pairing: { ...pairing, error: 'The code expired' }, sync: { lastError: 'other' } }, 'The code expired'],
    ] as const) {
      await run.update({ state: snapshot(over) });
      await run.emit('vemlo:changed');
      const text = banner.getByText(problem, { exact: true });
      await text.waitFor();
      expect(await banner.getByText('Login did not work').count()).toBe(1);
      expect(await text.evaluate((e) => getComputedStyle(e).color)).toBe('rgb(242, 122, 122)');
    }
    await banner.getByRole('button', { name: 'Try again' }).click();
    await until(run.acts, (a) => a.length === 1);
    expect(await run.acts()).toEqual([{ type: 'connect' }]);
    await run.close();
  });

  it('shows the pairing code while a pairing waits, with its two buttons', async () => {
    const run = await open(env, { state: snapshot({ pairing }) });
    const banner = run.page.getByRole('region', { name: 'Logging in' });
    await banner.waitFor();
    expect(await banner.getByText('Confirm in your browser').count()).toBe(1);
    expect(await banner.getByText('Check that vemlo shows this code, then press Connect there.').count()).toBe(1);
    expect(await banner.getByTestId('user-code').innerText()).toBe('WXYZ-2345');
    expect(await run.page.getByRole('region', { name: 'Not logged in' }).count()).toBe(0);
    await run.page.screenshot({ path: screenshotPath('pairing') });
    await banner.getByRole('button', { name: 'Open the page again' }).click();
    await banner.getByRole('button', { name: 'Cancel' }).click();
    await until(run.acts, (a) => a.length === 2);
    expect(await run.acts()).toEqual([{ type: 'open-pairing' }, { type: 'cancel-pairing' }]);
    await run.close();
  });

  it('status pill: Paused, else Away, else Tracking; attention dot on Settings for any trouble', async () => {
    const run = await open(env, { state: snapshot({ connection }) });
    const pill = run.page.getByTestId('status-pill');
    await pill.waitFor();
    // connected: no banner
    expect(await run.page.getByRole('region', { name: /Not logged in|Logging in/ }).count()).toBe(0);
    const cases: [Partial<ReturnType<typeof snapshot>>, string, string, boolean][] = [
      [{ prefs: { ...snapshot().prefs, paused: true }, idle: true }, 'Paused', 'rgb(154, 164, 178)', false],
      [{ idle: true }, 'Away', 'rgb(154, 164, 178)', false],
      [{}, 'Tracking', 'rgb(86, 211, 165)', false],
      [{ canReadTitles: false }, 'Tracking', 'rgb(86, 211, 165)', true],
      [{ observerError: 'No display' }, 'Tracking', 'rgb(86, 211, 165)', true],
      [{ sync: { lastError: 'HTTP 500' } }, 'Tracking', 'rgb(86, 211, 165)', true],
    ];
    for (const [over, word, rgb, dot] of cases) {
      await run.update({ state: snapshot({ connection, ...over }) });
      await run.emit('vemlo:changed');
      await until(async () => [await pill.innerText(), await run.page.getByTestId('attention-dot').count()], (v) => v[0] === word && v[1] === (dot ? 1 : 0));
      expect(await pill.evaluate((e) => getComputedStyle(e).color)).toBe(rgb);
      if (dot) expect(await run.page.getByTestId('attention-dot').evaluate((e) => getComputedStyle(e).backgroundColor)).toBe('rgb(242, 163, 90)');
    }
    await run.close();
  });

  it('asks for the state at start, on every change event and every 30 seconds, side by side', async () => {
    const run = await open(env, { state: snapshot({ connection }) });
    await run.page.getByTestId('status-pill').waitFor();
    expect(await run.calls('state')).toHaveLength(1);
    await run.page.clock.runFor(20_000);
    await run.emit('vemlo:changed');
    await until(() => run.calls('state'), (c) => c.length === 2);
    // the event does not reset the timer: the next tick is still 30 s after the start
    await run.page.clock.runFor(10_000);
    await until(() => run.calls('state'), (c) => c.length === 3);
    await run.page.clock.runFor(29_000);
    expect(await run.calls('state')).toHaveLength(3);
    await run.page.clock.runFor(1_000);
    await until(() => run.calls('state'), (c) => c.length === 4);
    // the new snapshot is drawn
    await run.update({ state: snapshot({ connection, prefs: { ...snapshot().prefs, paused: true } }) });
    await run.emit('vemlo:changed');
    await until(() => run.page.getByTestId('status-pill').innerText(), (t) => t === 'Paused');
    await run.close();
  });

  it('keeps the last snapshot when a state call fails, and starts a window drag from the header', async () => {
    const run = await open(env, { state: snapshot({ connection }) });
    await run.page.getByTestId('status-pill').waitFor();
    await run.page.getByText('vemlo', { exact: true }).first().dispatchEvent('mousedown', { button: 0 });
    expect(await run.calls('startDragging')).toHaveLength(1);
    await run.page.evaluate(() => {
      const invoke = window.vemlo!.invoke;
      window.vemlo!.invoke = (c, a) => (c === 'state' ? Promise.reject('gone') : invoke(c, a));
    });
    await run.emit('vemlo:changed');
    await run.page.clock.runFor(30_000);
    expect(await run.page.getByTestId('status-pill').innerText()).toBe('Tracking');
    await run.close();
  });
});
