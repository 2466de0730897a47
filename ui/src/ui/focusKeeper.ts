// When the control that has the focus is removed or disabled (a banner that
// goes once the link is made, a row that closes, "Next day" on reaching
// today), the browser leaves the focus on the page's body: the keyboard user
// loses the place and the ring. The keeper puts the focus back near where it
// was: on the first control of the closest part of the page that is still
// there, or, where a whole part went, on that screen's home (the day's name).

const FOCUS_SCOPE = 'data-focus-scope';
const FOCUS_HOME = 'data-focus-home';
/** Props of a part of the page whose home takes the focus when something inside it goes. */
export const focusScope = { [FOCUS_SCOPE]: '' };
/** Props of the element a scope's focus comes home to. */
export const focusHome = { [FOCUS_HOME]: '' };

const CONTROLS = 'button, input, select, textarea, a[href], [tabindex]';

function usable(el: HTMLElement): boolean {
  return el.isConnected && !el.matches(':disabled') && el.getClientRects().length > 0;
}

function firstControl(box: HTMLElement): HTMLElement | undefined {
  for (const el of box.querySelectorAll<HTMLElement>(CONTROLS)) {
    if (el.tabIndex >= 0 && usable(el)) return el;
  }
  return undefined;
}

/** Where the focus goes, given the ancestors the lost control had, closest first. */
function replacement(ancestors: readonly HTMLElement[]): HTMLElement | undefined {
  for (const box of ancestors) {
    if (!box.isConnected) continue;
    const home = box.hasAttribute(FOCUS_SCOPE) ? box.querySelector<HTMLElement>(`[${FOCUS_HOME}]`) : null;
    if (home && home.isConnected) return home;
    const control = firstControl(box);
    if (control) return control;
  }
  return undefined;
}

/** Keeps the focus inside `root` from falling to the body; returns the undo. */
export function keepFocus(root: HTMLElement): () => void {
  let held: HTMLElement | null = null;
  let ancestors: HTMLElement[] = [];

  const onFocusIn = (e: FocusEvent) => {
    const el = e.target;
    if (!(el instanceof HTMLElement) || !root.contains(el)) return;
    held = el;
    ancestors = [];
    for (let p = el.parentElement; p && p !== root.parentElement; p = p.parentElement) ancestors.push(p);
  };

  // A control the user left for the page's background is theirs to leave.
  const onFocusOut = (e: FocusEvent) => {
    const el = e.target;
    queueMicrotask(() => {
      const left = held;
      if (left && el === left && usable(left) && document.activeElement === document.body && document.hasFocus()) held = null;
    });
  };

  // After each change of the page, once it is complete.
  const recover = () => {
    if (!held) return;
    const active = document.activeElement;
    if (active && active !== document.body && active !== held) return; // it went somewhere on purpose
    if (held.isConnected && !held.matches(':disabled')) return; // still there (the window lost the focus, say)
    const next = replacement(ancestors);
    held = null;
    next?.focus();
  };

  const changes = new MutationObserver(recover);
  changes.observe(root, { childList: true, subtree: true, attributes: true, attributeFilter: ['disabled'] });
  document.addEventListener('focusin', onFocusIn);
  document.addEventListener('focusout', onFocusOut);
  // a control that went while the window was in the background
  window.addEventListener('focus', recover);
  return () => {
    changes.disconnect();
    document.removeEventListener('focusin', onFocusIn);
    document.removeEventListener('focusout', onFocusOut);
    window.removeEventListener('focus', recover);
  };
}
