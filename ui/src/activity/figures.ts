// The figures of one shown day: spans cut to the day, the active total, the
// apps list with its categories, and the words that describe the running span.

import type { Block, BlocksState, ClippedSpan, Span } from '../types';
import type { ShownDay } from '../format';

/** Each span cut to the day; a span with nothing left inside the day is dropped. */
export function clipToDay(spans: readonly Span[], day: ShownDay): ClippedSpan[] {
  const out: ClippedSpan[] = [];
  for (const span of spans) {
    const start = Math.max(span.startedAt, day.start);
    const end = Math.min(span.endedAt, day.end);
    if (end > start) out.push({ span, start, end });
  }
  return out;
}

/**
 * The blocks the day shows: the account's when it answered, the ones grouped
 * here (`local`) when it could not be had, none while loading.
 */
export function shownBlocks(blocks: BlocksState, local: Block[]): Block[] {
  if (blocks.kind === 'ok') return Array.isArray(blocks.answer.blocks) ? blocks.answer.blocks : [];
  return blocks.kind === 'error' ? local : [];
}

/** What a block's status is called on the page; a status it does not know has no words. */
export function blockStatusText(status: string): string | undefined {
  return ({ review: 'To review', logged: 'Logged', not_work: 'Not work' } as Record<string, string>)[status];
}

export const activeTotal = (clipped: readonly ClippedSpan[]) => clipped.reduce((sum, c) => sum + (c.end - c.start), 0);

export type CategoryColor = 'rose' | 'violet' | 'blue' | 'amber' | 'teal' | 'grey';

export interface AppRow {
  bundleId: string;
  name: string;
  label: string;
  color: CategoryColor;
  time: number;
}

export const SHOWN_APP_MS = 120_000;
export const FOLDED_ROW_NAME = 'Short switches and system apps';

const SYSTEM_APPS = new Set(
  [
    'loginwindow', 'ScreenSaverEngine', 'UserNotificationCenter', 'SecurityAgent', 'Dock', 'Control Center',
    'Notification Center', 'Spotlight', 'LockApp', 'ShellExperienceHost', 'SearchHost',
  ].map((n) => n.toLowerCase()),
);

const CODE_WORDS = /\b(cmux|terminal|iterm|warp|ghostty|kitty|wezterm)\b/;
const OFFICE_WORDS = /\b(outlook|excel|word|powerpoint|teams|onenote)\b/;
const OFFICE_CATEGORIES = new Set(['writing', 'docs', 'mail', 'communication', 'planning', 'admin']);

export function appCategory(
  name: string,
  category: string | undefined,
  browser: boolean,
): { label: string; color: CategoryColor } {
  const lower = name.toLowerCase();
  if (category === 'meeting') return { label: 'Meeting', color: 'rose' };
  if (category === 'ai') return { label: 'AI', color: 'violet' };
  if (category === 'code' || CODE_WORDS.test(lower)) return { label: 'Code', color: 'blue' };
  if (category === 'design') return { label: 'Design', color: 'rose' };
  if ((category && OFFICE_CATEGORIES.has(category)) || OFFICE_WORDS.test(lower)) return { label: 'Office', color: 'amber' };
  if (browser) return { label: 'Web', color: 'teal' };
  return { label: 'Other', color: 'grey' };
}

export interface AppsList {
  rows: AppRow[];
  /** The time of every group not shown on its own row; 0 when there is none. */
  folded: number;
  scale: number;
}

export function appsList(clipped: readonly ClippedSpan[]): AppsList {
  const groups = new Map<string, { name: string; category?: string; browser: boolean; time: number }>();
  for (const { span, start, end } of clipped) {
    let g = groups.get(span.bundleId);
    if (!g) {
      g = { name: span.app, category: span.context?.category, browser: false, time: 0 };
      groups.set(span.bundleId, g);
    }
    if (span.kind === 'meeting') g.category = 'meeting';
    if (span.browser) g.browser = true;
    g.time += end - start;
  }
  const sorted = [...groups.entries()].sort((a, b) => b[1].time - a[1].time);
  const rows: AppRow[] = [];
  let folded = 0;
  for (const [bundleId, g] of sorted) {
    if (g.time >= SHOWN_APP_MS && !SYSTEM_APPS.has(g.name.toLowerCase())) {
      rows.push({ bundleId, name: g.name, time: g.time, ...appCategory(g.name, g.category, g.browser) });
    } else {
      folded += g.time;
    }
  }
  const scale = Math.max(1, rows.length > 0 ? rows[0].time : 0, folded);
  return { rows, folded, scale };
}

/** The span's own words: none when private; the context's label for page and code work; else the title. */
export function spanLabel(span: Span): string | undefined {
  if (span.private) return undefined;
  if (span.kind === 'web' || span.kind === 'code') return span.context?.label;
  return span.browser ? undefined : span.title;
}

const joinNonEmpty = (parts: (string | undefined)[], sep: string) => parts.filter((p) => p).join(sep);

/** What the Now card shows after the app's name. */
export function spanDetail(span: Span): string | undefined {
  if (span.private) return undefined;
  const label = spanLabel(span) || undefined;
  if (span.kind === 'code') {
    const title = span.title || undefined;
    return title && title !== label ? joinNonEmpty([label, title], ' · ') : label;
  }
  if (span.kind !== 'web') return label;
  const item = span.context?.web?.item;
  const itemText = joinNonEmpty([item?.key, item?.title], ' ');
  if (itemText === '' || itemText === label) return label;
  return label ? `${label} · ${itemText}` : itemText;
}
