import { describe, expect, it } from 'vitest';
import { FOLDED_ROW_NAME, activeTotal, appCategory, appsList, clipToDay, spanDetail, spanLabel } from '../../src/activity/figures';
import { timelineAxis, timelineSummary } from '../../src/activity/timeline';
import { clock, shownDay } from '../../src/format';
import type { Block, Span } from '../../src/types';
import { MIN, T0, at, clipped, span } from './spans';

const local = (y: number, mo: number, d: number, h = 0, mi = 0) => new Date(y, mo - 1, d, h, mi).getTime();

describe('clipping to the shown day', () => {
  it('counts a span across midnight on both days by its part', () => {
    const s = span({ from: local(2026, 3, 9, 23, 50), to: local(2026, 3, 10, 0, 20) });
    const first = shownDay(local(2026, 3, 10, 12), -1);
    const second = shownDay(local(2026, 3, 10, 12), 0);
    expect(activeTotal(clipToDay([s], first))).toBe(10 * MIN);
    expect(activeTotal(clipToDay([s], second))).toBe(20 * MIN);
  });

  it('drops spans that only touch the day', () => {
    const day = shownDay(local(2026, 3, 10, 12), 0);
    expect(clipToDay([span({ from: day.start - MIN, to: day.start }), span({ from: day.end, to: day.end + MIN })], day)).toEqual([]);
  });
});

describe('apps list', () => {
  it('folds apps under two minutes and system apps into one row, and scales bars to the largest', () => {
    const list = appsList(clipped([
      at(0, 1, { app: 'Short', bundleId: 'short' }), span({ from: T0, to: T0 + 119_000, app: 'Short2', bundleId: 's2' }),
      at(0, 2, { app: 'Exact', bundleId: 'exact' }),
      at(0, 30, { app: 'lockapp', bundleId: 'lock' }),
      at(0, 10, { app: 'Code', bundleId: 'code', context: { category: 'code' } }), at(20, 25, { app: 'Code', bundleId: 'code' }),
    ]));
    expect(list.rows.map((r) => [r.name, r.time / MIN])).toEqual([['Code', 15], ['Exact', 2]]);
    expect(list.folded).toBe(MIN + 119_000 + 30 * MIN);
    expect(list.scale).toBe(list.folded);
    expect(FOLDED_ROW_NAME).toBe('Short switches and system apps');
  });

  it('takes name and category from the first span and makes any meeting span a meeting', () => {
    const list = appsList(clipped([
      at(0, 5, { app: 'Zoom', bundleId: 'zoom', context: { category: 'communication' } }),
      at(5, 10, { app: 'Zoom Meeting', bundleId: 'zoom', kind: 'meeting' }),
    ]));
    expect(list.rows).toEqual([{ bundleId: 'zoom', name: 'Zoom', label: 'Meeting', color: 'rose', time: 10 * MIN }]);
  });

  it.each([
    ['Slack', 'meeting', false, 'Meeting'],
    ['Claude', 'ai', false, 'AI'],
    ['Anything', 'code', false, 'Code'],
    ['Windows Terminal', undefined, false, 'Code'],
    ['WezTerm', undefined, false, 'Code'],
    ['Terminal+', undefined, false, 'Code'],
    ['Terminality', undefined, false, 'Other'],
    ['Figma', 'design', false, 'Design'],
    ['Microsoft Word', undefined, false, 'Office'],
    ['WordPad', undefined, false, 'Other'],
    ['Notes', 'planning', true, 'Office'],
    ['Firefox', undefined, true, 'Web'],
    ['Firefox', 'code', true, 'Code'],
    ['Paint', undefined, false, 'Other'],
  ])('%s with category %s (browser %s) is %s', (name, category, browser, label) => {
    expect(appCategory(name, category, browser).label).toBe(label);
  });
});

describe('span label and detail', () => {
  const base = (over: Partial<Span>) => span({ from: T0, to: T0 + MIN, ...over });
  it.each([
    [base({ title: 'Doc' }), 'Doc', 'Doc'],
    [base({ title: 'Doc', private: true }), undefined, undefined],
    [base({ title: 'Tab', browser: true }), undefined, undefined],
    [base({ kind: 'code', title: 'Fix bug', context: { label: 'acme/app' } }), 'acme/app', 'acme/app · Fix bug'],
    [base({ kind: 'code', title: 'acme/app', context: { label: 'acme/app' } }), 'acme/app', 'acme/app'],
    [base({ kind: 'code', title: '', context: { label: 'acme/app' } }), 'acme/app', 'acme/app'],
    [base({ kind: 'code', title: 'Fix', context: {} }), undefined, 'Fix'],
    [base({ kind: 'web', browser: true, context: { label: 'Jira', web: { url: 'u', item: { type: 'i', key: 'ABC-1', title: 'Login' } } } }), 'Jira', 'Jira · ABC-1 Login'],
    [base({ kind: 'web', browser: true, context: { web: { url: 'u', item: { type: 'i', title: 'Login' } } } }), undefined, 'Login'],
    [base({ kind: 'web', browser: true, context: { label: 'ABC-1', web: { url: 'u', item: { type: 'i', key: 'ABC-1' } } } }), 'ABC-1', 'ABC-1'],
    [base({ kind: 'web', browser: true, context: { label: 'Docs', web: { url: 'u' } } }), 'Docs', 'Docs'],
    [base({ kind: 'meeting', title: 'Standup' }), 'Standup', 'Standup'],
  ])('%#', (s, label, detail) => {
    expect(spanLabel(s)).toBe(label);
    expect(spanDetail(s)).toBe(detail);
  });
});

describe('timeline axis', () => {
  const block = (from: number, to: number): Block => ({
    key: `b${from}`, status: 'review', startedAt: new Date(from).toISOString(), endedAt: new Date(to).toISOString(),
    minutes: 1, live: false, title: 't', project: null, reason: null,
  });

  it('rounds out to whole hours and labels every hour when there are few', () => {
    const axis = timelineAxis([block(local(2026, 3, 10, 9, 10), local(2026, 3, 10, 10)), block(local(2026, 3, 10, 11), local(2026, 3, 10, 11, 40))], local(2026, 3, 10));
    expect(axis.marks.map((m) => [clock(m.at), m.labelled])).toEqual([['09:00', true], ['10:00', true], ['11:00', true], ['12:00', true]]);
  });

  it('labels every third of 15 marks', () => {
    const axis = timelineAxis([block(local(2026, 3, 10, 7), local(2026, 3, 10, 21))], local(2026, 3, 10));
    expect(axis.marks).toHaveLength(15);
    expect(axis.marks.filter((m) => m.labelled).map((m) => clock(m.at))).toEqual(['07:00', '10:00', '13:00', '16:00', '19:00']);
  });

  it('is at least an hour long and keeps whole hours from the start of a 23-hour day', () => {
    const day = shownDay(local(2026, 3, 29, 12), 0);
    const axis = timelineAxis([block(local(2026, 3, 29, 4, 10), local(2026, 3, 29, 4, 20))], day.start);
    expect(axis.length).toBe(3_600_000);
    expect(axis.marks.map((m) => clock(m.at))).toEqual(['04:00', '05:00']);
  });
});

describe('timeline in words', () => {
  const block = (title: string, from: number, to: number, status: string): Block => ({
    key: title, status, startedAt: new Date(from).toISOString(), endedAt: new Date(to).toISOString(),
    minutes: 1, live: false, title, project: null, reason: null,
  });

  it('names each block with its times and status, in the order received; an unknown status has no words', () => {
    const blocks = [
      block('acme/app', local(2026, 3, 10, 8, 30), local(2026, 3, 10, 10, 20), 'logged'),
      block('Team call', local(2026, 3, 10, 10, 30), local(2026, 3, 10, 11), 'not_work'),
      block('Mail', local(2026, 3, 10, 11), local(2026, 3, 10, 11, 25), 'review'),
      block('Odd', local(2026, 3, 10, 12), local(2026, 3, 10, 12, 5), 'archived'),
    ];
    expect(timelineSummary(blocks)).toBe(
      'Timeline: acme/app 08:30–10:20, Logged; Team call 10:30–11:00, Not work; Mail 11:00–11:25, To review; Odd 12:00–12:05',
    );
  });
});
