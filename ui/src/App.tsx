// The page's root: it owns every piece of state, talks to the native side
// through the bridge, and passes the snapshot down to the screens.
import { memo, useCallback, useEffect, useMemo, useRef, useState } from 'react';
import Box from '@mui/material/Box';
import { errorText, fetchBlocks, fetchDay, fetchState, onChanged, startDragging } from './bridge';
import { clipToDay, shownBlocks } from './activity/figures';
import { shownDay, type ShownDay } from './format';
import { liveAsOf, localBlocks } from './grouping/blocks';
import { readListMode, storeListMode, type ListMode } from './listMode';
import type { Block, BlocksState, ClippedSpan, Snapshot, Span } from './types';
import { keepView, startView, type Tab } from './view';
import { Activity } from './screens/Activity';
import { Banner, bannerNews } from './screens/Banner';
import { Header } from './screens/Header';
import { Settings, type Refresh } from './screens/Settings';
import { AnnounceContext, LiveRegion, useAnnounced } from './ui/announce';
import { withMessage, type Message } from './ui/announcements';
import { Dot, Segmented, TabPanel, useTabIds } from './ui/controls';
import { focusScope, keepFocus } from './ui/focusKeeper';
import { color } from './ui/theme';

export const REFRESH_MS = 30_000;
const BLOCKS_REPEAT_MS = 60_000;
const REVEAL_WINDOW_MS = 6_000;
const REVEAL_CLICKS = 5;

interface BlocksRequest {
  day: string;
  connected: boolean;
  at: number;
}

/** The page shows times to the minute. */
const MINUTE_MS = 60_000;

/**
 * What of the clock the frame shows: the minute (the date and the durations
 * follow it) and which blocks are running now.
 */
function clockFace(now: number, shown: readonly Block[]): string {
  const live = shown.filter((b) => b.live).map((b) => b.key);
  return `${Math.floor(now / MINUTE_MS)} ${live.join(' ')}`;
}

const NO_BLOCKS: Block[] = [];

/**
 * An answer equal to the one held keeps the held object, so that a quiet
 * refresh draws nothing again (answers are plain JSON).
 */
export function keepIfSame<T>(held: T, next: T): T {
  return held === next || JSON.stringify(held) === JSON.stringify(next) ? held : next;
}

export function needsAttention(s: Snapshot): boolean {
  return !s.canReadTitles || !!s.observerError || !!s.sync.lastError;
}

export function App() {
  const [snapshot, setSnapshot] = useState<Snapshot | null>(null);
  // Counts the answers of `state`, equal ones included: each is a new snapshot for the day's spans and blocks.
  const [arrivals, setArrivals] = useState(0);
  // Where the user was, when the shell built this page again after a rest.
  const [opened] = useState(startView);
  const [tab, setTab] = useState<Tab>(opened.tab);
  const [betaRevealed, setBetaRevealed] = useState(opened.betaRevealed);
  const clickSeries = useRef<{ first: number; count: number } | null>(null);
  const [dayOffset, setDayOffset] = useState(opened.dayOffset);
  const [listMode, setListMode] = useState<ListMode>(readListMode);
  const [daySpans, setDaySpans] = useState<Span[]>([]);
  const [blocks, setBlocks] = useState<BlocksState>({ kind: 'loading' });
  const lastBlocksRequest = useRef<BlocksRequest | null>(null);
  const [messages, setMessages] = useState<Message[]>([]);
  const announce = useCallback((text: string) => setMessages((held) => withMessage(held, text)), []);
  const alive = useRef(true);

  // "Today" is taken afresh on every redraw, so after midnight the screen moves on with the date.
  const now = Date.now();
  const day = shownDay(now, dayOffset);
  const shownKey = useRef(day.key);
  shownKey.current = day.key;
  const connected = snapshot?.connection != null;
  const onActivity = snapshot !== null && tab === 'today';

  const clipped = useMemo(() => clipToDay(daySpans, day), [daySpans, day.start, day.end]);
  // Grouping the day takes the time; it waits for new spans. Whether a block
  // still runs follows the clock, so that is looked at on every draw.
  const grouped = useMemo(() => (blocks.kind === 'error' ? localBlocks(clipped, now) : NO_BLOCKS), [blocks.kind, clipped]);
  const shown = shownBlocks(blocks, liveAsOf(grouped, now));

  useEffect(() => keepView({ tab, dayOffset, betaRevealed }), [tab, dayOffset, betaRevealed]);

  const refresh: Refresh = useCallback(
    () =>
      fetchState().then(
        (s) => {
          if (!alive.current) return undefined;
          setSnapshot((held) => keepIfSame(held, s));
          setArrivals((n) => n + 1);
          return s;
        },
        () => undefined, // the last snapshot stays; the next event or tick tries again
      ),
    [],
  );

  useEffect(() => {
    alive.current = true;
    let unlisten: (() => void) | undefined;
    refresh();
    const timer = setInterval(refresh, REFRESH_MS);
    onChanged(refresh).then(
      (u) => (alive.current ? (unlisten = u) : u()),
      () => {},
    );
    return () => {
      alive.current = false;
      clearInterval(timer);
      unlisten?.();
    };
  }, [refresh]);

  useEffect(() => keepFocus(document.body), []);

  useEffect(() => {
    if (!onActivity) return;
    const key = day.key;
    fetchDay(key).then(
      (spans) => shownKey.current === key && setDaySpans((held) => keepIfSame(held, Array.isArray(spans) ? spans : [])),
      () => {}, // the previous spans stay
    );
  }, [onActivity, day.key, arrivals]);

  useEffect(() => {
    if (!onActivity) return;
    const key = day.key;
    const at = Date.now();
    const last = lastBlocksRequest.current;
    if (last && last.day === key && last.connected === connected && at - last.at < BLOCKS_REPEAT_MS) return;
    if (!last || last.day !== key || last.connected !== connected) setBlocks({ kind: 'loading' });
    lastBlocksRequest.current = { day: key, connected, at };
    fetchBlocks(key).then(
      (answer) => shownKey.current === key && setBlocks((held) => keepIfSame(held, { kind: 'ok', answer })),
      (e) => shownKey.current === key && setBlocks((held) => keepIfSame(held, { kind: 'error', text: errorText(e) })),
    );
  }, [onActivity, day.key, arrivals, connected]);

  if (!snapshot) return null;

  const pickTab = (next: Tab) => setTab(next);
  // Presses on the Settings tab count for the beta reveal; choosing it with the arrow keys does not.
  const pressTab = (next: Tab) => {
    if (next === 'settings') {
      const t = Date.now();
      const series = clickSeries.current;
      if (!series || t - series.first > REVEAL_WINDOW_MS) clickSeries.current = { first: t, count: 1 };
      else series.count += 1;
      if (clickSeries.current!.count >= REVEAL_CLICKS) {
        clickSeries.current = null;
        setBetaRevealed(true);
      }
    }
  };

  const pickListMode = (mode: ListMode) => {
    setListMode(mode);
    storeListMode(mode);
  };

  const drag = (e: React.MouseEvent) => {
    if (e.button === 0) startDragging();
  };

  return (
    <AnnounceContext.Provider value={announce}>
      <Frame
        snapshot={snapshot}
        now={now}
        day={day}
        tab={tab}
        onTab={pickTab}
        onTabPress={pressTab}
        betaRevealed={betaRevealed}
        dayOffset={dayOffset}
        onDayOffset={setDayOffset}
        listMode={listMode}
        onListMode={pickListMode}
        clipped={clipped}
        blocks={blocks}
        shown={shown}
        onDrag={drag}
        refresh={refresh}
      />
      <LiveRegion messages={messages} />
    </AnnounceContext.Provider>
  );
}

interface FrameProps {
  snapshot: Snapshot;
  now: number;
  day: ShownDay;
  tab: Tab;
  onTab: (tab: Tab) => void;
  onTabPress: (tab: Tab) => void;
  betaRevealed: boolean;
  dayOffset: number;
  onDayOffset: (offset: number) => void;
  listMode: ListMode;
  onListMode: (mode: ListMode) => void;
  clipped: ClippedSpan[];
  blocks: BlocksState;
  shown: Block[];
  onDrag: (e: React.MouseEvent) => void;
  refresh: Refresh;
}

/**
 * The frame is drawn again when something it shows changed, or the clock
 * moved it on: the minute turned, or a block started or stopped running. A
 * refresh that brings the same answers leaves it as it is. The shown blocks
 * follow from the answers but for their live flags, so those stand for them.
 * The handlers only set state, so the ones it was drawn with stay good.
 */
function sameFrame(a: FrameProps, b: FrameProps): boolean {
  return (
    a.snapshot === b.snapshot &&
    clockFace(a.now, a.shown) === clockFace(b.now, b.shown) &&
    a.day.key === b.day.key &&
    a.tab === b.tab &&
    a.betaRevealed === b.betaRevealed &&
    a.dayOffset === b.dayOffset &&
    a.listMode === b.listMode &&
    a.clipped === b.clipped &&
    a.blocks === b.blocks
  );
}

const Frame = memo(function Frame(props: FrameProps) {
  const { snapshot, day, tab, betaRevealed, dayOffset, listMode, clipped, blocks, shown } = props;
  const { onTab: pickTab, onTabPress: pressTab, onDayOffset: setDayOffset, onListMode: pickListMode, onDrag: drag, refresh } = props;
  const viewIds = useTabIds();
  useAnnounced(bannerNews(snapshot));
  return (
    <Box sx={{ minHeight: '100vh', display: 'flex', flexDirection: 'column', color: color.text }}>
      <Box data-drag-region onMouseDown={drag} sx={{ height: 0 }} />
      <Header snapshot={snapshot} onMouseDown={drag} />
      <Box sx={{ px: '20px', pb: '16px' }}>
        <Segmented
          name="View"
          ids={viewIds}
          value={tab}
          onPick={pickTab}
          onPress={pressTab}
          options={[
            { value: 'today', label: 'Activity' },
            {
              value: 'settings',
              label: 'Settings',
              extra: needsAttention(snapshot) ? (
                <Dot size={6} fill={color.unlogged} label="needs attention" data-testid="attention-dot" />
              ) : undefined,
            },
          ]}
        />
      </Box>
      <Box component="main" {...focusScope} sx={{ px: '20px', pb: '24px', flex: 1 }}>
        {snapshot.connection === null && <Banner snapshot={snapshot} />}
        <TabPanel ids={viewIds} value={tab}>
          {tab === 'today' ? (
            <Activity
              snapshot={snapshot}
              day={day}
              dayOffset={dayOffset}
              onDayOffset={setDayOffset}
              listMode={listMode}
              onListMode={pickListMode}
              clipped={clipped}
              blocks={blocks}
              shown={shown}
            />
          ) : (
            <Settings snapshot={snapshot} showBeta={betaRevealed || snapshot.prefs.beta} refresh={refresh} />
          )}
        </TabPanel>
      </Box>
    </Box>
  );
}, sameFrame);
