// Which list the Activity tab shows, remembered in the web view's local storage.

export type ListMode = 'blocks' | 'apps';

export const LIST_MODE_KEY = 'vemlo.activity.list';

export function readListMode(): ListMode {
  try {
    return localStorage.getItem(LIST_MODE_KEY) === 'apps' ? 'apps' : 'blocks';
  } catch {
    return 'blocks';
  }
}

export function storeListMode(mode: ListMode): void {
  try {
    localStorage.setItem(LIST_MODE_KEY, mode);
  } catch {
    // not remembered; the list still switches
  }
}
