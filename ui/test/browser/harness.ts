// Runs the built page (ui/dist) in Chromium as the shell serves it: from a small
// local server with the page's content policy, with a fake window.vemlo put in
// place before the page's script that answers from fixtures and records calls.
import { createHash } from 'node:crypto';
import { mkdirSync, readFileSync } from 'node:fs';
import { createServer, type Server } from 'node:http';
import type { AddressInfo } from 'node:net';
import { resolve } from 'node:path';
import axe from 'axe-core';
import { chromium, type Browser, type Page } from 'playwright-core';
import { afterAll, beforeAll } from 'vitest';
import type { Action, BlocksAnswer, Snapshot, Span } from '../../src/types';

const dist = resolve(import.meta.dirname, '../../dist');

export const FONT_STYLE_HOST = 'https://fonts.googleapis.com';
export const FONT_FILE_HOST = 'https://fonts.gstatic.com';

/** The page's content policy with the hash source of the served script, as the shell sends it. */
export function contentPolicy(script: Buffer): string {
  const hash = createHash('sha256').update(script).digest('base64');
  return [
    "default-src 'self'",
    `script-src 'self' 'sha256-${hash}'`,
    `style-src 'self' 'unsafe-inline' ${FONT_STYLE_HOST}`,
    `font-src ${FONT_FILE_HOST}`,
    "img-src 'self' data:",
    'connect-src ipc: http://ipc.localhost',
  ].join('; ');
}

export interface Served {
  url: string;
  close: () => Promise<void>;
}

/** Serves dist/ on loopback; `extra` pages (path → HTML) help the policy tests. */
export async function serve(extra: Record<string, string> = {}): Promise<Served> {
  const files: Record<string, { type: string; body: Buffer }> = {
    '/index.html': { type: 'text/html; charset=utf-8', body: readFileSync(resolve(dist, 'index.html')) },
    '/renderer.js': { type: 'text/javascript; charset=utf-8', body: readFileSync(resolve(dist, 'renderer.js')) },
  };
  for (const [path, html] of Object.entries(extra)) files[path] = { type: 'text/html; charset=utf-8', body: Buffer.from(html) };
  const policy = contentPolicy(files['/renderer.js'].body);
  const server: Server = createServer((req, res) => {
    const path = new URL(req.url ?? '/', 'http://x').pathname;
    const file = files[path === '/' ? '/index.html' : path];
    if (!file) {
      res.writeHead(404).end();
      return;
    }
    res.writeHead(200, { 'Content-Type': file.type, 'Content-Security-Policy': policy, 'Cache-Control': 'no-store' });
    res.end(file.body);
  });
  await new Promise<void>((ok) => server.listen(0, '127.0.0.1', ok));
  const { port } = server.address() as AddressInfo;
  return { url: `http://127.0.0.1:${port}`, close: () => new Promise((ok) => server.close(() => ok())) };
}

export function launch(): Promise<Browser> {
  return chromium.launch({ executablePath: process.env.VEMLO_CHROMIUM ?? '/usr/bin/chromium', args: ['--no-sandbox'] });
}

export interface Env {
  browser: Browser;
  served: Served;
}

/** One browser and one server for the test file, closed after its last test. */
export function browserEnv(): Env {
  const env = {} as Env;
  beforeAll(async () => {
    [env.browser, env.served] = await Promise.all([launch(), serve()]);
  });
  afterAll(async () => {
    await env.browser?.close();
    await env.served?.close();
  });
  return env;
}

/** How the fake answers `blocks` for a day: an answer, a rejection text, or no answer until released. */
export type BlocksFixture = BlocksAnswer | { error: string } | { pending: true };

export interface Fixtures {
  /** null: `state` never answers. */
  state: Snapshot | null;
  days?: Record<string, Span[]>;
  blocks?: Record<string, BlocksFixture>;
}

export interface Call {
  command: string;
  args: Record<string, unknown> | null;
  at: number;
}

interface Fake {
  state: Snapshot | null;
  days: Record<string, Span[]>;
  blocks: Record<string, BlocksFixture>;
  calls: Call[];
  violations: { directive: string; blocked: string }[];
  listeners: Record<string, ((payload: unknown) => void)[]>;
  pending: { resolve: (v: unknown) => void; reject: (e: unknown) => void; answer: unknown }[];
}

interface AxeFinding {
  id: string;
  targets: string[];
}

declare global {
  interface Window {
    __fake: Fake;
    __axe?: AxeFinding[];
    __heard?: string[];
    axe?: typeof axe;
  }
}

function installFake(fx: Fixtures) {
  const fake: Fake = {
    state: fx.state,
    days: fx.days ?? {},
    blocks: fx.blocks ?? {},
    calls: [],
    violations: [],
    listeners: {},
    pending: [],
  };
  window.__fake = fake;
  document.addEventListener('securitypolicyviolation', (e) =>
    fake.violations.push({ directive: e.effectiveDirective, blocked: e.blockedURI }),
  );
  const copy = <T,>(v: T): T => JSON.parse(JSON.stringify(v));
  window.vemlo = {
    invoke(command: string, args?: Record<string, unknown>) {
      fake.calls.push({ command, args: args === undefined ? null : copy(args), at: Date.now() });
      if (command === 'state') return fake.state === null ? new Promise(() => {}) : Promise.resolve(copy(fake.state));
      if (command === 'day') return Promise.resolve(copy(fake.days[String(args?.date)] ?? []));
      if (command === 'blocks') {
        const b = fake.blocks[String(args?.date)] ?? fake.blocks['*'];
        if (!b) return Promise.reject('not-connected');
        if ('error' in b) return Promise.reject(b.error);
        if ('pending' in b) return new Promise((resolve, reject) => fake.pending.push({ resolve, reject, answer: b }));
        return Promise.resolve(copy(b));
      }
      if (command === 'act') return Promise.resolve(null);
      return Promise.reject(`unknown command ${command}`);
    },
    listen(event: string, handler: (payload: unknown) => void) {
      (fake.listeners[event] ??= []).push(handler);
      return Promise.resolve(() => {
        fake.listeners[event] = fake.listeners[event].filter((h) => h !== handler);
      });
    },
    startDragging() {
      fake.calls.push({ command: 'startDragging', args: null, at: Date.now() });
    },
  };
}

/** 2026-03-10, a Tuesday, 14:00 in Berlin: "now" in the browser tests. */
export const NOW = new Date('2026-03-10T14:00:00+01:00').getTime();
export const TODAY = '2026-03-10';

export interface PageRun {
  page: Page;
  calls: (command?: string) => Promise<Call[]>;
  acts: () => Promise<Action[]>;
  update: (change: Partial<Pick<Fake, 'state' | 'days' | 'blocks'>>) => Promise<void>;
  emit: (event: string) => Promise<void>;
  /** Answers every `blocks` call that waits (fixture `{ pending: true }`) as `answer` says. */
  settle: (answer: BlocksAnswer | { error: string }) => Promise<void>;
  violations: () => Promise<Fake['violations']>;
  close: () => Promise<void>;
}

export async function open(
  { browser, served }: Env,
  fx: Fixtures,
  opts: { now?: number; storage?: Record<string, string>; path?: string; realClock?: boolean } = {},
): Promise<PageRun> {
  const context = await browser.newContext({
    viewport: { width: 440, height: 720 },
    timezoneId: 'Europe/Berlin',
    locale: 'en-GB',
    reducedMotion: 'reduce',
  });
  // No outside network in tests: the web fonts fall back to the system faces.
  await context.route((url) => url.protocol === 'https:', (route) => route.abort());
  const page = await context.newPage();
  // The page's time stands still until a test moves it on.
  // (installed a minute early: the fake clock runs until it is paused, and a busy machine is slow)
  // The fake clock stands in for all of `performance`, so a test that needs
  // the page's own navigation record keeps the real clock.
  if (!opts.realClock) {
    await page.clock.install({ time: (opts.now ?? NOW) - 60_000 });
    await page.clock.pauseAt(opts.now ?? NOW);
  }
  if (opts.storage) {
    await page.addInitScript((items: Record<string, string>) => {
      for (const [k, v] of Object.entries(items)) localStorage.setItem(k, v);
    }, opts.storage);
  }
  await page.addInitScript(installFake, fx);
  await page.goto(`${served.url}${opts.path ?? '/index.html'}`);
  const calls = async (command?: string) => {
    const all: Call[] = await page.evaluate(() => window.__fake.calls);
    return command ? all.filter((c) => c.command === command) : all;
  };
  return {
    page,
    calls,
    acts: async () => (await calls('act')).map((c) => (c.args as { action: Action }).action),
    update: (change) =>
      page.evaluate((ch) => {
        Object.assign(window.__fake, ch);
      }, change),
    emit: (event) =>
      page.evaluate((ev) => {
        for (const h of window.__fake.listeners[ev] ?? []) h(null);
      }, event),
    settle: (answer) =>
      page.evaluate((a) => {
        for (const p of window.__fake.pending.splice(0)) {
          if ('error' in a) p.reject(a.error);
          else p.resolve(JSON.parse(JSON.stringify(a)));
        }
      }, answer),
    violations: () => page.evaluate(() => window.__fake.violations),
    close: () => context.close(),
  };
}

/** Where the screenshots go: the build folder when CTest runs the tests. */
export function screenshotPath(name: string): string {
  const dir = process.env.VEMLO_UI_SCREENSHOTS ?? resolve(import.meta.dirname, '../../test-results/screenshots');
  mkdirSync(dir, { recursive: true });
  return resolve(dir, `${name}.png`);
}

/** Waits until `check` holds, polling with real time (the page's clock is fake). */
export async function until<T>(check: () => Promise<T>, ok: (v: T) => boolean = Boolean, ms = 30_000): Promise<T> {
  const end = Date.now() + ms;
  let last = await check();
  while (!ok(last)) {
    if (Date.now() > end) throw new Error(`condition not met; last value: ${JSON.stringify(last)}`);
    await new Promise((r) => setTimeout(r, 25));
    last = await check();
  }
  return last;
}

/** The success criteria of WCAG 2.1, levels A and AA, as axe tags its rules. */
export const WCAG_21_AA = ['wcag2a', 'wcag2aa', 'wcag21a', 'wcag21aa'];

/** What axe finds against WCAG 2.1 A and AA on the page as it stands: each rule broken, with the elements. */
export async function axeFindings(page: Page): Promise<AxeFinding[]> {
  await page.evaluate(axe.source);
  await page.evaluate((tags) => {
    window.__axe = undefined;
    window.axe!.run(document, { runOnly: { type: 'tag', values: tags } }).then(
      (r) => (window.__axe = r.violations.map((v) => ({ id: v.id, targets: v.nodes.map((n) => n.target.join(' ')) }))),
      (e) => (window.__axe = [{ id: `axe failed: ${e}`, targets: [] }]),
    );
  }, WCAG_21_AA);
  // axe goes from rule to rule through timers, which the page's fake clock holds: move it on a little
  return until(async () => {
    await page.clock.runFor(1);
    return page.evaluate(() => window.__axe);
  }, (v) => v !== undefined) as Promise<AxeFinding[]>;
}

/** Starts recording what the page's live region says; `heard` answers it all, in order. */
export async function listen(page: Page): Promise<() => Promise<string[]>> {
  await page.evaluate(() => {
    const region = document.querySelector('[aria-live="polite"]');
    if (!region) throw new Error('the page has no polite live region');
    window.__heard = [];
    new MutationObserver((changes) => {
      for (const c of changes) for (const n of c.addedNodes) window.__heard!.push(n.textContent ?? '');
    }).observe(region, { childList: true, subtree: true, characterData: true });
  });
  return () => page.evaluate(() => window.__heard!);
}

/** The focused element as a reader names it, `role "name"`, or the tag name of one without a role (BODY). */
export async function focused(page: Page): Promise<string> {
  // Asked only when something has the focus, so the wait for it can be generous: a busy machine is slow to answer.
  const target = page.locator('*:focus');
  const aria = (await target.count()) > 0 ? await target.ariaSnapshot({ timeout: 30_000 }).catch(() => '') : '';
  const m = /^- (\w+)(?: "((?:[^"\\]|\\.)*)")?/.exec(aria);
  if (m) return m[2] === undefined ? m[1] : `${m[1]} "${m[2]}"`;
  return page.evaluate(() => document.activeElement?.tagName ?? 'none');
}

/** Whether the focused control shows its focus ring (a switch draws it around its track). */
export function ringShown(page: Page): Promise<boolean> {
  return page.evaluate(() => {
    const el = document.activeElement as HTMLElement | null;
    if (!el || el === document.body) return false;
    const drawn = el.matches('input') ? (el.nextElementSibling as HTMLElement) : el;
    const style = getComputedStyle(drawn);
    return style.outlineStyle !== 'none' && parseFloat(style.outlineWidth) > 0;
  });
}

/** A card by its heading: cards are no regions, readers reach them by their headings. */
export function card(page: Page, heading: string) {
  return page.locator('[data-card]').filter({ has: page.getByRole('heading', { name: heading, exact: true }) });
}

export interface AxNode {
  role: string;
  name: string;
}

/**
 * The accessibility tree as Chromium itself hands it to screen readers, every
 * node it does not leave out. Playwright's roles and names are its own
 * reckoning from the document; this one also shows what the style does to
 * names (capitals drawn by text-transform, for one).
 */
export async function chromiumTree(page: Page): Promise<AxNode[]> {
  const cdp = await page.context().newCDPSession(page);
  try {
    const { nodes } = (await cdp.send('Accessibility.getFullAXTree')) as {
      nodes: { ignored: boolean; role?: { value?: unknown }; name?: { value?: unknown } }[];
    };
    return nodes.filter((n) => !n.ignored).map((n) => ({ role: String(n.role?.value ?? ''), name: String(n.name?.value ?? '') }));
  } finally {
    await cdp.detach();
  }
}
