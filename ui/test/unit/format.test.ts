import { describe, expect, it } from 'vitest';
import { clock, dayKey, dayName, duration, shownDay, timeRange } from '../../src/format';

const local = (y: number, mo: number, d: number, h = 0, mi = 0, s = 0) => new Date(y, mo - 1, d, h, mi, s).getTime();
const HOUR = 3_600_000;

describe('clock', () => {
  it.each([
    [local(2026, 3, 9, 9, 5), '09:05'],
    [local(2026, 3, 9, 0, 0), '00:00'],
    [local(2026, 3, 9, 23, 59, 59), '23:59'],
    [local(2026, 3, 9, 13, 7), '13:07'],
  ])('%s → %s', (ms, text) => expect(clock(ms)).toBe(text));
});

describe('time range', () => {
  it.each([
    [local(2026, 3, 9, 9, 0), local(2026, 3, 9, 10, 30), false, '09:00 – 10:30'],
    [local(2026, 3, 9, 9, 0), local(2026, 3, 9, 10, 30), true, '09:00 – now'],
    [local(2026, 3, 9, 23, 50), local(2026, 3, 10, 0, 20), false, '23:50 – 00:20'],
    // 02:30 does not exist on 2026-03-29 in Berlin: the hour after 01:59 is 03:00
    [local(2026, 3, 29, 1, 30), local(2026, 3, 29, 1, 30) + 3_600_000, false, '01:30 – 03:30'],
  ])('%d to %d (live %s) → %s', (s, e, live, text) => expect(timeRange(s, e, live)).toBe(text));
});

describe('duration', () => {
  it.each([
    [-5, '0m'],
    [0, '0m'],
    [1, '<1m'],
    [59_999, '<1m'],
    [60_000, '1m'],
    [45 * 60_000 + 59_999, '45m'],
    [59 * 60_000, '59m'],
    [60 * 60_000, '1h 00m'],
    [65 * 60_000, '1h 05m'],
    [12 * HOUR + 34 * 60_000, '12h 34m'],
    [Number.NaN, '0m'],
  ])('%d ms → %s', (ms, text) => expect(duration(ms)).toBe(text));
});

describe('day key and shown day', () => {
  it('runs in a zone with daylight saving', () => {
    expect(Intl.DateTimeFormat().resolvedOptions().timeZone).toBe('Europe/Berlin');
  });

  it.each([
    [local(2026, 3, 9, 0, 0), '2026-03-09'],
    [local(2026, 3, 9, 23, 59), '2026-03-09'],
    [local(2026, 1, 1, 0, 30), '2026-01-01'],
    [Date.UTC(2026, 2, 8, 23, 30), '2026-03-09'], // 00:30 in Berlin
  ])('dayKey(%d) = %s', (ms, key) => expect(dayKey(ms)).toBe(key));

  it.each([
    // now, offset, key, length in hours
    [local(2026, 3, 10, 14), 0, '2026-03-10', 24],
    [local(2026, 3, 10, 14), -1, '2026-03-09', 24],
    [local(2026, 3, 30, 12), -1, '2026-03-29', 23], // spring forward
    [local(2026, 3, 29, 12), 0, '2026-03-29', 23],
    [local(2026, 10, 26, 0, 10), -1, '2026-10-25', 25], // fall back
    [local(2026, 10, 25, 23, 59), 0, '2026-10-25', 25],
    [local(2026, 3, 1, 8), -1, '2026-02-28', 24], // month and
    [local(2026, 1, 1, 8), -1, '2025-12-31', 24], // year boundaries
    [local(2026, 4, 2, 8), -7, '2026-03-26', 24],
    [local(2026, 4, 2, 8), -5, '2026-03-28', 24],
    [local(2026, 4, 2, 8), -4, '2026-03-29', 23],
  ])('shownDay(%d, %d) is %s, %d hours', (now, offset, key, hours) => {
    const day = shownDay(now, offset);
    expect(day.key).toBe(key);
    expect(day.end - day.start).toBe(hours * HOUR);
    expect(new Date(day.start).getHours()).toBe(0);
    expect(dayKey(day.end)).not.toBe(key);
  });

  it('steps back day by day through both changes of a year without skipping or repeating a day', () => {
    const now = local(2026, 12, 31, 12);
    let prev = shownDay(now, 0);
    for (let offset = -1; offset >= -364; offset--) {
      const day = shownDay(now, offset);
      expect(day.end).toBe(prev.start);
      prev = day;
    }
    expect(prev.key).toBe('2026-01-01');
  });

  it('names today and yesterday, other days by date', () => {
    const now = local(2026, 3, 10, 14);
    expect(dayName(shownDay(now, 0), 0)).toBe('Today');
    expect(dayName(shownDay(now, -1), -1)).toBe('Yesterday');
    const other = dayName(shownDay(now, -2), -2);
    expect(other).toMatch(/8/);
    expect(other).not.toBe('Today');
  });
});
