// What the page says to screen readers on its own, without moving the focus:
// a few short messages, each added once to a polite live region.

export interface Message {
  id: number;
  text: string;
}

/**
 * Messages stay in the region only until a few newer ones follow: readers
 * speak what is added, so two messages of one moment are both heard, and what
 * goes unspoken leaves without a word.
 */
export const KEPT_MESSAGES = 3;

export function withMessage(held: readonly Message[], text: string): Message[] {
  const id = held.length > 0 ? held[held.length - 1].id + 1 : 1;
  return [...held, { id, text }].slice(-KEPT_MESSAGES);
}

/**
 * Whether a text that shows on the page is news: it changed to something since
 * the last look. The first look (`before` undefined) is the screen as it opens,
 * which readers read themselves; a text that goes away (null) says nothing.
 */
export function isNews(before: string | null | undefined, now: string | null): now is string {
  return before !== undefined && now !== null && now !== before;
}
