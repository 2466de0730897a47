// The Activity tab with the server's blocks: now card, totals, timeline, the
// blocks and apps lists, and the remembered list mode.
import { describe, expect, it } from 'vitest';
import { connection, daySpans, openSpan, serverBlocks, snapshot } from './fixtures';
import { TODAY, card, open, screenshotPath, until, browserEnv } from './harness';

const env = browserEnv();

const connected = snapshot({ connection, open: openSpan });
const fixtures = { state: connected, days: { [TODAY]: daySpans }, blocks: { [TODAY]: serverBlocks } };

describe('activity with the server blocks', () => {
  it('shows now, the totals, the timeline and the blocks newest first', async () => {
    const run = await open(env, fixtures);
    const page = run.page;
    await page.getByTestId('block-row').first().waitFor();
    await page.screenshot({ path: screenshotPath('connected-activity'), fullPage: true });

    expect(await page.getByTestId('day-name').innerText()).toBe('Today');
    expect(await page.getByRole('button', { name: 'Next day' }).isDisabled()).toBe(true);

    const now = card(page, 'Now');
    expect(await now.getByTestId('now-title').innerText()).toBe('ABC-12 Login fails');
    expect(await now.getByTestId('now-line').innerText()).toBe('Terminal · app · Fix the login form · 1h 00m');
    expect(await now.getByTestId('project-line').innerText()).toBe('Acme portal');

    const active = card(page, 'Active');
    expect(await active.getByTestId('active-total').innerText()).toBe('4h 26m');
    expect(await active.getByTestId('verdict').innerText()).toBe('1h 50m logged · 2 to review');
    const reviewCount = active.getByTestId('verdict').locator('b').nth(1);
    expect(await reviewCount.evaluate((e) => getComputedStyle(e).color)).toBe('rgb(242, 163, 90)');
    expect(await active.getByTestId('axis-mark').count()).toBe(7);
    expect(await active.getByTestId('axis-label').allInnerTexts()).toEqual(['08:00', '10:00', '12:00', '14:00']);
    // the tooltips, for the mouse; readers skip the timeline while the blocks list below names the blocks
    const tips = await active.getByTestId('timeline-block').evaluateAll((els) => els.map((e) => e.getAttribute('title')));
    expect(await active.getByTestId('timeline').getAttribute('aria-hidden')).toBe('true');
    expect(tips).toEqual([
      'acme/app: login form 08:30–10:20',
      'Team call 10:30–11:00',
      'Mail 11:00–11:25',
      'ABC-12 Login fails 13:00–14:00',
    ]);
    const looks = await active.getByTestId('timeline-block').evaluateAll((els) =>
      els.map((e) => [getComputedStyle(e).backgroundColor, getComputedStyle(e).borderStyle]),
    );
    expect(looks[0]).toEqual(['rgb(91, 124, 250)', 'none']); // logged: filled with the project colour
    expect(looks[1][1]).toBe('dotted'); // not work
    expect(looks[2][1]).toBe('dashed'); // to review

    const rows = await page.getByTestId('block-row').allInnerTexts();
    expect(rows.map((r) => r.split('\n').filter(Boolean))).toEqual([
      ['13:00 – now', 'To review', 'ABC-12 Login fails', '1h 00m', 'Terminal', 'Acme portal'],
      ['11:00 – 11:25', 'To review', 'Mail', '25m', 'Mail', 'No project yet', 'Looks like Acme support mail'],
      ['10:30 – 11:00', 'Not work', 'Team call', '30m', 'Zoom', 'Not work'],
      ['08:30 – 10:20', 'Logged', 'acme/app: login form', '1h 50m', 'Terminal, Firefox', 'Acme portal'],
    ]);

    await active.getByRole('button', { name: 'Review 2 blocks in vemlo' }).click();
    await now.getByRole('button', { name: 'Pause tracking' }).click();
    await until(run.acts, (a) => a.length === 2);
    expect(await run.acts()).toEqual([
      { type: 'open-today', day: TODAY },
      { type: 'set-paused', paused: true },
    ]);
    await run.close();
  });

  it('words the review button for one block, and shows the paused now card', async () => {
    const one = { ...serverBlocks, reviewCount: 1 };
    const run = await open(env, {
      ...fixtures,
      state: snapshot({ connection, open: openSpan, prefs: { ...snapshot().prefs, paused: true } }),
      blocks: { [TODAY]: one },
    });
    const now = card(run.page, 'Now');
    await run.page.getByRole('button', { name: 'Review 1 block in vemlo' }).waitFor();
    expect(await now.innerText()).toContain('Tracking is paused');
    await now.getByRole('button', { name: 'Resume tracking' }).click();
    await until(run.acts, (a) => a.length === 1);
    expect(await run.acts()).toEqual([{ type: 'set-paused', paused: false }]);
    // no review button and a plain count when nothing is left to review
    await run.update({ blocks: { [TODAY]: { ...serverBlocks, reviewCount: 0 } }, state: snapshot({ connection }) });
    await run.page.clock.runFor(60_000);
    await until(() => run.page.getByRole('button', { name: /^Review/ }).count(), (c) => c === 0);
    expect(await card(run.page, 'Now').count()).toBe(0);
    const count = run.page.getByTestId('verdict').locator('b').nth(1);
    expect(await count.innerText()).toBe('0');
    expect(await count.evaluate((e) => getComputedStyle(e).color)).toBe('rgb(231, 234, 240)');
    await run.close();
  });

  it('lists the apps with folding and categories, and remembers the list mode', async () => {
    const run = await open(env, fixtures);
    await run.page.getByTestId('block-row').first().waitFor();
    await run.page.getByRole('tab', { name: 'Apps' }).click();
    await run.page.getByTestId('app-row').first().waitFor();
    await run.page.screenshot({ path: screenshotPath('connected-apps'), fullPage: true });
    // the apps list does not name the blocks: the timeline says them in words
    expect(await run.page.getByRole('img', { name: /^Timeline/ }).getAttribute('aria-label')).toBe(
      'Timeline: acme/app: login form 08:30–10:20, Logged; Team call 10:30–11:00, Not work; ' +
        'Mail 11:00–11:25, To review; ABC-12 Login fails 13:00–14:00, To review',
    );
    const rows = (await run.page.getByTestId('app-row').allInnerTexts()).map((r) => r.split('\n').filter(Boolean));
    expect(rows).toEqual([
      ['Terminal', 'Code', '2h 05m'],
      ['Firefox', 'Web', '40m'],
      ['Zoom', 'Meeting', '30m'],
      ['Mail', 'Office', '25m'],
      ['Short switches and system apps', '46m'],
    ]);
    expect(await run.page.evaluate(() => localStorage.getItem('vemlo.activity.list'))).toBe('apps');
    await run.page.reload();
    await run.page.getByTestId('app-row').first().waitFor();
    expect(await run.page.getByRole('tab', { name: 'Apps' }).getAttribute('aria-selected')).toBe('true');
    await run.page.getByRole('tab', { name: 'Blocks' }).click();
    expect(await run.page.evaluate(() => localStorage.getItem('vemlo.activity.list'))).toBe('blocks');
    // any stored value other than exactly "apps", or none, opens the Blocks list
    for (const stored of ['Apps', 'nonsense', null]) {
      await run.page.evaluate((v) => (v === null ? localStorage.removeItem('vemlo.activity.list') : localStorage.setItem('vemlo.activity.list', v)), stored);
      await run.page.reload();
      await run.page.getByTestId('block-row').first().waitFor();
      expect(await run.page.getByRole('tab', { name: 'Blocks' }).getAttribute('aria-selected')).toBe('true');
    }
    await run.close();
  });
});
