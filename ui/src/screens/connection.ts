// What the connection banner and the connection card read from the snapshot.
import type { Snapshot } from '../types';

/** A pairing waits for the user in the browser. */
export const pairingUnderWay = (s: Snapshot) => s.pairing != null && !s.pairing.error;

/** Why logging in did not work, if it did not. */
export const loginProblem = (s: Snapshot): string | undefined => s.pairing?.error || s.sync.lastError || undefined;
