// The main screens against WCAG 2.1 A and AA (axe), and the page in forced
// colours, as Windows High Contrast draws it: every control and its state, and
// the timeline, stay visible.
import type { Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import { connection, daySpans, knownApps, openSpan, pairing, serverBlocks, snapshot } from './fixtures';
import { TODAY, axeFindings, browserEnv, chromiumTree, open, screenshotPath, type AxNode, type Fixtures, type PageRun } from './harness';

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
    const panel = page.getByRole('tabpanel', { name: 'Activity' });
    expect(await panel.getByRole('button', { name: 'Previous day' }).count()).toBe(1);
    expect(await page.getByRole('tabpanel', { name: 'Blocks' }).getByTestId('block-row').count()).toBe(4);
    await settingsTab(run).click();
    await page.getByRole('tabpanel', { name: 'Settings' }).getByRole('heading', { name: 'Tracking' }).waitFor();
    await run.close();
  });

  // What a reader is handed: headings in the case they are written in (the
  // look's capitals spelled out would be noise), no unnamed images, and
  // regions only for what a person jumps to, the login banner, not each card.
  const named = (tree: AxNode[], role: string) => tree.filter((n) => n.role === role).map((n) => n.name);
  const readerScreens = [
    {
      name: 'Activity',
      fx: { state: snapshot({ connection, open: openSpan }), ...working },
      reach: (run: PageRun) => run.page.getByTestId('block-row').first().waitFor(),
      headings: ['vemlo', 'Today', 'Now', 'Active'],
      regions: [],
    },
    {
      name: 'Settings, not logged in',
      fx: { state: snapshot({ knownApps, prefs: { ...snapshot().prefs, beta: true } }), blocks: { '*': noBlocks } },
      reach: async (run: PageRun) => {
        await settingsTab(run).click();
        await run.page.getByRole('switch', { name: 'Get beta updates' }).waitFor();
      },
      headings: ['vemlo', "You're not logged in", 'vemlo', 'Tracking', 'Private apps', 'On this computer', 'Beta'],
      regions: ['Not logged in'],
    },
    {
      name: 'pairing',
      fx: { state: snapshot({ pairing, open: openSpan }), days: { [TODAY]: daySpans } },
      reach: (run: PageRun) => run.page.getByTestId('block-row').first().waitFor(),
      headings: ['vemlo', 'Confirm in your browser', 'Today', 'Now', 'Active'],
      regions: ['Logging in'],
    },
  ];

  it.each(readerScreens)('hands readers plain headings and few regions on $name', async ({ fx, reach, headings, regions }) => {
    const run = await open(env, fx);
    await reach(run);
    const tree = await chromiumTree(run.page);
    expect(named(tree, 'heading')).toEqual(headings);
    expect(named(tree, 'region')).toEqual(regions);
    expect(tree.filter((n) => n.role === 'image' && n.name === '')).toEqual([]);
    await run.close();
  });
});

// In forced colours the system paints every colour and drops every shadow.
// What must show is compared with the ground the system paints (Canvas).
const paint = (page: Page, selector: string, property: 'backgroundColor' | 'borderTopStyle') =>
  page.locator(selector).evaluateAll((els, p) => els.map((e) => getComputedStyle(e)[p]), property);
const canvas = (page: Page) => page.evaluate(() => getComputedStyle(document.body).backgroundColor);

// High Contrast themes come light and dark; the emulated system palette follows the colour scheme.
describe.each(['light', 'dark'] as const)('forced colours, %s', (scheme) => {
  const shot = (name: string) => screenshotPath(`forced-colors-${name}${scheme === 'dark' ? '-dark' : ''}`);

  it('keeps the chosen tabs, the edged buttons and the logged blocks on Activity', async () => {
    const run = await open(env, { state: snapshot({ connection, open: openSpan, sync: { lastError: 'HTTP 502' } }), ...working });
    const page = run.page;
    await page.emulateMedia({ forcedColors: 'active', colorScheme: scheme });
    await page.getByTestId('block-row').first().waitFor();
    await page.screenshot({ path: shot('activity'), fullPage: true });
    const ground = await canvas(page);

    // each tab list's marker under its chosen tab
    const markers = await paint(page, '[role=tablist] > [aria-hidden]', 'backgroundColor');
    expect(markers).toHaveLength(2);
    for (const m of markers) expect(m).not.toBe(ground);
    // the attention dot on the tab not chosen
    expect(await paint(page, '[data-testid=attention-dot]', 'backgroundColor')).not.toEqual([ground]);
    // the header's mark in the system's text colour, not its own blue; the projects' squares filled
    const text = await page.evaluate(() => getComputedStyle(document.body).color);
    expect(await page.getByTestId('mark').locator('svg').evaluate((e) => getComputedStyle(e).stroke)).toBe(text);
    const squares = await paint(page, '[data-testid=project-square]', 'backgroundColor');
    expect(squares.length).toBeGreaterThan(0);
    for (const s of squares) expect(s).not.toBe(ground);

    const review = page.getByRole('button', { name: 'Review 2 blocks in vemlo' });
    expect(await review.evaluate((e) => [getComputedStyle(e).borderTopStyle, getComputedStyle(e).borderTopWidth])).toEqual(['solid', '1px']);
    expect(await review.evaluate((e) => getComputedStyle(e).borderTopColor)).not.toBe(ground);

    // logged blocks filled; the others outlined
    const fills = await paint(page, '[data-testid=timeline-block]', 'backgroundColor');
    expect(fills[0]).not.toBe(ground);
    expect(await paint(page, '[data-testid=timeline-block]', 'borderTopStyle')).toEqual(['none', 'dotted', 'dashed', 'dashed']);
    await run.close();
  });

  it('draws every switch with its state, and the edged buttons, on Settings', async () => {
    const run = await open(env, {
      state: snapshot({
        connection,
        knownApps,
        observerError: 'The foreground window cannot be read',
        prefs: { paused: false, privateApps: ['id.slack'], launchAtLogin: false, beta: true, agentContext: true },
      }),
      blocks: { '*': noBlocks },
    });
    const page = run.page;
    await page.emulateMedia({ forcedColors: 'active', colorScheme: scheme });
    await settingsTab(run).click();
    await page.getByRole('switch', { name: 'Get beta updates' }).waitFor();
    await page.screenshot({ path: shot('settings'), fullPage: true });
    const ground = await canvas(page);

    const markers = await paint(page, '[role=tablist] > [aria-hidden]', 'backgroundColor');
    expect(markers[0]).not.toBe(ground);
    // the attention dot on the chosen tab, over its marker
    const [dot] = await paint(page, '[data-testid=attention-dot]', 'backgroundColor');
    expect(dot).not.toBe(markers[0]);

    for (const name of ['Sync now', 'Open vemlo']) {
      const button = page.getByRole('button', { name });
      expect(await button.evaluate((e) => getComputedStyle(e).borderTopStyle)).toBe('solid');
      expect(await button.evaluate((e) => getComputedStyle(e).borderTopColor)).not.toBe(ground);
    }

    // every switch: an edged track and a knob, and on and off differ in fill and knob place
    const switches = await page.getByRole('switch').evaluateAll((inputs) =>
      inputs.map((input) => {
        const track = input.nextElementSibling as HTMLElement;
        const knob = track.firstElementChild as HTMLElement;
        const t = getComputedStyle(track);
        return {
          on: (input as HTMLInputElement).checked,
          edge: t.borderTopColor,
          edgeStyle: t.borderTopStyle,
          track: t.backgroundColor,
          knob: getComputedStyle(knob).backgroundColor,
          knobAt: knob.getBoundingClientRect().left - track.getBoundingClientRect().left,
        };
      }),
    );
    expect(switches.map((s) => s.on)).toEqual([true, false, true, true, false, false, false, false, false, true]);
    const look = (on: boolean) => switches.filter((s) => s.on === on);
    for (const s of switches) {
      expect(s.edgeStyle).toBe('solid');
      expect(s.edge).not.toBe(ground);
      expect(s.knob).not.toBe(s.track);
    }
    const [on, off] = [look(true)[0], look(false)[0]];
    expect(on.track).not.toBe(off.track);
    expect(on.knobAt).toBeGreaterThan(off.knobAt);
    for (const s of look(true)) expect([s.track, s.knob, s.knobAt]).toEqual([on.track, on.knob, on.knobAt]);
    for (const s of look(false)) expect([s.track, s.knob, s.knobAt]).toEqual([off.track, off.knob, off.knobAt]);
    await run.close();
  });
});
