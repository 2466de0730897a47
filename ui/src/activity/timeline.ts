// The timeline's axis: whole hours from the day's start around the blocks.
//
//   blocks 09:10–11:40 → axis 09:00–12:00, marks 9, 10, 11, 12, each labelled
//   blocks 07:00–21:00 → 15 marks, every third labelled

import { clock } from '../format';
import type { Block } from '../types';
import { blockStatusText } from './figures';

const HOUR = 3_600_000;

export interface Axis {
  a: number;
  b: number;
  length: number;
  marks: { at: number; labelled: boolean }[];
}

export function timelineAxis(blocks: readonly Block[], dayStart: number): Axis {
  const first = Math.min(...blocks.map((b) => Date.parse(b.startedAt)));
  const last = Math.max(...blocks.map((b) => Date.parse(b.endedAt)));
  const a = dayStart + Math.floor((first - dayStart) / HOUR) * HOUR;
  const b = dayStart + Math.ceil((last - dayStart) / HOUR) * HOUR;
  const count = Math.floor((b - a) / HOUR) + 1;
  const k = Math.max(1, Math.ceil(count / 6));
  const marks = Array.from({ length: count }, (_, i) => ({ at: a + i * HOUR, labelled: i % k === 0 }));
  return { a, b, length: Math.max(HOUR, b - a), marks };
}

/** Where a time lies on the axis, as a fraction of its width. */
export const position = (axis: Axis, t: number) => (t - axis.a) / axis.length;

/** A block's tooltip on the timeline: "Mail 11:00–11:25". */
export function blockTip(b: Block): string {
  return `${b.title} ${clock(Date.parse(b.startedAt))}–${clock(Date.parse(b.endedAt))}`;
}

/**
 * The timeline in words, for screen readers, which cannot see the bar: each
 * block's tooltip and status, in time order.
 *
 *   "Timeline: Mail 11:00–11:25, To review; Team call 11:30–12:00, Not work"
 */
export function timelineSummary(blocks: readonly Block[]): string {
  const parts = blocks.map((b) => {
    const status = blockStatusText(b.status);
    return status ? `${blockTip(b)}, ${status}` : blockTip(b);
  });
  return `Timeline: ${parts.join('; ')}`;
}
