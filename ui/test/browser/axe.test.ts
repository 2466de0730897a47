// The main screens against WCAG 2.1 A and AA (axe), their headings, landmark
// and tab panels.
import { describe, expect, it } from 'vitest';
import { connection, daySpans, knownApps, openSpan, pairing, serverBlocks, snapshot } from './fixtures';
import { TODAY, axeFindings, browserEnv, open, type Fixtures, type PageRun } from './harness';

const env = browserEnv();

const paused = { ...snapshot().prefs, paused: true };
const noBlocks = { blocks: [], loggedMinutes: 0, reviewCount: 0 };
const working = { days: { [TODAY]: daySpans }, blocks: { [TODAY]: serverBlocks } };

const settingsTab = (run: PageRun) => run.page.getByRole('tab', { name: 'Settings' });

interface Screen {
  name: string;
  fx: Fixtures;
  /** Brings the page to the screen and waits until it is drawn. */
  reach: (run: PageRun) => Promise<unknown>;
}

const screens: Screen[] = [
  {
    name: 'Activity connected, blocks',
    fx: { state: snapshot({ connection, open: openSpan }), ...working },
    reach: (run) => run.page.getByTestId('block-row').first().waitFor(),
  },
  {
    name: 'Activity connected, apps',
    fx: { state: snapshot({ connection, open: openSpan }), ...working },
    reach: async (run) => {
      await run.page.getByRole('tab', { name: 'Apps' }).click();
      await run.page.getByTestId('app-row').first().waitFor();
    },
  },
  {
    name: 'not logged in',
    fx: { state: snapshot({ open: openSpan }), days: { [TODAY]: daySpans } },
    reach: (run) => run.page.getByTestId('block-row').first().waitFor(),
  },
  {
    name: 'a login problem',
    fx: { state: snapshot({ sync: { lastError: 'The server could not be reached' } }), days: { [TODAY]: daySpans } },
    reach: (run) => run.page.getByRole('button', { name: 'Try again' }).waitFor(),
  },
  {
    name: 'pairing',
    fx: { state: snapshot({ pairing }) },
    reach: (run) => run.page.getByTestId('user-code').waitFor(),
  },
  {
    name: 'paused and empty',
    fx: { state: snapshot({ connection, prefs: paused }), blocks: { '*': noBlocks } },
    reach: (run) => run.page.getByText('Nothing tracked yet today').waitFor(),
  },
  {
    name: 'Settings connected',
    fx: {
      state: snapshot({ connection, sync: { lastOkAt: Date.now() }, outboxSize: 3, knownApps, prefs: { ...snapshot().prefs, beta: true } }),
      blocks: { '*': noBlocks },
    },
    reach: async (run) => {
      await settingsTab(run).click();
      await run.page.getByRole('button', { name: 'Delete local history…' }).click();
      await run.page.getByRole('button', { name: 'Keep it' }).waitFor();
    },
  },
  {
    name: 'Settings with a problem',
    fx: {
      state: snapshot({ connection, sync: { lastError: 'HTTP 502' }, observerError: 'The foreground window cannot be read', knownApps }),
      blocks: { '*': noBlocks },
    },
    reach: async (run) => {
      await settingsTab(run).click();
      await run.page.getByText('Last sync failed: HTTP 502').waitFor();
    },
  },
  {
    name: 'Settings pairing',
    fx: { state: snapshot({ pairing }) },
    reach: async (run) => {
      await settingsTab(run).click();
      await run.page.getByText('Check that the browser shows this code, then press Connect there.').waitFor();
    },
  },
];

describe('WCAG 2.1 A and AA', () => {
  it.each(screens)('axe finds nothing on $name', async ({ fx, reach }) => {
    const run = await open(env, fx);
    await reach(run);
    expect(await axeFindings(run.page)).toEqual([]);
    await run.close();
  });

  it('names the attention dot in the Settings tab while it shows', async () => {
    const run = await open(env, { state: snapshot({ connection, sync: { lastError: 'HTTP 502' } }), blocks: { '*': noBlocks } });
    await run.page.getByRole('tab', { name: 'Settings needs attention', exact: true }).waitFor();
    await run.update({ state: snapshot({ connection }) });
    await run.emit('vemlo:changed');
    await run.page.getByRole('tab', { name: 'Settings', exact: true }).waitFor();
    await run.close();
  });

  it('has one main, headings for the cards, and the open tab in its panel', async () => {
    const run = await open(env, { state: snapshot({ connection, open: openSpan }), ...working });
    const page = run.page;
    await page.getByTestId('block-row').first().waitFor();
    expect(await page.getByRole('main').count()).toBe(1);
    expect(await page.getByRole('heading').allTextContents()).toEqual(['vemlo', 'Today', 'Now', 'Active']);
    const panel = page.getByRole('tabpanel', { name: 'Activity' });
    expect(await panel.getByRole('button', { name: 'Previous day' }).count()).toBe(1);
    expect(await page.getByRole('tabpanel', { name: 'Blocks' }).getByTestId('block-row').count()).toBe(4);
    await settingsTab(run).click();
    await page.getByRole('tabpanel', { name: 'Settings' }).getByRole('heading', { name: 'Tracking' }).waitFor();
    await run.close();
  });
});
