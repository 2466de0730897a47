// The page's one live region and the ways screens speak through it.
import { createContext, useContext, useEffect, useRef } from 'react';
import Box from '@mui/material/Box';
import { isNews, type Message } from './announcements';
import { visuallyHidden } from './theme';

type Announce = (text: string) => void;

export const AnnounceContext = createContext<Announce>(() => {});

/** Says a text once, politely. */
export const useAnnounce = (): Announce => useContext(AnnounceContext);

/** Says `text` whenever it changes to a new one while the screen is open (not when it opens). */
export function useAnnounced(text: string | null): void {
  const announce = useAnnounce();
  const before = useRef<string | null | undefined>(undefined);
  useEffect(() => {
    if (isNews(before.current, text)) announce(text);
    before.current = text;
  }, [text, announce]);
}

/**
 * Readers speak what is added to the region, in order; it is there from the
 * first frame on, since a region that comes with its message is not heard.
 */
export function LiveRegion({ messages }: { messages: readonly Message[] }) {
  return (
    <Box aria-live="polite" aria-atomic="false" aria-relevant="additions" data-testid="announcements" sx={visuallyHidden}>
      {messages.map((m) => (
        <div key={m.id}>{m.text}</div>
      ))}
    </Box>
  );
}
