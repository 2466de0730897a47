// What the page's polite live region says, once each: the day's name after the
// day arrows, the sync line after "Sync now", "Login did not work", "Loading
// blocks…" and the status pill; and nothing of the screen as it opens.
import { describe, expect, it } from 'vitest';
import { at, connection, daySpans, serverBlocks, snapshot } from './fixtures';
import { TODAY, browserEnv, listen, open, until } from './harness';

const env = browserEnv();

const DAY = 24 * 3_600_000;
const noBlocks = { blocks: [], loggedMinutes: 0, reviewCount: 0 };

describe('announcements', () => {
  it('says the day\'s name after each day arrow', async () => {
    const run = await open(env, { state: snapshot({ connection }), blocks: { '*': noBlocks } });
    const page = run.page;
    await page.getByText('Nothing tracked yet today').waitFor();
    const heard = await listen(page);
    const previous = page.getByRole('button', { name: 'Previous day' });
    const next = page.getByRole('button', { name: 'Next day' });
    for (const [arrow, name] of [
      [previous, 'Yesterday'],
      [previous, 'Sun 8 Mar'],
      [next, 'Yesterday'],
      [next, 'Today'],
    ] as const) {
      await arrow.click();
      await until(() => page.getByTestId('day-name').innerText(), (t) => t === name);
      await until(heard, (h) => h.at(-1) === name);
      expect(await page.locator('[aria-live="polite"]').innerText()).toContain(name);
    }
    // refreshes bring nothing new to say
    await run.emit('vemlo:changed');
    await page.clock.runFor(30_000);
    await until(() => run.calls('state'), (c) => c.length >= 3);
    expect(await heard()).toEqual(['Yesterday', 'Sun 8 Mar', 'Yesterday', 'Today']);
    await run.close();
  });

  it('says the sync line once the sync asked for is over', async () => {
    const run = await open(env, { state: snapshot({ connection, sync: { lastOkAt: at(9, 5) } }), blocks: { '*': noBlocks } });
    const page = run.page;
    await page.getByRole('tab', { name: 'Settings' }).click();
    const heard = await listen(page);
    const syncs = [
      [{ lastOkAt: at(14, 0) }, 'Synced at 14:00'],
      [{ lastError: 'HTTP 502' }, 'Last sync failed: HTTP 502'],
      [{ lastError: 'HTTP 502' }, 'Last sync failed: HTTP 502'], // asked again: said again
    ] as const;
    for (const [i, [sync, line]] of syncs.entries()) {
      // the native side is done with the sync before it answers the action
      await run.update({ state: snapshot({ connection, sync }) });
      const asked = (await run.calls('state')).length;
      await page.getByRole('button', { name: 'Sync now' }).click();
      await until(heard, (h) => h.length === i + 1);
      expect((await heard()).at(-1)).toBe(line);
      const calls = await run.calls();
      const acted = calls.findLastIndex((c) => c.command === 'act');
      expect(calls.slice(acted).some((c) => c.command === 'state')).toBe(true);
      expect((await run.calls('state')).length).toBe(asked + 1);
    }
    expect(await heard()).toEqual(['Synced at 14:00', 'Last sync failed: HTTP 502', 'Last sync failed: HTTP 502']);
    await run.close();
  });

  it('says "Login did not work" when it comes, once, and the pill when it changes', async () => {
    const run = await open(env, { state: snapshot() });
    const page = run.page;
    await page.getByText("You're not logged in").waitFor();
    const heard = await listen(page);
    const failed = snapshot({ sync: { lastError: 'The server could not be reached' } });
    await run.update({ state: failed });
    await run.emit('vemlo:changed');
    await page.getByRole('main').getByText('Login did not work').waitFor();
    await run.emit('vemlo:changed');
    await run.update({ state: { ...failed, prefs: { ...failed.prefs, paused: true } } });
    await run.emit('vemlo:changed');
    await until(() => page.getByTestId('status-pill').innerText(), (t) => t === 'Paused');
    await run.update({ state: failed });
    await run.emit('vemlo:changed');
    await until(heard, (h) => h.length === 3);
    await until(() => run.calls('state'), (c) => c.length === 5);
    expect(await heard()).toEqual(['Login did not work', 'Paused', 'Tracking']);
    await run.close();
  });

  it('says "Loading blocks…" when the list waits for another day\'s blocks', async () => {
    const yesterday = daySpans.map((s) => ({ ...s, id: `y-${s.id}`, startedAt: s.startedAt - DAY, endedAt: s.endedAt - DAY }));
    const run = await open(env, {
      state: snapshot({ connection }),
      days: { [TODAY]: daySpans, '2026-03-09': yesterday },
      blocks: { [TODAY]: serverBlocks, '2026-03-09': { pending: true } },
    });
    const page = run.page;
    await page.getByTestId('block-row').first().waitFor();
    const heard = await listen(page);
    await page.getByRole('button', { name: 'Previous day' }).click();
    await page.getByRole('main').getByText('Loading blocks…').waitFor();
    await until(heard, (h) => h.length === 2);
    expect(await heard()).toEqual(['Yesterday', 'Loading blocks…']);
    await run.close();
  });
});
