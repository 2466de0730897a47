import { describe, expect, it } from 'vitest';
import { tabAfterKey } from '../../src/ui/tabKeys';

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
