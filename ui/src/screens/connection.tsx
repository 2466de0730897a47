// What the connection banner and the connection card read from the snapshot.
import { act } from '../bridge';
import type { Snapshot } from '../types';
import { Button } from '../ui/controls';
import { ExternalLink } from '../ui/icons';

/** A pairing waits for the user in the browser. */
export const pairingUnderWay = (s: Snapshot) => s.pairing != null && !s.pairing.error;

/** Why logging in did not work, if it did not. */
export const loginProblem = (s: Snapshot): string | undefined => s.pairing?.error || s.sync.lastError || undefined;

/** The two buttons of a waiting pairing, in the banner and in the connection card. */
export function PairingButtons() {
  return (
    <>
      <Button icon={<ExternalLink size={18} />} onClick={() => act({ type: 'open-pairing' })}>
        Open the page again
      </Button>
      <Button tone="quiet" onClick={() => act({ type: 'cancel-pairing' })}>
        Cancel
      </Button>
    </>
  );
}
