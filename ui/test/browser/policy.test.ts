// The built document and the content policy it is served under: the page works
// under it, while inline and outside scripts and outside connections are refused.
import { readFileSync } from 'node:fs';
import { resolve } from 'node:path';
import { describe, expect, it } from 'vitest';
import { connection, snapshot } from './fixtures';
import { open, until, browserEnv } from './harness';

const env = browserEnv();

const dist = resolve(import.meta.dirname, '../../dist');

describe('document and content policy', () => {
  it('builds a plain document around one classic script', () => {
    const html = readFileSync(resolve(dist, 'index.html'), 'utf8');
    expect(html).toMatch(/<html lang="en"/);
    expect(html).toContain('<title>vemlo</title>');
    expect(html).not.toMatch(/<style/i);
    const scripts = [...html.matchAll(/<script([^>]*)>([\s\S]*?)<\/script>/g)];
    expect(scripts).toHaveLength(1);
    expect(scripts[0][1].trim()).toBe('src="renderer.js"');
    expect(scripts[0][2]).toBe('');
    expect(html).toContain('<div id="root"></div>');
    expect(html).toContain(
      '<link rel="stylesheet" href="https://fonts.googleapis.com/css2?family=Plus+Jakarta+Sans:wght@400;500;600;700;800&amp;family=JetBrains+Mono:wght@500;700&amp;display=swap">',
    );
    const js = readFileSync(resolve(dist, 'renderer.js'), 'utf8');
    // a classic script: one function expression run at once, no module syntax
    expect(js.startsWith('(function(){')).toBe(true);
    expect(/\}\)\(\);?\s*$/.test(js)).toBe(true);
    expect(/(^|[;}])\s*(import|export)[\s{*]/.test(js.slice(0, 200))).toBe(false);
    expect(js.length).toBeLessThan(600 * 1024);
  });

  it('runs the page under the policy with its styles, and refuses inline scripts, outside scripts and outside fetches', async () => {
    const run = await open(env, { state: snapshot({ connection }), blocks: { '*': { blocks: [], loggedMinutes: 0, reviewCount: 0 } } });
    const page = run.page;
    const response = await page.reload();
    const policy = response!.headers()['content-security-policy'];
    expect(policy).toMatch(/script-src 'self' 'sha256-[A-Za-z0-9+/]{43}='/);
    await page.getByTestId('status-pill').waitFor();
    // the injected styles apply: the pill is drawn in the live colour
    expect(await page.getByTestId('status-pill').evaluate((e) => getComputedStyle(e).color)).toBe('rgb(86, 211, 165)');
    expect(await run.violations()).toEqual([]);

    const outcome = await page.evaluate(async () => {
      const w = window as unknown as Record<string, unknown>;
      const inline = document.createElement('script');
      inline.textContent = 'window.__inlineRan = true';
      document.body.appendChild(inline);
      const outside = document.createElement('script');
      outside.src = 'https://cdn.example.com/x.js';
      document.body.appendChild(outside);
      const fetched = await fetch('https://api.example.com/data').then(
        () => 'answered',
        () => 'refused',
      );
      return { inlineRan: w.__inlineRan === true, fetched };
    });
    expect(outcome).toEqual({ inlineRan: false, fetched: 'refused' });
    const violations = await until(run.violations, (v) => v.length >= 3);
    expect(violations).toEqual(
      expect.arrayContaining([
        { directive: 'script-src-elem', blocked: 'inline' },
        { directive: 'script-src-elem', blocked: 'https://cdn.example.com/x.js' },
        { directive: 'connect-src', blocked: 'https://api.example.com/data' },
      ]),
    );
    // inline styles stay allowed
    const styled = await page.evaluate(() => {
      const el = document.createElement('div');
      el.setAttribute('style', 'color: rgb(1, 2, 3)');
      document.body.appendChild(el);
      return getComputedStyle(el).color;
    });
    expect(styled).toBe('rgb(1, 2, 3)');
    await run.close();
  });
});
