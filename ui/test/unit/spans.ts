// Small builders of day spans for the tests.
import type { ClippedSpan, Span } from '../../src/types';

export const MIN = 60_000;
/** 2026-03-10 09:00 in Berlin, on a 5-minute slot boundary. */
export const T0 = Date.UTC(2026, 2, 10, 8, 0);

let next = 0;

export function span(over: Partial<Span> & { from: number; to: number }): Span {
  const { from, to, ...rest } = over;
  return {
    id: `s${++next}`,
    subject: rest.app ?? 'app',
    kind: 'app',
    app: 'Notes',
    bundleId: rest.app ? `id.${rest.app}` : 'id.notes',
    context: {},
    browser: false,
    private: false,
    startedAt: from,
    endedAt: to,
    ...rest,
  };
}

/** A span from minute a to minute b after T0. */
export const at = (a: number, b: number, over: Partial<Span> = {}) => span({ from: T0 + a * MIN, to: T0 + b * MIN, ...over });

export const repo = (name: string, app = 'Terminal'): Partial<Span> => ({
  kind: 'code',
  app,
  bundleId: `id.${app}`,
  context: { category: 'code', label: name, code: { repo: name } },
});

export const page = (url: string, extra: Partial<Span> = {}): Partial<Span> => ({
  kind: 'web',
  app: 'Browser',
  bundleId: 'id.browser',
  browser: true,
  context: { web: { url } },
  ...extra,
});

export const clipped = (spans: Span[]): ClippedSpan[] => spans.map((s) => ({ span: s, start: s.startedAt, end: s.endedAt }));
