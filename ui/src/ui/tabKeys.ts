// The keys that move the selection along a row of tabs, as screen readers and
// keyboard users expect of a tab list: the arrows step round, Home and End jump
// to the ends.

/** The tab a key moves to from `index` among `count` tabs, or undefined for other keys. */
export function tabAfterKey(key: string, index: number, count: number): number | undefined {
  if (count < 1) return undefined;
  switch (key) {
    case 'ArrowRight':
      return (index + 1) % count;
    case 'ArrowLeft':
      return (index - 1 + count) % count;
    case 'Home':
      return 0;
    case 'End':
      return count - 1;
    default:
      return undefined;
  }
}
