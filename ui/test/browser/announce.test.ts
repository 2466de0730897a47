// What the page's polite live region says, once each: the day's name after the
// day arrows, the sync line after "Sync now", a pairing's title and code, why
// logging in did not work, the deleted history, the status pill, a wait for
// blocks that lasts and how it ended; and nothing of the screen as it opens,
// nor of a day no longer shown.
import { describe, expect, it } from 'vitest';
import { WAIT_SAID_AFTER_MS } from '../../src/screens/Activity';
import { at, connection, daySpans, pairing, serverBlocks, snapshot } from './fixtures';
import { TODAY, browserEnv, listen, open, until, type Fixtures, type PageRun } from './harness';

const env = browserEnv();

const DAY = 24 * 3_600_000;
const noBlocks = { blocks: [], loggedMinutes: 0, reviewCount: 0 };
const YESTERDAY = '2026-03-09';
const yesterday = daySpans.map((s) => ({ ...s, id: `y-${s.id}`, startedAt: s.startedAt - DAY, endedAt: s.endedAt - DAY }));
const failed = snapshot({ sync: { lastError: 'The server could not be reached' } });

/** The Activity tab with blocks, yesterday's answered as `blocks` says. */
const twoDays = (blocks: Fixtures['blocks']): Fixtures => ({
  state: snapshot({ connection }),
  days: { [TODAY]: daySpans, [YESTERDAY]: yesterday },
  blocks: { [TODAY]: serverBlocks, ...blocks },
});
const blocksShown = (run: PageRun) => run.page.getByTestId('block-row').first().waitFor();
const loggedOut = (run: PageRun) => run.page.getByText("You're not logged in").waitFor();

async function changeState(run: PageRun, state: ReturnType<typeof snapshot>) {
  await run.update({ state });
  await run.emit('vemlo:changed');
}

async function dayBack(run: PageRun, heard: () => Promise<string[]>, name: string) {
  await run.page.getByRole('button', { name: 'Previous day' }).click();
  await until(heard, (h) => h.at(-1) === name);
}

/** Moves the page's clock past the wait that is said, and waits until it was. */
async function waitSaid(run: PageRun, heard: () => Promise<string[]>) {
  await run.page.clock.runFor(WAIT_SAID_AFTER_MS);
  await until(heard, (h) => h.at(-1) === 'Loading blocks…');
}

interface News {
  name: string;
  fx: Fixtures;
  /** Brings the page to where the news comes from, before listening. */
  ready: (run: PageRun) => Promise<unknown>;
  /** Does what brings the news. */
  act: (run: PageRun, heard: () => Promise<string[]>) => Promise<unknown>;
  /** Everything heard, once the page has been refreshed after it. */
  heard: string[];
}

const news: News[] = [
  {
    name: 'a pairing that starts: its title and the code to compare',
    fx: { state: snapshot() },
    ready: loggedOut,
    act: (run) => changeState(run, snapshot({ pairing })),
    heard: ['Confirm in your browser. Code: WXYZ-2345'],
  },
  {
    name: 'a login that did not work: the title and the reason shown below it',
    fx: { state: snapshot({ pairing }) },
    ready: (run) => run.page.getByTestId('user-code').waitFor(),
    act: (run) => changeState(run, snapshot({ pairing: { ...pairing, error: 'The connection was denied.' } })),
    heard: ['Login did not work. The connection was denied.'],
  },
  {
    name: 'the local history deleted',
    fx: { state: snapshot({ connection }), blocks: { '*': noBlocks } },
    ready: async (run) => {
      await run.page.getByRole('tab', { name: 'Settings' }).click();
      await run.page.getByRole('button', { name: 'Delete local history…' }).click();
    },
    act: (run) => run.page.getByRole('button', { name: 'Delete local history', exact: true }).click(),
    heard: ['Local history deleted'],
  },
  {
    name: 'blocks that keep the list waiting: the wait, then what came',
    fx: twoDays({ [YESTERDAY]: { pending: true } }),
    ready: blocksShown,
    act: async (run, heard) => {
      await dayBack(run, heard, 'Yesterday');
      await waitSaid(run, heard);
      await run.settle(serverBlocks);
      await until(heard, (h) => h.length === 3);
    },
    heard: ['Yesterday', 'Loading blocks…', '4 blocks.'],
  },
  {
    name: 'blocks that could not be had after a wait: the local ones and why',
    fx: twoDays({ [YESTERDAY]: { pending: true } }),
    ready: blocksShown,
    act: async (run, heard) => {
      await dayBack(run, heard, 'Yesterday');
      await waitSaid(run, heard);
      await run.settle({ error: 'HTTP 502' });
      await until(heard, (h) => h.length === 3);
    },
    heard: ['Yesterday', 'Loading blocks…', '5 blocks. vemlo cannot be reached: blocks from this computer only, without guesses.'],
  },
  {
    name: 'blocks that come at once: the day alone',
    fx: twoDays({ [YESTERDAY]: serverBlocks }),
    ready: blocksShown,
    act: async (run, heard) => {
      await dayBack(run, heard, 'Yesterday');
      await run.page.getByTestId('block-row').first().waitFor();
      await run.page.clock.runFor(WAIT_SAID_AFTER_MS);
    },
    heard: ['Yesterday'],
  },
  {
    name: 'a day left while its blocks were awaited: nothing more of it',
    fx: twoDays({ [YESTERDAY]: { pending: true }, '*': noBlocks }),
    ready: blocksShown,
    act: async (run, heard) => {
      await dayBack(run, heard, 'Yesterday');
      await waitSaid(run, heard);
      await dayBack(run, heard, 'Sun 8 Mar');
      await run.settle(serverBlocks);
      await run.page.getByText('Nothing tracked on this day').waitFor();
      await run.page.clock.runFor(WAIT_SAID_AFTER_MS);
    },
    heard: ['Yesterday', 'Loading blocks…', 'Sun 8 Mar'],
  },
  {
    name: 'a day left before its wait was said: not the wait',
    fx: twoDays({ [YESTERDAY]: { pending: true }, '*': noBlocks }),
    ready: blocksShown,
    act: async (run, heard) => {
      await dayBack(run, heard, 'Yesterday');
      await run.page.getByRole('main').getByText('Loading blocks…').waitFor();
      await dayBack(run, heard, 'Sun 8 Mar');
      await run.page.clock.runFor(WAIT_SAID_AFTER_MS);
      await run.settle(serverBlocks);
    },
    heard: ['Yesterday', 'Sun 8 Mar'],
  },
];

describe('announcements', () => {
  it.each(news)('says $name, once', async ({ fx, ready, act, heard: expected }) => {
    const run = await open(env, fx);
    await ready(run);
    const heard = await listen(run.page);
    await act(run, heard);
    await until(heard, (h) => h.length >= expected.length);
    // a refresh and a tick later nothing more is news
    const asked = (await run.calls('state')).length;
    await run.emit('vemlo:changed');
    await run.page.clock.runFor(30_000);
    await until(() => run.calls('state'), (c) => c.length >= asked + 2);
    expect(await heard()).toEqual(expected);
    await run.close();
  });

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

  it('says why logging in did not work when it comes, once, and the pill when it changes', async () => {
    const run = await open(env, { state: snapshot() });
    const page = run.page;
    await page.getByText("You're not logged in").waitFor();
    const heard = await listen(page);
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
    expect(await heard()).toEqual(['Login did not work. The server could not be reached', 'Paused', 'Tracking']);
    await run.close();
  });
});
