// The page with the keyboard alone: the order of the Tab stops, the two tab
// lists (arrow keys, one Tab stop each, panels), and the focus kept on a
// control when the one that had it is disabled or removed.
import type { Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import { connection, daySpans, knownApps, openSpan, pairing, serverBlocks, snapshot } from './fixtures';
import { TODAY, browserEnv, focused, open, ringShown, until } from './harness';

const env = browserEnv();

const noBlocks = { blocks: [], loggedMinutes: 0, reviewCount: 0 };

/** The Tab stops from where the focus is to the end of the page, each with whether its ring shows. */
async function tabStops(page: Page, max = 40): Promise<string[]> {
  const stops: string[] = [];
  for (let i = 0; i < max; i++) {
    await page.keyboard.press('Tab');
    const at = await focused(page);
    if (at === 'BODY') break;
    stops.push((await ringShown(page)) ? at : `${at} (no ring)`);
  }
  return stops;
}

describe('keyboard alone', () => {
  it('walks the Activity and Settings tabs in visual order, choosing tabs with the arrow keys', async () => {
    const run = await open(env, {
      state: snapshot({ connection, open: openSpan, knownApps, prefs: { ...snapshot().prefs, beta: true } }),
      days: { [TODAY]: daySpans },
      blocks: { [TODAY]: serverBlocks },
    });
    const page = run.page;
    await page.getByTestId('block-row').first().waitFor();
    // "Next day" is disabled on today, and each tab list is one stop, at its chosen tab
    expect(await tabStops(page)).toEqual([
      'tab "Activity"',
      'button "Previous day"',
      'button "Pause tracking"',
      'button "Review 2 blocks in vemlo"',
      'tab "Blocks"',
    ]);

    // the arrows choose within the "Show" list, and the panel follows
    await page.getByRole('tab', { name: 'Blocks' }).focus();
    await page.keyboard.press('ArrowRight');
    expect(await focused(page)).toBe('tab "Apps"');
    await page.getByRole('tabpanel', { name: 'Apps' }).getByTestId('app-row').first().waitFor();
    expect(await page.getByRole('tab', { name: 'Apps' }).getAttribute('aria-selected')).toBe('true');
    await page.keyboard.press('Home');
    expect(await focused(page)).toBe('tab "Blocks"');
    await page.keyboard.press('End');
    expect(await focused(page)).toBe('tab "Apps"');

    // the "View" list: Settings by the arrow key; arrows are no clicks for the Beta reveal
    await page.getByRole('tab', { name: 'Activity' }).focus();
    for (let i = 0; i < 6; i++) await page.keyboard.press('ArrowRight');
    expect(await focused(page)).toBe('tab "Activity"');
    await page.keyboard.press('ArrowLeft');
    expect(await focused(page)).toBe('tab "Settings"');
    const panel = page.getByRole('tabpanel', { name: 'Settings' });
    await panel.getByRole('button', { name: 'Sync now' }).waitFor();
    expect(await tabStops(page)).toEqual([
      'button "Sync now"',
      'button "Open vemlo"',
      'button "Disconnect"',
      'switch "Tracking"',
      'switch "Start when I log in"',
      'switch "Track Claude Code and Codex by repo"',
      'switch "Slack"',
      'switch "Mail"',
      'switch "Code"',
      'switch "Terminal"',
      'switch "Firefox"',
      'switch "Zoom"',
      'button "Show all 9 apps"',
      'button "Delete local history…"',
      'switch "Get beta updates"',
      'button "Check for updates"',
    ]);

    // Space works a switch, Enter a button; the focus stays on each
    await panel.getByRole('switch', { name: 'Start when I log in' }).focus();
    await page.keyboard.press('Space');
    await panel.getByRole('button', { name: 'Show all 9 apps' }).focus();
    await page.keyboard.press('Enter');
    expect(await focused(page)).toBe('button "Show fewer"');
    await until(run.acts, (a) => a.length === 1);
    expect(await run.acts()).toEqual([{ type: 'set-launch-at-login', enabled: false }]);
    await run.close();
  });
});

describe('focus kept on a control', () => {
  it('moves to "Previous day" when "Next day" is disabled on reaching today, with its ring', async () => {
    const run = await open(env, { state: snapshot({ connection }), blocks: { '*': noBlocks } });
    const page = run.page;
    await page.getByRole('button', { name: 'Previous day' }).focus();
    await page.keyboard.press('Enter');
    await until(() => page.getByTestId('day-name').innerText(), (t) => t === 'Yesterday');
    await page.keyboard.press('Tab');
    expect(await focused(page)).toBe('button "Next day"');
    await page.keyboard.press('Enter');
    await until(() => page.getByRole('button', { name: 'Next day' }).isDisabled());
    expect(await page.getByTestId('day-name').innerText()).toBe('Today');
    await until(() => focused(page), (f) => f !== 'button "Next day"');
    expect(await focused(page)).toBe('button "Previous day"');
    expect(await ringShown(page)).toBe(true);
    await run.close();
  });

  interface Loss {
    name: string;
    before: ReturnType<typeof snapshot>;
    settings?: boolean;
    /** The control that has the focus and is pressed. */
    press: string;
    /** What the native side answers with, if anything. */
    after?: ReturnType<typeof snapshot>;
    /** Where the focus lands. */
    lands: string;
  }

  const losses: Loss[] = [
    { name: 'the banner goes once the link is made', before: snapshot(), press: 'Log in to vemlo', after: snapshot({ connection }), lands: 'heading "Today"' },
    { name: 'a pairing is cancelled in the banner', before: snapshot({ pairing }), press: 'Cancel', after: snapshot(), lands: 'button "Log in to vemlo"' },
    {
      name: 'the Now card goes on resuming with nothing open',
      before: snapshot({ connection, prefs: { ...snapshot().prefs, paused: true } }),
      press: 'Resume tracking',
      after: snapshot({ connection }),
      lands: 'heading "Today"',
    },
    { name: 'disconnecting', before: snapshot({ connection }), settings: true, press: 'Disconnect', after: snapshot(), lands: 'button "Connect to vemlo"' },
    {
      name: 'the link is made from the connection card',
      before: snapshot({ pairing }),
      settings: true,
      press: 'Open the page again',
      after: snapshot({ connection }),
      lands: 'button "Sync now"',
    },
    { name: 'the history question asks', before: snapshot({ connection }), settings: true, press: 'Delete local history…', lands: 'button "Keep it"' },
  ];

  it.each(losses)('lands on $lands when $name', async ({ before, settings, press, after, lands }) => {
    const run = await open(env, { state: before, blocks: { '*': noBlocks } });
    const page = run.page;
    if (settings) await page.getByRole('tab', { name: 'Settings' }).click();
    const control = page.getByRole('button', { name: press, exact: true }).last();
    await control.focus();
    await page.keyboard.press('Enter');
    if (after) {
      await until(run.acts, (a) => a.length === 1);
      await run.update({ state: after });
      await run.emit('vemlo:changed');
    }
    await until(() => focused(page), (f) => f === lands).catch(() => {});
    expect(await focused(page)).toBe(lands);
    expect(await ringShown(page)).toBe(true);
    await run.close();
  });

  it('comes back to the question\'s button when either answer closes it', async () => {
    const run = await open(env, { state: snapshot({ connection }), blocks: { '*': noBlocks } });
    const page = run.page;
    await page.getByRole('tab', { name: 'Settings' }).click();
    for (const answer of ['Keep it', 'Delete local history']) {
      await page.getByRole('button', { name: 'Delete local history…' }).focus();
      await page.keyboard.press('Enter');
      expect(await focused(page)).toBe('button "Keep it"');
      if (answer !== 'Keep it') await page.keyboard.press('Shift+Tab');
      expect(await focused(page)).toBe(`button "${answer}"`);
      await page.keyboard.press('Enter');
      await until(() => focused(page), (f) => f === 'button "Delete local history…"').catch(() => {});
      expect(await focused(page)).toBe('button "Delete local history…"');
    }
    expect(await run.acts()).toEqual([{ type: 'clear-history' }]);
    await run.close();
  });
});
