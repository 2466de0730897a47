// What a stretch of work is about, read from one clipped span: its "clues".
//
//   input {app: "Code", remote: "git@host:acme/app.git", host: "www.acme.co.uk"}
//   → [repo "app" (label "acme/app"), site "acme.co.uk", app "code" (label "Code")]

import type { ClippedSpan } from '../types';
import { registrableDomain } from './domain';

export type ClueKind = 'issue' | 'repo' | 'site' | 'app';

export const PRECEDENCE: Record<ClueKind, number> = { issue: 4, repo: 3, site: 2, app: 1 };

export interface Clue {
  kind: ClueKind;
  value: string;
  label: string;
}

export const isSpecific = (c: Clue) => c.kind !== 'app';
export const clueId = (c: Clue) => `${c.kind}:${c.value}`;

/** What the grouping takes from one clipped span. */
export interface GroupInput {
  start: number;
  end: number;
  app: string;
  private: boolean;
  issue?: string;
  repo?: string;
  remote?: string;
  host?: string;
}

function hostOf(url: string | undefined): string | undefined {
  if (!url) return undefined;
  try {
    const host = new URL(url).hostname;
    return host || undefined;
  } catch {
    return undefined;
  }
}

export function toInput({ span, start, end }: ClippedSpan): GroupInput {
  const web = span.context?.web;
  const code = span.context?.code;
  return {
    start,
    end,
    app: span.app,
    private: span.private,
    issue: web?.projectKey != null ? web.item?.key : undefined,
    repo: code?.repo,
    remote: code?.remote ?? web?.remote,
    host: span.private ? undefined : hostOf(web?.url),
  };
}

const ISSUE_KEY = /^[A-Z][A-Z0-9_]{1,19}-\d{1,7}$/;

/** " abc-12 " → "ABC-12"; none unless it has the form of an issue key. */
export function issueKey(text: string | undefined): string | undefined {
  if (text == null) return undefined;
  const key = text.trim().toUpperCase();
  return ISSUE_KEY.test(key) ? key : undefined;
}

/** A remote's parts: "https://host/acme/app.git" → ["https", "host", "acme", "app"]. */
function remoteParts(remote: string): string[] {
  return remote
    .replace(/\.git$/i, '')
    .split(/[/:]/)
    .filter((p) => p !== '');
}

export function repoClue(repo: string | undefined, remote: string | undefined): Clue | undefined {
  const parts = remote ? remoteParts(remote) : [];
  const fromRemote = parts.length > 0;
  const value = (fromRemote ? parts[parts.length - 1] : (repo ?? '')).trim().toLowerCase();
  if (value === '') return undefined;
  const label = fromRemote ? (parts.length >= 3 ? parts.slice(1) : parts).join('/') : (repo ?? '');
  return { kind: 'repo', value, label };
}

/** The clues of one input, strongest kinds first; the app clue is always there and always last. */
export function cluesOf(input: GroupInput): Clue[] {
  const app: Clue = { kind: 'app', value: input.app.trim().toLowerCase(), label: input.app };
  if (input.private) return [app];
  const clues: Clue[] = [];
  const issue = issueKey(input.issue);
  if (issue) clues.push({ kind: 'issue', value: issue, label: issue });
  const repo = repoClue(input.repo, input.remote);
  if (repo) clues.push(repo);
  if (input.host) {
    const site = registrableDomain(input.host);
    if (site) clues.push({ kind: 'site', value: site, label: site });
  }
  clues.push(app);
  return clues;
}
