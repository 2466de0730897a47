import { describe, expect, it } from 'vitest';
import { liveAsOf, localBlocks } from '../../src/grouping/blocks';
import { cluesOf, issueKey, repoClue, toInput } from '../../src/grouping/clues';
import { registrableDomain } from '../../src/grouping/domain';
import { MIN, T0, at, clipped, page, repo, span } from './spans';

const blocksOf = (spans: ReturnType<typeof at>[], now = T0 + 24 * 60 * MIN) => localBlocks(clipped(spans), now);

describe('registrable domain', () => {
  it.each([
    ['example.com', 'example.com'],
    ['docs.example.com', 'example.com'],
    ['  WWW.Example.COM:8443 ', 'example.com'],
    ['www.example.com.', 'example.com'],
    ['a.b.news.bbc.co.uk', 'bbc.co.uk'],
    ['shop.example.com.au', 'example.com.au'],
    ['x.y.or.at', 'y.or.at'],
    ['example.co', 'example.co'],
    ['localhost', 'localhost'],
    ['intranet:8080', 'intranet'],
    ['192.168.1.20', '192.168.1.20'],
    ['10.0.0.1:3000', '10.0.0.1'],
    ['[::1]', '[::1]'],
    ['atlassian.net', 'atlassian.net'],
    ['acme.atlassian.net', 'acme.atlassian.net'],
    ['deep.team.acme.atlassian.net', 'acme.atlassian.net'],
    ['acme.github.io', 'acme.github.io'],
    ['docs.acme.github.io', 'acme.github.io'],
    ['app.vercel.app', 'app.vercel.app'],
    ['preview.app.vercel.app', 'app.vercel.app'],
    ['x.acme-my.sharepoint.com', 'acme-my.sharepoint.com'],
    ['acme.visualstudio.com', 'acme.visualstudio.com'],
    ['help.acme.zendesk.com', 'acme.zendesk.com'],
    ['acme.slack.com', 'acme.slack.com'],
    ['app.slack.com', 'app.slack.com'],
    ['fooslack.com', 'fooslack.com'],
    ['a.b.notion.site', 'b.notion.site'],
    ['x.y.pages.dev', 'y.pages.dev'],
  ])('%j → %j', (host, domain) => expect(registrableDomain(host)).toBe(domain));
});

describe('issue keys', () => {
  it.each([
    [' abc-12 ', 'ABC-12'],
    ['PROJ-1', 'PROJ-1'],
    ['A_B2-1234567', 'A_B2-1234567'],
    ['A-12', undefined],
    ['ABC-12345678', undefined],
    ['1AB-12', undefined],
    ['ABC12', undefined],
    ['ABCDEFGHIJKLMNOPQRST-1', 'ABCDEFGHIJKLMNOPQRST-1'],
    ['ABCDEFGHIJKLMNOPQRSTU-1', undefined],
    ['AB-1 x', undefined],
    [undefined, undefined],
  ])('%j → %j', (text, key) => expect(issueKey(text)).toBe(key));
});

describe('repository clue', () => {
  it.each([
    // repo, remote, value, label
    ['app', undefined, 'app', 'app'],
    [' App ', undefined, 'app', ' App '],
    ['', undefined, undefined, undefined],
    [undefined, 'git@github.com:acme/App.git', 'app', 'acme/App'],
    [undefined, 'https://github.com/acme/app.GIT', 'app', 'github.com/acme/app'],
    [undefined, 'acme/app', 'app', 'acme/app'],
    ['local', 'app.git', 'app', 'app'],
    ['local', '/', 'local', 'local'],
    [undefined, 'ssh://git@host:22/team/x.git', 'x', 'git@host/22/team/x'],
  ])('repo %j remote %j → %j', (repoText, remote, value, label) => {
    const clue = repoClue(repoText, remote);
    expect(clue?.value).toBe(value);
    expect(clue?.label).toBe(label);
  });
});

describe('clues of a span', () => {
  const kinds = (s: ReturnType<typeof span>) => cluesOf(toInput({ span: s, start: s.startedAt, end: s.endedAt })).map((c) => `${c.kind}:${c.value}`);

  it('reads issue, repo, site and app in order of strength', () => {
    const s = at(0, 5, page('https://acme.atlassian.net/browse/ABC-1', {
      context: { web: { url: 'https://acme.atlassian.net/browse/ABC-1', projectKey: 'ABC', remote: 'git@h:acme/web.git', item: { type: 'issue', key: 'abc-1' } } },
    }));
    expect(kinds(s)).toEqual(['issue:ABC-1', 'repo:web', 'site:acme.atlassian.net', 'app:browser']);
  });

  it('takes an item key as an issue only when the page has a project key', () => {
    const s = at(0, 5, page('https://x.com/', { context: { web: { url: 'https://x.com/', item: { type: 'issue', key: 'ABC-1' } } } }));
    expect(kinds(s)).toEqual(['site:x.com', 'app:browser']);
  });

  it('prefers the code remote over the page remote', () => {
    const s = at(0, 5, { app: 'Code', context: { code: { repo: 'r', remote: 'git@h:a/code.git' }, web: { url: '', remote: 'git@h:a/web.git' } } });
    expect(kinds(s)).toEqual(['repo:code', 'app:code']);
  });

  it('keeps only the app of a private span', () => {
    const s = at(0, 5, { ...page('https://example.com/'), private: true, context: { code: { repo: 'r' }, web: { url: 'https://example.com/', projectKey: 'A', item: { type: 'i', key: 'AB-1' } } } });
    expect(kinds(s)).toEqual(['app:browser']);
  });

  it('has no site for an address without a host or one that does not parse', () => {
    expect(kinds(at(0, 5, page('about:blank')))).toEqual(['app:browser']);
    expect(kinds(at(0, 5, page('not a url')))).toEqual(['app:browser']);
  });
});

describe('local blocks', () => {
  it('gives nothing for an empty day', () => {
    expect(blocksOf([])).toEqual([]);
  });

  it('keeps a single slot of other work inside the group', () => {
    const blocks = blocksOf([at(0, 25, repo('app')), at(25, 30, { app: 'Mail' }), at(30, 55, repo('app'))]);
    expect(blocks).toHaveLength(1);
    expect(blocks[0]).toMatchObject({ title: 'app', minutes: 55, status: 'review', project: null, reason: null });
  });

  it('splits after two slots of other work in a row, and joins again only with the same lead', () => {
    // two slots of a site split it off, but at 9 minutes it is small and joins the block before
    const blocks = blocksOf([at(0, 25, repo('app')), at(25, 34, page('https://news.example.com/')), at(35, 60, repo('app'))]);
    expect(blocks.map((b) => [b.title, b.minutes])).toEqual([['app', 59]]);
    // at 10 minutes it stands as a block of its own
    const ten = blocksOf([at(0, 25, repo('app')), at(25, 35, page('https://news.example.com/')), at(35, 60, repo('app'))]);
    expect(ten.map((b) => [b.title, b.minutes])).toEqual([['app', 25], ['example.com', 10], ['app', 25]]);
    const two = blocksOf([at(0, 25, repo('app')), at(25, 55, page('https://news.example.com/')), at(55, 80, repo('app'))]);
    expect(two.map((b) => [b.title, b.minutes])).toEqual([['app', 25], ['example.com', 30], ['app', 25]]);
  });

  it('joins two stretches in the same repository across a 12-minute pause, counting active time only', () => {
    const blocks = blocksOf([at(0, 20, repo('app')), at(32, 52, repo('app'))]);
    expect(blocks).toHaveLength(1);
    expect(blocks[0].startedAt).toBe(new Date(T0).toISOString());
    expect(blocks[0].endedAt).toBe(new Date(T0 + 52 * MIN).toISOString());
    expect(blocks[0].minutes).toBe(40);
    expect(blocks[0].key).toBe(`b${T0}`);
  });

  it('keeps stretches in different repositories or 30 minutes apart as blocks of their own', () => {
    expect(blocksOf([at(0, 20, repo('app')), at(32, 52, repo('lib'))]).map((b) => b.title)).toEqual(['app', 'lib']);
    expect(blocksOf([at(0, 20, repo('app')), at(50, 70, repo('app'))])).toHaveLength(2);
    // 29 minutes apart still joins
    expect(blocksOf([at(0, 20, repo('app')), at(49, 70, repo('app'))])).toHaveLength(1);
  });

  it('drops a lone stretch under three minutes and keeps one of three', () => {
    const lone = blocksOf([at(0, 30, repo('app')), span({ from: T0 + 45 * MIN, to: T0 + 45 * MIN + 170_000, app: 'Mail' })]);
    expect(lone.map((b) => b.title)).toEqual(['app']);
    const kept = blocksOf([at(0, 30, repo('app')), at(45, 48, { app: 'Mail' })]);
    expect(kept.map((b) => b.title)).toEqual(['app', 'Mail']);
  });

  it('merges a small group into its nearest neighbour', () => {
    // 4 minutes of mail 6 minutes after a long block and 9 minutes before another: it joins the first
    const blocks = blocksOf([at(0, 30, repo('app')), at(36, 40, { app: 'Mail' }), at(49, 80, repo('lib'))]);
    expect(blocks.map((b) => [b.title, b.minutes])).toEqual([['app', 34], ['lib', 31]]);
    expect(blocks[0].apps).toEqual([{ name: 'Terminal', minutes: 30 }, { name: 'Mail', minutes: 4 }]);
  });

  it('lets a bucket split between two issues fit a group led by either', () => {
    // pages without an address, so that the issue keys are the only specific clues
    const issue = (key: string) => ({
      kind: 'web', app: 'Browser', bundleId: 'id.browser', browser: true,
      context: { web: { url: '', projectKey: 'ABC', item: { type: 'issue', key } } },
    });
    const halves = [at(20, 22.5, issue('ABC-2')), at(22.5, 25, issue('ABC-1')), at(25, 27.5, issue('ABC-2')), at(27.5, 30, issue('ABC-1'))];
    const blocks = blocksOf([at(0, 20, issue('ABC-1')), ...halves]);
    expect(blocks.map((b) => [b.title, b.minutes])).toEqual([['ABC-1', 30]]);
    expect(blocks[0].clues?.slice(0, 2)).toEqual([{ kind: 'issue', label: 'ABC-1', minutes: 25 }, { kind: 'issue', label: 'ABC-2', minutes: 5 }]);
    // two whole slots of the other issue do not fit and stand alone
    const apart = blocksOf([at(0, 20, issue('ABC-1')), at(20, 30, issue('ABC-2'))]);
    expect(apart.map((b) => [b.title, b.minutes])).toEqual([['ABC-1', 20], ['ABC-2', 10]]);
  });

  it('orders clues specific first, then by time, then by strength, each in rounded minutes', () => {
    const s = at(0, 20, { ...page('https://acme.github.io/x'), context: { web: { url: 'https://acme.github.io/x', remote: 'git@h:acme/site.git' } } });
    const [block] = blocksOf([s, at(20, 25, { app: 'Mail' })]);
    expect(block.clues).toEqual([
      { kind: 'repo', label: 'acme/site', minutes: 20 },
      { kind: 'site', label: 'acme.github.io', minutes: 20 },
      { kind: 'app', label: 'Browser', minutes: 20 },
      { kind: 'app', label: 'Mail', minutes: 5 },
    ]);
    expect(block.title).toBe('acme/site');
  });

  it('titles a block by its two largest apps when its strongest clue holds under a fifth of the time', () => {
    const spans = [at(0, 3, repo('app', 'Terminal')), at(3, 14, { app: 'Mail' }), at(14, 20, { app: 'Slack' })];
    const [block] = blocksOf(spans);
    // repo share 3/20 = 15%
    expect(block.title).toBe('Mail, Slack');
    const [enough] = blocksOf([at(0, 4, repo('app', 'Terminal')), at(4, 14, { app: 'Mail' }), at(14, 20, { app: 'Slack' })]);
    expect(enough.title).toBe('app');
  });

  it('breaks equal clue times by strength, then by first appearance', () => {
    const jira = (key: string) => ({
      kind: 'web', app: 'Browser', bundleId: 'id.browser', browser: true,
      context: { web: { url: `https://acme.atlassian.net/browse/${key}`, projectKey: 'ABC', item: { type: 'issue', key } } },
    });
    // issue and site hold the same time: the issue leads
    expect(blocksOf([at(0, 20, jira('ABC-1'))]).map((b) => b.title)).toEqual(['ABC-1']);
    // repository and site the same time: the repository leads
    const both = { kind: 'web', app: 'Browser', context: { web: { url: 'https://example.com/', remote: 'git@h:acme/web.git' } } };
    expect(blocksOf([at(0, 20, both)]).map((b) => b.title)).toEqual(['acme/web']);
    // two sites the same time: the one seen first leads
    const alternating = Array.from({ length: 8 }, (_, i) =>
      at(i * 2.5, i * 2.5 + 2.5, page(i % 2 === 0 ? 'https://first.example.org/' : 'https://second.example.net/')),
    );
    expect(blocksOf(alternating).map((b) => b.title)).toEqual(['example.org']);
  });

  it('lets a slot whose clues are all too thin fit any group, and splits on two slots led by another clue', () => {
    const thin = (from: number) => [
      at(from, from + 5 / 3, page('https://a.example.com/')),
      at(from + 5 / 3, from + 10 / 3, page('https://b.example.org/')),
      at(from + 10 / 3, from + 5, page('https://c.example.net/')),
    ];
    // two slots each split three ways (33% < 35%): no keys, so they stay with the repository
    expect(blocksOf([at(0, 20, repo('app')), ...thin(20), ...thin(25), at(30, 50, repo('app'))]).map((b) => b.title)).toEqual(['app']);
    // the same two slots on one site have that site as key and split the group
    const site = [at(20, 30, page('https://a.example.com/'))];
    expect(blocksOf([at(0, 20, repo('app')), ...site, at(30, 50, repo('lib'))]).map((b) => b.title)).toEqual(['app', 'example.com', 'lib']);
  });

  it('lists at most six clues and four apps', () => {
    const spans = Array.from({ length: 8 }, (_, i) => at(i * 5, i * 5 + 5, { app: `App${i}`, bundleId: `id${i}` }));
    const [block] = blocksOf(spans);
    expect(block.clues).toHaveLength(6);
    expect(block.apps).toHaveLength(4);
    expect(block.minutes).toBe(40);
  });

  it('counts overlapping spans once', () => {
    const [block] = blocksOf([at(0, 10, { app: 'Mail' }), at(5, 15, { app: 'Notes' })]);
    expect(block.minutes).toBe(15);
    expect(block.title).toBe('Mail, Notes');
  });

  it.each([
    [4, true],
    [5, true],
    [6, false],
  ])('a block that ended %d minutes ago is live: %s', (ago, live) => {
    const [block] = blocksOf([at(0, 20, repo('app'))], T0 + (20 + ago) * MIN);
    expect(block.live).toBe(live);
  });

  it('follows the clock with the live flags of blocks grouped earlier, and only with those', () => {
    // two blocks grouped at 09:50, ending 09:20 and 09:47:30: the second runs then
    const grouped = blocksOf([at(0, 20, repo('app')), span({ from: T0 + 35 * MIN, to: T0 + 47.5 * MIN, ...repo('lib') })], T0 + 50 * MIN);
    expect(grouped.map((b) => b.live)).toEqual([false, true]);
    expect(liveAsOf(grouped, T0 + 52.5 * MIN)).toBe(grouped);
    // half a minute into the minute it stops: the minute alone would not tell
    const later = liveAsOf(grouped, T0 + 52.5 * MIN + 1);
    expect(later.map((b) => b.live)).toEqual([false, false]);
    expect(later[0]).toBe(grouped[0]);
    expect(later[1]).toEqual({ ...grouped[1], live: false });
    // as grouped afresh at that time
    expect(later).toEqual(blocksOf([at(0, 20, repo('app')), span({ from: T0 + 35 * MIN, to: T0 + 47.5 * MIN, ...repo('lib') })], T0 + 52.5 * MIN + 1));
    expect(liveAsOf(later, T0 + 50 * MIN)).toEqual(grouped);
  });

  it('cuts work at the 5-minute slots of the epoch', () => {
    // 09:02:30–09:12:30 spans three slots; one block from its own start to its own end
    const [block] = blocksOf([span({ from: T0 + 150_000, to: T0 + 750_000, ...repo('app') })]);
    expect(block.startedAt).toBe(new Date(T0 + 150_000).toISOString());
    expect(block.endedAt).toBe(new Date(T0 + 750_000).toISOString());
    expect(block.minutes).toBe(10);
  });

  it('names a block of private work by its apps only', () => {
    const [block] = blocksOf([at(0, 20, { ...repo('secret', 'Vault'), private: true })]);
    expect(block.title).toBe('Vault');
    expect(block.clues).toEqual([{ kind: 'app', label: 'Vault', minutes: 20 }]);
  });
});
