// Moving between days, spans across midnight, local blocks when the server's
// cannot be had, and when the blocks are asked for again.
import { describe, expect, it } from 'vitest';
import { at, connection, daySpans, openSpan, serverBlocks, snapshot, span } from './fixtures';
import { NOW, TODAY, card, open, screenshotPath, until, browserEnv } from './harness';

const env = browserEnv();

const YESTERDAY = '2026-03-09';
const NOTE_SIGNED_OUT = 'Blocks from this computer only. Sign in to see guesses and what is logged.';
const NOTE_UNREACHABLE = 'vemlo cannot be reached: blocks from this computer only, without guesses.';

describe('days and blocks', () => {
  it('groups the day here when signed out, with the sign-in note', async () => {
    const run = await open(env, { state: snapshot({ open: openSpan }), days: { [TODAY]: daySpans } });
    const page = run.page;
    await page.getByTestId('block-row').first().waitFor();
    await page.screenshot({ path: screenshotPath('not-connected'), fullPage: true });
    expect(await page.getByText(NOTE_SIGNED_OUT).count()).toBe(1);
    expect(await page.getByTestId('verdict').count()).toBe(0);
    const rows = (await page.getByTestId('block-row').allInnerTexts()).map((r) => r.split('\n').filter(Boolean).slice(0, 4));
    // newest first; the last work ended 5 minutes ago, so it is live
    expect(rows).toEqual([
      ['13:00 – now', 'To review', 'acme/app', '55m'],
      ['12:00 – 12:45', 'To review', 'LockApp', '45m'],
      ['10:30 – 11:26', 'To review', 'Zoom, Mail', '56m'],
      ['09:40 – 10:20', 'To review', 'ABC-12', '40m'],
      ['08:30 – 09:40', 'To review', 'acme/app', '1h 10m'],
    ]);
    expect(await page.getByTestId('now-title').innerText()).toBe('acme/app');
    // the same answers over the next minute and a half: the last work is no longer live
    await page.clock.runFor(90_000);
    await until(
      async () => (await page.getByTestId('block-row').first().innerText()).split('\n')[0],
      (first) => first === '13:00 – 13:55',
    );
    expect(await page.getByTestId('now-title').innerText()).toBe('Terminal');
    // equal snapshots are new snapshots all the same: the day's spans are asked for again
    expect((await run.calls('day')).length).toBeGreaterThan(1);
    await run.close();
  });

  it('stops drawing a block as running at the first refresh after it stopped, within the minute', async () => {
    const run = await open(env, { state: snapshot({ open: openSpan }), days: { [TODAY]: daySpans } });
    const page = run.page;
    const firstRow = async () => (await page.getByTestId('block-row').first().innerText()).split('\n')[0];
    await until(firstRow, (t) => t === '13:00 – now');
    expect(await page.getByTestId('now-title').innerText()).toBe('acme/app');
    // The last work ended at 13:55, so it runs until 14:00:00 and no later.
    // The refresh at 14:00:30 brings the same answers in the same minute.
    await page.clock.runFor(30_000);
    // Its new snapshot asks for the day's spans once the frame is drawn (or left).
    await until(() => run.calls('day'), (c) => c.length === 2);
    expect(await firstRow()).toBe('13:00 – 13:55');
    expect(await page.getByTestId('now-title').innerText()).toBe('Terminal');
    await run.close();
  });

  it('says the server cannot be reached for any other failure, and shows no note without spans', async () => {
    const run = await open(env, {
      state: snapshot({ connection }),
      days: { [TODAY]: daySpans },
      blocks: { [TODAY]: { error: 'HTTP 502' } },
    });
    await run.page.getByText(NOTE_UNREACHABLE).waitFor();
    expect(await run.page.getByTestId('block-row').count()).toBeGreaterThan(0);
    await run.page.getByRole('button', { name: 'Previous day' }).click();
    await run.page.getByText('Nothing tracked on this day').waitFor();
    expect(await run.page.getByText('vemlo only counts time while you use the computer.').count()).toBe(1);
    expect(await run.page.getByText(NOTE_UNREACHABLE).count()).toBe(0);
    await run.close();
  });

  it('steps through the days, counting a span across midnight on both', async () => {
    const night = span('Terminal', at(0, 0) - 10 * 60_000, at(0, 20));
    const run = await open(env, {
      state: snapshot({ connection, open: openSpan }),
      days: { [YESTERDAY]: [night], [TODAY]: [night] },
      blocks: { '*': { blocks: [], loggedMinutes: 0, reviewCount: 0 } },
    });
    const page = run.page;
    const total = page.getByTestId('active-total');
    await until(() => total.innerText(), (t) => t === '20m');
    expect(await card(page, 'Now').count()).toBe(1);
    expect(await page.getByText('No blocks on this day.').count()).toBe(1);

    await page.getByRole('button', { name: 'Previous day' }).click();
    await until(() => page.getByTestId('day-name').innerText(), (t) => t === 'Yesterday');
    await until(() => total.innerText(), (t) => t === '10m');
    expect(await card(page, 'Now').count()).toBe(0);
    expect(await page.getByRole('button', { name: 'Next day' }).isEnabled()).toBe(true);

    await page.getByRole('button', { name: 'Previous day' }).click();
    await until(() => page.getByTestId('day-name').innerText(), (t) => t === 'Sun 8 Mar');
    await page.getByText('Nothing tracked on this day').waitFor();

    await page.getByRole('button', { name: 'Next day' }).click();
    await page.getByRole('button', { name: 'Next day' }).click();
    await until(() => page.getByTestId('day-name').innerText(), (t) => t === 'Today');
    expect(await page.getByRole('button', { name: 'Next day' }).isDisabled()).toBe(true);
    const days = (await run.calls('day')).map((c) => c.args?.date);
    expect(days).toEqual([TODAY, YESTERDAY, '2026-03-08', YESTERDAY, TODAY]);
    await run.close();
  });

  it('moves on with the date after midnight', async () => {
    const run = await open(env, { state: snapshot({ connection }), blocks: { '*': { blocks: [], loggedMinutes: 0, reviewCount: 0 } } }, { now: at(23, 59) });
    await run.page.getByText('Nothing tracked yet today').waitFor();
    await run.page.clock.runFor(60_000);
    await until(() => run.calls('day'), (c) => c.some((x) => x.args?.date === '2026-03-11'));
    expect(await run.page.getByTestId('day-name').innerText()).toBe('Today');
    await run.close();
  });

  it('asks for the blocks once a minute at most, and at once after logging in', async () => {
    const run = await open(env, {
      state: snapshot(),
      days: { [TODAY]: daySpans },
      blocks: { [TODAY]: { pending: true } },
    });
    const page = run.page;
    await page.getByRole('main').getByText('Loading blocks…').waitFor();
    expect(await run.calls('blocks')).toHaveLength(1);
    // the tab opened again and a new snapshot within the minute: no new request
    await page.getByRole('tab', { name: 'Settings' }).click();
    await page.getByRole('tab', { name: 'Activity' }).click();
    await page.clock.runFor(30_000); // a refresh tick: a new snapshot
    await until(() => run.calls('state'), (c) => c.length === 2);
    expect(await run.calls('blocks')).toHaveLength(1);
    expect((await run.calls('day')).length).toBeGreaterThanOrEqual(2);

    // logging in within the minute asks again at once
    await run.update({ state: snapshot({ connection }), blocks: { [TODAY]: serverBlocks } });
    await run.emit('vemlo:changed');
    await until(() => run.calls('blocks'), (c) => c.length === 2);
    await page.getByText('acme/app: login form').waitFor();

    // a minute later a new snapshot asks again, and the blocks stay on screen until the answer
    await run.update({ blocks: { [TODAY]: { pending: true } } });
    await page.clock.runFor(60_000);
    await until(() => run.calls('blocks'), (c) => c.length === 3);
    expect(await page.getByText('acme/app: login form').count()).toBe(1);
    expect(await page.getByRole('main').getByText('Loading blocks…').count()).toBe(0);
    const times = (await run.calls('blocks')).map((c) => c.at - NOW);
    expect(times[2] - times[1]).toBeGreaterThanOrEqual(60_000);
    await run.close();
  });
});
