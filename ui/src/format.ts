// Clock times, durations, day keys and the local calendar days the page shows.

const MINUTE = 60_000;

const two = (n: number) => String(n).padStart(2, '0');

/** Local time on the 24-hour clock: 09:05. */
export function clock(ms: number): string {
  const d = new Date(ms);
  return `${two(d.getHours())}:${two(d.getMinutes())}`;
}

/** "0m", "<1m", "45m" or "1h 05m". */
export function duration(ms: number): string {
  if (!(ms > 0)) return '0m';
  if (ms < MINUTE) return '<1m';
  const n = Math.floor(ms / MINUTE);
  if (n >= 60) return `${Math.floor(n / 60)}h ${two(n % 60)}m`;
  return `${n}m`;
}

export const minutesText = (minutes: number) => duration(minutes * MINUTE);

/** The local date of an instant: 2026-03-09. */
export function dayKey(ms: number): string {
  const d = new Date(ms);
  return `${String(d.getFullYear()).padStart(4, '0')}-${two(d.getMonth() + 1)}-${two(d.getDate())}`;
}

export interface ShownDay {
  key: string;
  start: number;
  end: number;
}

/**
 * The local day `offset` calendar days from the day of `now` (0 today, -1
 * yesterday). It runs from its local midnight to the next, so a day with a
 * daylight-saving change keeps its true length of 23 or 25 hours.
 */
export function shownDay(now: number, offset: number): ShownDay {
  const t = new Date(now);
  const start = new Date(t.getFullYear(), t.getMonth(), t.getDate() + offset).getTime();
  const end = new Date(t.getFullYear(), t.getMonth(), t.getDate() + offset + 1).getTime();
  return { key: dayKey(start), start, end };
}

/** "Today", "Yesterday", or the date in the user's locale: short weekday, day and short month. */
export function dayName(day: ShownDay, offset: number): string {
  if (offset === 0) return 'Today';
  if (offset === -1) return 'Yesterday';
  return new Date(day.start).toLocaleDateString(undefined, { weekday: 'short', day: 'numeric', month: 'short' });
}

/** A block's times: "09:00 – 10:30", or "09:00 – now" while it runs. */
export function timeRange(start: number, end: number, live: boolean): string {
  return `${clock(start)} – ${live ? 'now' : clock(end)}`;
}
