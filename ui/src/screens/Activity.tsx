// The Activity tab: one local day with what runs now, the day's total and
// timeline, and the day as blocks or as apps.
import { useEffect, useRef } from 'react';
import Box from '@mui/material/Box';
import { act } from '../bridge';
import { activeTotal } from '../activity/figures';
import { dayName, duration, minutesText, shownDay, type ShownDay } from '../format';
import type { ListMode } from '../listMode';
import type { Block, BlocksState, ClippedSpan, Snapshot } from '../types';
import { useAnnounce } from '../ui/announce';
import { Button, Card, Label, Muted, Segmented, TabPanel, useTabIds } from '../ui/controls';
import { focusHome, focusScope } from '../ui/focusKeeper';
import { ChevronLeft, ChevronRight } from '../ui/icons';
import { color, figures } from '../ui/theme';
import { AppsList, BlocksList, LOADING_BLOCKS, NO_BLOCKS } from './DayLists';
import { NowCard } from './NowCard';
import { Timeline } from './Timeline';

export const NOTE_SIGNED_OUT = 'Blocks from this computer only. Sign in to see guesses and what is logged.';
export const NOTE_UNREACHABLE = 'vemlo cannot be reached: blocks from this computer only, without guesses.';

interface Props {
  snapshot: Snapshot;
  day: ShownDay;
  dayOffset: number;
  onDayOffset: (offset: number) => void;
  listMode: ListMode;
  onListMode: (mode: ListMode) => void;
  /** The day's spans cut to the day. */
  clipped: ClippedSpan[];
  blocks: BlocksState;
  /** The blocks the day shows, the account's or grouped here. */
  shown: Block[];
}

/**
 * The day's name is the screen's title and the focus's home; readers hear the
 * new name when an arrow moves the day, since the arrows keep the focus.
 */
function DaySwitcher({ day, offset, onOffset }: { day: ShownDay; offset: number; onOffset: (o: number) => void }) {
  const announce = useAnnounce();
  const step = (next: number) => {
    onOffset(next);
    announce(dayName(shownDay(Date.now(), next), next));
  };
  return (
    <Box sx={{ display: 'flex', alignItems: 'center', justifyContent: 'space-between' }}>
      <Button tone="quiet" label="Previous day" icon={<ChevronLeft size={20} />} onClick={() => step(offset - 1)} />
      <Box component="h2" data-testid="day-name" tabIndex={-1} {...focusHome} sx={{ m: 0, fontWeight: 700, fontSize: 16 }}>
        {dayName(day, offset)}
      </Box>
      <Button
        tone="quiet"
        label="Next day"
        icon={<ChevronRight size={20} />}
        disabled={offset >= 0}
        onClick={() => step(Math.min(0, offset + 1))}
      />
    </Box>
  );
}

function ActiveCard({
  total,
  blocks,
  shown,
  day,
  hasSpans,
  listed,
}: {
  total: number;
  blocks: BlocksState;
  shown: Block[];
  day: ShownDay;
  hasSpans: boolean;
  /** The blocks list below shows the same blocks. */
  listed: boolean;
}) {
  const ok = blocks.kind === 'ok' ? blocks.answer : undefined;
  const review = ok?.reviewCount ?? 0;
  const note = localNote(blocks, hasSpans);
  return (
    <Card>
      <Label>Active</Label>
      <Box sx={{ display: 'flex', alignItems: 'baseline', gap: '14px', flexWrap: 'wrap' }}>
        <Box data-testid="active-total" sx={{ ...figures, fontSize: 34, fontWeight: 700 }}>
          {duration(total)}
        </Box>
        {ok && (
          <Box data-testid="verdict" sx={{ color: color.muted, fontSize: 13 }}>
            <Box component="b" sx={{ color: color.text }}>
              {minutesText(ok.loggedMinutes)}
            </Box>{' '}
            logged ·{' '}
            <Box component="b" sx={{ color: review > 0 ? color.unlogged : color.text }}>
              {review}
            </Box>{' '}
            to review
          </Box>
        )}
      </Box>
      {shown.length > 0 && <Timeline blocks={shown} dayStart={day.start} listed={listed} />}
      {ok && review > 0 && (
        <Box sx={{ mt: '16px' }}>
          <Button tone="primary" full onClick={() => act({ type: 'open-today', day: day.key })}>
            {`Review ${review} ${review === 1 ? 'block' : 'blocks'} in vemlo`}
          </Button>
        </Box>
      )}
      {note && (
        <Muted size={12} sx={{ mt: '12px' }}>
          {note}
        </Muted>
      )}
    </Card>
  );
}

/** A wait for blocks shorter than this goes unsaid: the blocks come before a reader could speak of the wait. */
export const WAIT_SAID_AFTER_MS = 1_000;

/** The blocks list's outcome in words, once the blocks came or could not be had; nothing while they are awaited. */
export function blocksOutcome(blocks: BlocksState, shown: readonly Block[], hasSpans: boolean): string | null {
  if (blocks.kind === 'loading') return null;
  const n = shown.length;
  const count = n === 0 ? NO_BLOCKS : `${n} ${n === 1 ? 'block' : 'blocks'}.`;
  const note = localNote(blocks, hasSpans);
  return note ? `${count} ${note}` : count;
}

/** The note under the day's figures when its blocks are grouped here, from spans this computer has. */
function localNote(blocks: BlocksState, hasSpans: boolean): string | null {
  if (blocks.kind !== 'error' || !hasSpans) return null;
  return blocks.text.includes('not-connected') ? NOTE_SIGNED_OUT : NOTE_UNREACHABLE;
}

/**
 * Readers hear "Loading blocks…" only when the list shows it long enough to
 * matter, and then how the wait ended. Both belong to the day they were said
 * for: once another day shows, the old day's wait and outcome are not news.
 */
function useBlocksNews(day: string, waiting: boolean, outcome: string | null): void {
  const announce = useAnnounce();
  // The day whose wait readers heard, until they hear its outcome.
  const heardWait = useRef<string | null>(null);
  useEffect(() => {
    if (!waiting) return undefined;
    const timer = setTimeout(() => {
      heardWait.current = day;
      announce(LOADING_BLOCKS);
    }, WAIT_SAID_AFTER_MS);
    return () => clearTimeout(timer);
  }, [day, waiting, announce]);
  useEffect(() => {
    if (heardWait.current !== day) {
      heardWait.current = null;
    } else if (outcome !== null) {
      heardWait.current = null;
      announce(outcome);
    }
  }, [day, outcome, announce]);
}

export function Activity({ snapshot, day, dayOffset, onDayOffset, listMode, onListMode, clipped, blocks, shown }: Props) {
  const total = activeTotal(clipped);
  const isToday = dayOffset === 0;
  const empty = clipped.length === 0 && shown.length === 0;
  const blocksListed = !empty && listMode === 'blocks';
  const listIds = useTabIds();
  useBlocksNews(day.key, blocksListed && shown.length === 0 && blocks.kind === 'loading', blocksOutcome(blocks, shown, clipped.length > 0));
  return (
    <Box {...focusScope} sx={{ display: 'flex', flexDirection: 'column', gap: '20px' }}>
      <DaySwitcher day={day} offset={dayOffset} onOffset={onDayOffset} />
      {isToday && (snapshot.prefs.paused || snapshot.open) && <NowCard snapshot={snapshot} shown={shown} />}
      <ActiveCard total={total} blocks={blocks} shown={shown} day={day} hasSpans={clipped.length > 0} listed={blocksListed} />
      {empty ? (
        <Card sunken sx={{ textAlign: 'center' }}>
          <Box component="h2" sx={{ m: 0, fontSize: 'inherit', fontWeight: 700, mb: '6px' }}>
            {isToday ? 'Nothing tracked yet today' : 'Nothing tracked on this day'}
          </Box>
          <Muted sx={{ fontSize: 14 }}>
            {isToday
              ? 'Work as usual. Apps you use for more than a few seconds show up here.'
              : 'vemlo only counts time while you use the computer.'}
          </Muted>
        </Card>
      ) : (
        <Card>
          <Segmented
            name="Show"
            ids={listIds}
            value={listMode}
            onPick={onListMode}
            options={[
              { value: 'blocks', label: 'Blocks' },
              { value: 'apps', label: 'Apps' },
            ]}
          />
          <TabPanel ids={listIds} value={listMode} sx={{ mt: '14px' }}>
            {listMode === 'apps' ? <AppsList clipped={clipped} /> : <BlocksList blocks={shown} loading={blocks.kind === 'loading'} />}
          </TabPanel>
        </Card>
      )}
    </Box>
  );
}
