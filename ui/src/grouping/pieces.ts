// Pieces of inputs and the two measures taken over a set of them.

import { type Clue, type GroupInput, PRECEDENCE, clueId, isSpecific } from './clues';

/** A part of one input inside one time slot (s < e); `clues` are its input's clues. */
export interface Piece {
  input: GroupInput;
  clues: Clue[];
  s: number;
  e: number;
}

/** The length of the union of the pieces' intervals: overlaps count once. */
export function activeTime(pieces: readonly Piece[]): number {
  const sorted = [...pieces].sort((a, b) => a.s - b.s);
  let total = 0;
  let curS = -Infinity;
  let curE = -Infinity;
  for (const p of sorted) {
    if (p.s > curE) {
      if (curE > curS) total += curE - curS;
      curS = p.s;
      curE = p.e;
    } else if (p.e > curE) {
      curE = p.e;
    }
  }
  if (curE > curS) total += curE - curS;
  return total;
}

export interface ClueTime {
  clue: Clue;
  time: number;
}

/** Clue identity → {clue, time}, in the order the clues first appear. */
export type ClueTimes = Map<string, ClueTime>;

export function addClueTimes(into: ClueTimes, pieces: readonly Piece[], specificOnly = true): ClueTimes {
  for (const p of pieces) {
    for (const clue of p.clues) {
      if (specificOnly && !isSpecific(clue)) continue;
      const id = clueId(clue);
      const entry = into.get(id);
      if (entry) entry.time += p.e - p.s;
      else into.set(id, { clue, time: p.e - p.s });
    }
  }
  return into;
}

/** The time of every specific clue of the pieces. */
export const clueTimes = (pieces: readonly Piece[]): ClueTimes => addClueTimes(new Map(), pieces);

/** The entry with most time; on equal time the stronger kind; then the earlier entry. */
export function topClue(times: ClueTimes): ClueTime | undefined {
  let top: ClueTime | undefined;
  for (const entry of times.values()) {
    if (
      !top ||
      entry.time > top.time ||
      (entry.time === top.time && PRECEDENCE[entry.clue.kind] > PRECEDENCE[top.clue.kind])
    ) {
      top = entry;
    }
  }
  return top;
}
