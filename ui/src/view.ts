// Where the user is on the page: the open tab, the day shown and the Beta
// card's reveal. The page keeps them in the fragment of its own address, so
// that they outlive the document: while the window rests minimized the shell
// lets the page go, and it builds the new one at the address the old one last
// showed. A reload starts afresh, as it always did.
//
//   { tab: 'settings', dayOffset: -1, betaRevealed: true }  ⇄  "#tab=settings&day=-1&beta=1"
//
// The day is kept as its distance from today, exactly as the page holds it:
// a page built again after midnight shows what the one before would show by
// then. On today that is the new today.

export type Tab = 'today' | 'settings';

export interface View {
  tab: Tab;
  /** 0 today, -1 yesterday, and so on. */
  dayOffset: number;
  betaRevealed: boolean;
}

export const START_VIEW: View = { tab: 'today', dayOffset: 0, betaRevealed: false };

/** The view a fragment ("#…" or without the "#") describes; what it does not say well is taken from the start. */
export function readView(fragment: string): View {
  const params = new URLSearchParams(fragment.replace(/^#/, ''));
  const day = params.get('day') ?? '';
  const offset = /^-?\d{1,9}$/.test(day) ? Number(day) : 0;
  return {
    tab: params.get('tab') === 'settings' ? 'settings' : 'today',
    dayOffset: offset < 0 ? offset : 0,
    betaRevealed: params.get('beta') === '1',
  };
}

/** The fragment that describes a view, without "#"; empty for the start view. */
export function viewFragment(view: View): string {
  const params = new URLSearchParams();
  if (view.tab !== START_VIEW.tab) params.set('tab', view.tab);
  if (view.dayOffset !== START_VIEW.dayOffset) params.set('day', String(view.dayOffset));
  if (view.betaRevealed) params.set('beta', '1');
  return params.toString();
}

function reloaded(): boolean {
  const entry = performance.getEntriesByType?.('navigation')[0] as PerformanceNavigationTiming | undefined;
  if (entry) return entry.type === 'reload';
  // Engines without navigation entries still have the older record; 1 is its reload.
  return performance.navigation?.type === 1;
}

/** The view the page opens with: the one its address carries, unless the user reloaded the page. */
export function startView(): View {
  return reloaded() ? START_VIEW : readView(location.hash);
}

/** Writes the view into the page's address, without a navigation and without a history entry. */
export function keepView(view: View): void {
  const fragment = viewFragment(view);
  if (location.hash.replace(/^#/, '') === fragment) return;
  const address = location.pathname + location.search + (fragment ? `#${fragment}` : '');
  try {
    history.replaceState(history.state, '', address);
  } catch {
    // not kept: the page works on, and a rest starts it afresh
  }
}
