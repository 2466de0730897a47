// What is being tracked right now, with the button that pauses or resumes.
import Box from '@mui/material/Box';
import { act } from '../bridge';
import { spanDetail } from '../activity/figures';
import { minutesText } from '../format';
import type { Block, Snapshot } from '../types';
import { Button, Card, Dot, Label } from '../ui/controls';
import { Pause, Play } from '../ui/icons';
import { color } from '../ui/theme';
import { ProjectLine } from './ProjectLine';

export function NowCard({ snapshot: s, shown }: { snapshot: Snapshot; shown: Block[] }) {
  const paused = s.prefs.paused;
  const live = shown.find((b) => b.live === true);
  const open = s.open;
  const detail = open ? spanDetail(open) : undefined;
  return (
    <Card sx={{ display: 'flex', alignItems: 'center', gap: '12px' }}>
      <Box sx={{ flex: 1, minWidth: 0 }}>
        <Label>Now</Label>
        {paused || !open ? (
          <Box sx={{ fontWeight: 700 }}>Tracking is paused</Box>
        ) : (
          <>
            <Box data-testid="now-title" sx={{ fontWeight: 700, overflow: 'hidden', textOverflow: 'ellipsis', whiteSpace: 'nowrap' }}>
              {live?.title || open.app}
            </Box>
            <Box
              data-testid="now-line"
              sx={{ display: 'flex', alignItems: 'center', gap: '6px', fontSize: 13, color: color.muted, mt: '2px', minWidth: 0 }}
            >
              <Dot size={7} fill={s.idle ? color.muted : color.live} />
              <Box sx={{ overflow: 'hidden', textOverflow: 'ellipsis', whiteSpace: 'nowrap' }}>
                {open.app}
                {detail ? ` · ${detail}` : ''}
                {live ? ` · ${minutesText(live.minutes)}` : ''}
              </Box>
            </Box>
            {live && <ProjectLine block={live} />}
          </>
        )}
      </Box>
      <Button
        tone="quiet"
        label={paused ? 'Resume tracking' : 'Pause tracking'}
        icon={paused ? <Play size={18} /> : <Pause size={18} />}
        onClick={() => act({ type: 'set-paused', paused: !paused })}
      >
        {paused ? 'Resume' : 'Pause'}
      </Button>
    </Card>
  );
}
