// Snapshots, day spans and blocks for the browser tests.
import type { Block, BlocksAnswer, Snapshot, Span } from '../../src/types';

const MIN = 60_000;
/** Local (Berlin, UTC+1 in March) times on 2026-03-10. */
export const at = (hh: number, mm = 0) => new Date(`2026-03-10T${String(hh).padStart(2, '0')}:${String(mm).padStart(2, '0')}:00+01:00`).getTime();

export function snapshot(over: Partial<Snapshot> = {}): Snapshot {
  return {
    version: '2.3.0',
    platform: 'win32',
    prefs: { paused: false, privateApps: [], launchAtLogin: true, beta: false, agentContext: true },
    open: null,
    idle: false,
    canReadTitles: true,
    connection: null,
    pairing: null,
    sync: {},
    outboxSize: 0,
    settings: null,
    knownApps: [],
    browsers: [],
    ...over,
  };
}

export const connection = { baseUrl: 'https://vemlo.example', userName: 'Ada Lovelace', device: { name: 'vemlo Desktop on DESK-7' } };

export const pairing = {
  pairingId: 'p1',
  pollSecret: '',
  userCode: 'WXYZ-2345',
  verificationUrl: 'https://vemlo.example/pair',
  expiresAt: '2026-03-10T14:10:00Z',
  intervalSeconds: 5,
};

export const knownApps = ['Slack', 'Mail', 'Code', 'Terminal', 'Firefox', 'Zoom', 'Figma', 'Notes', 'Spotify'].map((app) => ({
  bundleId: `id.${app.toLowerCase()}`,
  app,
}));

let n = 0;
export function span(app: string, from: number, to: number, over: Partial<Span> = {}): Span {
  return {
    id: `span-${++n}`,
    subject: `app:${app}`,
    kind: 'app',
    app,
    bundleId: `id.${app.toLowerCase()}`,
    context: {},
    browser: false,
    private: false,
    startedAt: from,
    endedAt: to,
    ...over,
  };
}

const code = (repo: string, remote: string): Partial<Span> => ({
  kind: 'code',
  title: 'Fix the login form',
  context: { category: 'code', label: repo, code: { repo, remote } },
});

/** A working day: code, an issue in the browser, a call, mail and a few short switches. */
export const daySpans: Span[] = [
  span('Terminal', at(8, 30), at(9, 40), code('app', 'git@github.com:acme/app.git')),
  span('Firefox', at(9, 40), at(10, 20), {
    kind: 'web',
    browser: true,
    title: 'ABC-12 Login fails',
    context: {
      label: 'Jira',
      web: { url: 'https://acme.atlassian.net/browse/ABC-12', projectKey: 'ABC', item: { type: 'issue', key: 'ABC-12', title: 'Login fails' } },
    },
  }),
  span('Zoom', at(10, 30), at(11, 0), { kind: 'meeting', context: { category: 'communication' } }),
  span('Mail', at(11, 0), at(11, 25), { title: 'Inbox', context: { category: 'mail' } }),
  span('Spotify', at(11, 25), at(11, 26, ), { title: 'Music' }),
  span('LockApp', at(12, 0), at(12, 45)),
  span('Terminal', at(13, 0), at(13, 55), code('app', 'git@github.com:acme/app.git')),
];

/** The running span: 13:00 until now in the same repository. */
export const openSpan: Span = span('Terminal', at(13, 0), at(14, 0), code('app', 'git@github.com:acme/app.git'));

function block(key: string, from: number, to: number, over: Partial<Block>): Block {
  return {
    key,
    status: 'review',
    startedAt: new Date(from).toISOString(),
    endedAt: new Date(to).toISOString(),
    minutes: Math.round((to - from) / MIN),
    live: false,
    title: key,
    apps: [],
    project: null,
    reason: null,
    ...over,
  };
}

export const serverBlocks: BlocksAnswer = {
  blocks: [
    block('acme-app', at(8, 30), at(10, 20), {
      status: 'logged',
      title: 'acme/app: login form',
      apps: [{ name: 'Terminal', minutes: 70 }, { name: 'Firefox', minutes: 40 }],
      project: { name: 'Acme portal', color: 'blue' },
    }),
    block('call', at(10, 30), at(11, 0), { status: 'not_work', title: 'Team call', apps: [{ name: 'Zoom', minutes: 30 }] }),
    block('mail', at(11, 0), at(11, 25), { title: 'Mail', apps: [{ name: 'Mail', minutes: 25 }], reason: 'Looks like Acme support mail' }),
    block('live', at(13, 0), at(14, 0), {
      title: 'ABC-12 Login fails',
      live: true,
      apps: [{ name: 'Terminal', minutes: 60 }],
      project: { name: 'Acme portal', color: 'teal' },
    }),
  ],
  loggedMinutes: 110,
  reviewCount: 2,
};
