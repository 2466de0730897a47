import { afterEach, describe, expect, it, vi } from 'vitest';
import { START_VIEW, readView, startView, viewFragment, type View } from '../../src/view';

describe('the view in the address', () => {
  it.each<[string, View]>([
    ['', START_VIEW],
    ['#', START_VIEW],
    ['#tab=settings', { tab: 'settings', dayOffset: 0, betaRevealed: false }],
    ['tab=settings&day=-1&beta=1', { tab: 'settings', dayOffset: -1, betaRevealed: true }],
    ['#day=-400', { tab: 'today', dayOffset: -400, betaRevealed: false }],
    ['#beta=1&day=-2&tab=today', { tab: 'today', dayOffset: -2, betaRevealed: true }],
    // what it does not say well is taken from the start: no day after today, no part days
    ['#tab=Settings&day=2&beta=true', START_VIEW],
    ['#day=-1.5', START_VIEW],
    ['#day=-0', START_VIEW],
    ['#day=', START_VIEW],
    ['#day=-1e3', START_VIEW],
    ['#day=-99999999999', START_VIEW],
    ['#today', START_VIEW],
  ])('%s', (fragment, view) => expect(readView(fragment)).toEqual(view));

  it.each<[View, string]>([
    [START_VIEW, ''],
    [{ tab: 'settings', dayOffset: 0, betaRevealed: false }, 'tab=settings'],
    [{ tab: 'today', dayOffset: -3, betaRevealed: false }, 'day=-3'],
    [{ tab: 'settings', dayOffset: -1, betaRevealed: true }, 'tab=settings&day=-1&beta=1'],
  ])('written as %j → "%s", and read back the same', (view, fragment) => {
    expect(viewFragment(view)).toBe(fragment);
    expect(readView(fragment)).toEqual(view);
  });
});

describe('the view the page opens with', () => {
  afterEach(() => vi.unstubAllGlobals());

  const page = (hash: string, navigation: { entry?: string; older?: number }) => {
    vi.stubGlobal('location', { hash });
    vi.stubGlobal('performance', {
      getEntriesByType: (type: string) => (type === 'navigation' && navigation.entry ? [{ type: navigation.entry }] : []),
      navigation: navigation.older === undefined ? undefined : { type: navigation.older, TYPE_RELOAD: 1 },
    });
  };
  const settings: View = { tab: 'settings', dayOffset: -1, betaRevealed: true };

  it.each<[string, { entry?: string; older?: number }, View]>([
    ['a new document (the shell built the page again)', { entry: 'navigate' }, settings],
    ['a reload', { entry: 'reload' }, START_VIEW],
    ['back or forward', { entry: 'back_forward' }, settings],
    ['a reload, told by the older record only', { older: 1 }, START_VIEW],
    ['a new document, told by the older record only', { older: 0 }, settings],
    ['no record at all', {}, settings],
  ])('%s', (_name, navigation, view) => {
    page('#tab=settings&day=-1&beta=1', navigation);
    expect(startView()).toEqual(view);
  });
});
