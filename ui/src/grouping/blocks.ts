// The day's clipped spans grouped into blocks on this computer, for when the
// account's own blocks cannot be had. A pure function of the spans and now.
//
//   9:00–9:25 in repo "app", 9:25–9:30 mail, 9:30–9:55 in repo "app"
//   → one block "acme/app", 9:00–9:55, 55 minutes, status "review"

import type { Block, ClippedSpan } from '../types';
import { type Clue, PRECEDENCE, clueId, cluesOf, isSpecific, toInput } from './clues';
import { type ClueTimes, type Piece, activeTime, addClueTimes, clueTimes, topClue } from './pieces';

const MINUTE = 60_000;
export const BUCKET_MS = 300_000;
const KEY_SHARE = 0.35;
const DOMINANT_SHARE = 0.5;
const SMALL_GROUP_MS = 600_000;
const SMALL_GAP_MS = 600_000;
const RANGE_JOIN_MS = 600_000;
const SAME_LEAD_GAP_MS = 1_800_000;
const LEAD_SHARE = 0.2;
const LIVE_MS = 300_000;
const SHORTEST_BLOCK_MS = 180_000;

/** The key of a bucket with no specific clue at all; also the dominant set of a group without one. */
const NO_CLUE = '\u0000none';

interface Bucket {
  n: number;
  pieces: Piece[];
  /** Empty: fits any group. */
  keys: string[];
  times: ClueTimes;
}

type Range = [number, number];

interface Group {
  pieces: Piece[];
  ranges: Range[];
}

const groupStart = (g: Group) => g.ranges[0][0];
const groupEnd = (g: Group) => g.ranges[g.ranges.length - 1][1];
const leadId = (g: Group) => {
  const top = topClue(clueTimes(g.pieces));
  return top ? clueId(top.clue) : undefined;
};

function toBuckets(spans: readonly ClippedSpan[]): Bucket[] {
  const byNumber = new Map<number, Piece[]>();
  for (const span of spans) {
    const input = toInput(span);
    if (!(input.end > input.start)) continue;
    const clues = cluesOf(input);
    for (let n = Math.floor(input.start / BUCKET_MS); n * BUCKET_MS < input.end; n++) {
      const s = Math.max(input.start, n * BUCKET_MS);
      const e = Math.min(input.end, (n + 1) * BUCKET_MS);
      if (e <= s) continue;
      let list = byNumber.get(n);
      if (!list) byNumber.set(n, (list = []));
      list.push({ input, clues, s, e });
    }
  }
  return [...byNumber.entries()]
    .sort((a, b) => a[0] - b[0])
    .map(([n, pieces]) => {
      const times = clueTimes(pieces);
      const active = activeTime(pieces);
      const keys = [...times.entries()].filter(([, t]) => t.time >= KEY_SHARE * active).map(([id]) => id);
      return { n, pieces, times, keys: times.size === 0 ? [NO_CLUE] : keys };
    });
}

function dominantSet(running: ClueTimes): Set<string> {
  let largest = 0;
  for (const t of running.values()) largest = Math.max(largest, t.time);
  const set = new Set<string>();
  for (const [id, t] of running) if (t.time > 0 && t.time >= DOMINANT_SHARE * largest) set.add(id);
  if (set.size === 0) set.add(NO_CLUE);
  return set;
}

const fits = (b: Bucket, dominant: Set<string>) => b.keys.length === 0 || b.keys.some((k) => dominant.has(k));

function bucketGroups(buckets: Bucket[]): Group[] {
  const groups: Bucket[][] = [];
  let current: Bucket[] = [];
  let running: ClueTimes = new Map();
  buckets.forEach((bucket, i) => {
    if (current.length > 0) {
      const last = current[current.length - 1];
      let split = bucket.n - last.n - 1 >= 2;
      if (!split) {
        const dominant = dominantSet(running);
        let misfits = 0;
        for (let j = i; j < buckets.length && !fits(buckets[j], dominant); j++) {
          misfits++;
          if (j + 1 >= buckets.length || buckets[j + 1].n !== buckets[j].n + 1) break;
        }
        split = misfits >= 2;
      }
      if (split) {
        groups.push(current);
        current = [];
        running = new Map();
      }
    }
    current.push(bucket);
    for (const [id, t] of bucket.times) {
      const entry = running.get(id);
      if (entry) entry.time += t.time;
      else running.set(id, { clue: t.clue, time: t.time });
    }
  });
  if (current.length > 0) groups.push(current);
  return groups.map((bs) => {
    const pieces = bs.flatMap((b) => b.pieces);
    const start = Math.min(...pieces.map((p) => p.s));
    const end = Math.max(...pieces.map((p) => p.e));
    return { pieces, ranges: [[start, end]] };
  });
}

/** Both groups' pieces; their ranges joined wherever one starts soon enough after the one before ends. */
function merge(a: Group, b: Group): Group {
  const sorted = [...a.ranges, ...b.ranges].sort((x, y) => x[0] - y[0]);
  const ranges: Range[] = [];
  for (const [s, e] of sorted) {
    const last = ranges[ranges.length - 1];
    if (last && s - last[1] <= RANGE_JOIN_MS) last[1] = Math.max(last[1], e);
    else ranges.push([s, e]);
  }
  return { pieces: [...a.pieces, ...b.pieces], ranges };
}

function mergeSmallGroups(groups: Group[]): Group[] {
  const list = [...groups];
  for (;;) {
    let best: { at: number; gap: number } | undefined;
    list.forEach((g, i) => {
      if (activeTime(g.pieces) >= SMALL_GROUP_MS) return;
      const consider = (at: number, gap: number) => {
        if (gap < SMALL_GAP_MS && (!best || gap < best.gap)) best = { at, gap };
      };
      if (i > 0) consider(i - 1, groupStart(g) - groupEnd(list[i - 1]));
      if (i + 1 < list.length) consider(i, groupStart(list[i + 1]) - groupEnd(g));
    });
    if (!best) return list;
    const { at } = best;
    list.splice(at, 2, merge(list[at], list[at + 1]));
  }
}

function joinSameLead(groups: Group[]): Group[] {
  const out: Group[] = [];
  for (const g of groups) {
    const last = out[out.length - 1];
    if (last && groupStart(g) - groupEnd(last) < SAME_LEAD_GAP_MS) {
      const lead = leadId(g);
      if (lead !== undefined && lead === leadId(last)) {
        out[out.length - 1] = merge(last, g);
        continue;
      }
    }
    out.push(g);
  }
  return out;
}

const roundMinutes = (ms: number) => Math.round(ms / MINUTE);

const isLive = (end: number, now: number) => now - end <= LIVE_MS;

function toBlock(g: Group, now: number): Block & { activeMs: number } {
  const active = activeTime(g.pieces);
  const clues = [...addClueTimes(new Map(), g.pieces, false).values()]
    .map((t, order) => ({ ...t, order }))
    .sort(
      (a, b) =>
        Number(isSpecific(b.clue)) - Number(isSpecific(a.clue)) ||
        b.time - a.time ||
        PRECEDENCE[b.clue.kind] - PRECEDENCE[a.clue.kind] ||
        a.order - b.order,
    );
  const appTimes = new Map<string, number>();
  for (const p of g.pieces) appTimes.set(p.input.app, (appTimes.get(p.input.app) ?? 0) + (p.e - p.s));
  const apps = [...appTimes.entries()].sort((a, b) => b[1] - a[1]).map(([name, time]) => ({ name, time }));

  const top = topClue(clueTimes(g.pieces));
  const firstApp = clues.find((c) => !isSpecific(c.clue));
  let lead: Clue | undefined;
  if (top && top.time >= LEAD_SHARE * active) lead = top.clue;
  else lead = firstApp?.clue ?? top?.clue;
  const title =
    lead && isSpecific(lead)
      ? lead.label
      : apps.length > 0
        ? apps
            .slice(0, 2)
            .map((a) => a.name)
            .join(', ')
        : 'Activity';

  const start = groupStart(g);
  const end = groupEnd(g);
  return {
    key: `b${start}`,
    status: 'review',
    startedAt: new Date(start).toISOString(),
    endedAt: new Date(end).toISOString(),
    minutes: roundMinutes(active),
    live: isLive(end, now),
    title,
    clues: clues.slice(0, 6).map((c) => ({ kind: c.clue.kind, label: c.clue.label, minutes: roundMinutes(c.time) })),
    apps: apps.slice(0, 4).map((a) => ({ name: a.name, minutes: roundMinutes(a.time) })),
    project: null,
    reason: null,
    activeMs: active,
  };
}

/** The day's clipped spans as blocks, in time order. */
export function localBlocks(spans: readonly ClippedSpan[], now: number): Block[] {
  const groups = joinSameLead(mergeSmallGroups(bucketGroups(toBuckets(spans))));
  return groups
    .map((g) => toBlock(g, now))
    .filter((b) => b.activeMs >= SHORTEST_BLOCK_MS)
    .sort((a, b) => Date.parse(a.startedAt) - Date.parse(b.startedAt))
    .map(({ activeMs: _activeMs, ...block }) => block);
}

/**
 * The blocks with their live flags as of `now`: a block grouped a while ago
 * stops running five minutes after its end although its spans stay the same.
 * The same list when no flag changed.
 */
export function liveAsOf(blocks: Block[], now: number): Block[] {
  const flips = (b: Block) => b.live !== isLive(Date.parse(b.endedAt), now);
  return blocks.some(flips) ? blocks.map((b) => (flips(b) ? { ...b, live: !b.live } : b)) : blocks;
}
