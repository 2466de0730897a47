// The records the native side hands to the page, as the page reads them.

export interface Prefs {
  paused: boolean;
  privateApps: string[];
  launchAtLogin: boolean;
  beta: boolean;
  agentContext: boolean;
}

export interface WebItem {
  type?: string;
  key?: string;
  title?: string;
}

export interface WebContext {
  url?: string;
  site?: string;
  category?: string;
  workspace?: string;
  project?: string;
  projectKey?: string;
  remote?: string;
  item?: WebItem;
}

export interface CodeInfo {
  repo?: string;
  remote?: string;
  branch?: string;
  path?: string;
}

export interface AppContext {
  category?: string;
  web?: WebContext;
  label?: string;
  code?: CodeInfo;
}

export type SpanKind = 'app' | 'meeting' | 'web' | 'code';

export interface Span {
  id: string;
  subject: string;
  kind: SpanKind | string;
  app: string;
  bundleId: string;
  title?: string;
  context?: AppContext;
  browser: boolean;
  private: boolean;
  startedAt: number;
  endedAt: number;
}

export interface Connection {
  baseUrl?: string;
  userName: string;
  device: { name: string };
}

export interface Pairing {
  userCode: string;
  verificationUrl?: string;
  error?: string;
}

export interface SyncStatus {
  lastOkAt?: number;
  lastError?: string;
  lastErrorAt?: number;
}

export interface KnownApp {
  bundleId: string;
  app: string;
}

export interface BrowserInfo extends KnownApp {
  access: string;
}

export interface Snapshot {
  version: string;
  platform: string;
  prefs: Prefs;
  open: Span | null;
  idle: boolean;
  canReadTitles: boolean;
  observerError?: string;
  connection: Connection | null;
  pairing: Pairing | null;
  sync: SyncStatus;
  outboxSize: number;
  settings?: unknown;
  knownApps: KnownApp[];
  browsers: BrowserInfo[];
}

export type BlockStatus = 'review' | 'logged' | 'not_work';

export interface BlockClue {
  kind: string;
  label: string;
  minutes: number;
}

export interface BlockApp {
  name: string;
  minutes: number;
}

export interface Block {
  key: string;
  status: BlockStatus | string;
  startedAt: string;
  endedAt: string;
  minutes: number;
  live: boolean;
  title: string;
  clues?: BlockClue[];
  apps?: BlockApp[];
  project: { name: string; color?: string } | null;
  reason: string | null;
}

export interface BlocksAnswer {
  blocks: Block[];
  loggedMinutes: number;
  reviewCount: number;
}

/** The last outcome of `blocks` for the shown day. */
export type BlocksState = { kind: 'loading' } | { kind: 'ok'; answer: BlocksAnswer } | { kind: 'error'; text: string };

/** A span cut to the shown day: its own start and end lie inside the day. */
export interface ClippedSpan {
  span: Span;
  start: number;
  end: number;
}

export type Action =
  | { type: 'connect' }
  | { type: 'cancel-pairing' }
  | { type: 'open-pairing' }
  | { type: 'disconnect' }
  | { type: 'sync-now' }
  | { type: 'set-paused'; paused: boolean }
  | { type: 'set-private-app'; bundleId: string; private: boolean }
  | { type: 'set-launch-at-login'; enabled: boolean }
  | { type: 'set-beta'; enabled: boolean }
  | { type: 'check-updates' }
  | { type: 'set-agent-context'; enabled: boolean }
  | { type: 'open-vemlo' }
  | { type: 'open-today'; day: string }
  | { type: 'clear-history' };
