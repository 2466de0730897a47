// Where the user was: the page keeps its tab, day and Beta reveal in its own
// address, so that a page built again at that address (the shell does so
// after the window rested) opens there; a reload starts afresh. The page's
// clock is the real one here: it tells a reload from a new document.
import { describe, expect, it } from 'vitest';
import { shownDay } from '../../src/format';
import { connection, serverBlocks, snapshot } from './fixtures';
import { card, open, screenshotPath, until, browserEnv, type PageRun } from './harness';

const env = browserEnv();

const fixtures = { state: snapshot({ connection }), blocks: { '*': serverBlocks } };
const real = { realClock: true };

const hash = (run: PageRun) => run.page.evaluate(() => location.hash);
const selected = (run: PageRun) => run.page.getByRole('tab', { selected: true, name: /Activity|Settings/ }).innerText();
const betaCard = (run: PageRun) => card(run.page, 'Beta');

describe('where the user was', () => {
  it('keeps tab, day and Beta reveal in the address; a page opened there comes back to them', async () => {
    const first = await open(env, fixtures, real);
    await first.page.getByTestId('block-row').first().waitFor();
    expect(await hash(first)).toBe('');
    const entries = await first.page.evaluate(() => history.length);
    await first.page.getByRole('button', { name: 'Previous day' }).click();
    await until(() => first.page.getByTestId('day-name').innerText(), (t) => t === 'Yesterday');
    expect(await hash(first)).toBe('#day=-1');
    const settings = first.page.getByRole('tab', { name: 'Settings' });
    for (let i = 0; i < 5; i++) await settings.click();
    await betaCard(first).waitFor();
    expect(await hash(first)).toBe('#tab=settings&day=-1&beta=1');
    // the page never left its one document: no history entry of its own
    expect(await first.page.evaluate(() => history.length)).toBe(entries);
    const address = first.page.url();
    await first.close();

    // The page built again at the address the last one showed.
    const again = await open(env, fixtures, { ...real, path: new URL(address).pathname + new URL(address).hash });
    await betaCard(again).waitFor();
    expect(await selected(again)).toBe('Settings');
    await again.page.screenshot({ path: screenshotPath('view-kept-settings'), fullPage: true });
    await again.page.getByRole('tab', { name: 'Activity' }).click();
    await until(() => again.page.getByTestId('day-name').innerText(), (t) => t === 'Yesterday');
    expect((await again.calls('day')).map((c) => c.args?.date)).toEqual([shownDay(Date.now(), -1).key]);
    expect(await hash(again)).toBe('#day=-1&beta=1');
    // Back on today with the Beta card still revealed.
    await again.page.getByRole('button', { name: 'Next day' }).click();
    await until(() => again.page.getByTestId('day-name').innerText(), (t) => t === 'Today');
    expect(await hash(again)).toBe('#beta=1');
    expect(await again.violations()).toEqual([]);
    await again.close();
  });

  it('starts afresh on a reload, and on an address that says nothing useful', async () => {
    const run = await open(env, fixtures, { ...real, path: '/index.html#tab=settings&day=-1&beta=1' });
    await betaCard(run).waitFor();
    await run.page.reload();
    await run.page.getByTestId('block-row').first().waitFor();
    expect(await selected(run)).toBe('Activity');
    expect(await run.page.getByTestId('day-name').innerText()).toBe('Today');
    expect(await hash(run)).toBe('');
    await run.page.getByRole('tab', { name: 'Settings' }).click();
    await card(run.page, 'Tracking').waitFor();
    expect(await betaCard(run).count()).toBe(0);
    await run.close();

    const odd = await open(env, fixtures, { ...real, path: '/index.html#tab=elsewhere&day=3&beta=yes' });
    await odd.page.getByTestId('block-row').first().waitFor();
    expect(await selected(odd)).toBe('Activity');
    expect(await odd.page.getByTestId('day-name').innerText()).toBe('Today');
    expect(await hash(odd)).toBe('');
    await odd.close();
  });
});
