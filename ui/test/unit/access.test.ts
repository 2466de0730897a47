import { describe, expect, it } from 'vitest';
import { KEPT_MESSAGES, isNews, withMessage, type Message } from '../../src/ui/announcements';
import { tabAfterKey } from '../../src/ui/tabKeys';

describe('live region messages', () => {
  it('adds each message once, with a new id, and keeps only the newest few', () => {
    let held: Message[] = [];
    for (const text of ['Yesterday', 'Loading blocks…', 'Yesterday', 'Today']) held = withMessage(held, text);
    expect(held).toHaveLength(KEPT_MESSAGES);
    expect(held.map((m) => m.text)).toEqual(['Loading blocks…', 'Yesterday', 'Today']);
    expect(held.map((m) => m.id)).toEqual([2, 3, 4]);
  });

  it.each<[string | null | undefined, string | null, boolean, string]>([
    [undefined, 'Tracking', false, 'the screen as it opens'],
    [undefined, null, false, 'nothing as it opens'],
    ['Tracking', 'Tracking', false, 'the same text again'],
    ['Tracking', 'Paused', true, 'a change'],
    [null, 'Loading blocks…', true, 'a text that appears'],
    ['Loading blocks…', null, false, 'a text that goes'],
  ])('%s → %s is news: %s (%s)', (before, now, news) => {
    expect(isNews(before, now)).toBe(news);
  });
});

describe('tab keys', () => {
  it.each([
    ['ArrowRight', 0, 2, 1],
    ['ArrowRight', 1, 2, 0],
    ['ArrowLeft', 0, 2, 1],
    ['ArrowLeft', 2, 3, 1],
    ['Home', 2, 3, 0],
    ['End', 0, 3, 2],
    ['ArrowDown', 0, 2, undefined],
    ['Enter', 0, 2, undefined],
    ['ArrowRight', 0, 0, undefined],
  ] as const)('%s from %i of %i goes to %s', (key, index, count, next) => {
    expect(tabAfterKey(key, index, count)).toBe(next);
  });
});
