// The page's only door to the native side. Nothing else touches window.vemlo.
import type { Action, BlocksAnswer, Snapshot, Span } from './types';

type Unlisten = () => void;

interface Door {
  invoke(command: string, args?: Record<string, unknown>): Promise<unknown>;
  listen(event: string, handler: (payload: unknown) => void): Promise<Unlisten>;
  startDragging(): void;
}

declare global {
  interface Window {
    vemlo?: Door;
  }
}

function door(): Door {
  const d = window.vemlo;
  if (!d) throw new Error('window.vemlo is missing');
  return d;
}

/** The native side rejects with its error text; keep just that text. */
export function errorText(e: unknown): string {
  if (typeof e === 'string') return e;
  if (e instanceof Error) return e.message;
  if (e && typeof e === 'object' && 'message' in e) return String((e as { message: unknown }).message);
  return String(e);
}

async function invoke<T>(command: string, args?: Record<string, unknown>): Promise<T> {
  try {
    return (await door().invoke(command, args ?? {})) as T;
  } catch (e) {
    throw new Error(errorText(e));
  }
}

export const CHANGED_EVENT = 'vemlo:changed';

export function fetchState(): Promise<Snapshot> {
  return invoke<Snapshot>('state');
}

export function fetchDay(date: string): Promise<Span[]> {
  return invoke<Span[]>('day', { date });
}

export function fetchBlocks(date: string): Promise<BlocksAnswer> {
  return invoke<BlocksAnswer>('blocks', { date });
}

/**
 * The answer and error of an action are of no use: its effect comes back as a
 * change event. The promise tells when the native side is done with it, and
 * whether it did it (false: it refused).
 */
export function act(action: Action): Promise<boolean> {
  return invoke('act', { action }).then(
    () => true,
    () => false,
  );
}

export function onChanged(handler: () => void): Promise<Unlisten> {
  return door().listen(CHANGED_EVENT, () => handler());
}

export function startDragging(): void {
  try {
    door().startDragging();
  } catch {
    // a window that cannot be dragged is no reason to break the page
  }
}
