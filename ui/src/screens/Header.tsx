// The header: the product mark and the tracking status pill, whose changes are
// announced. It is also the window's drag region.
import Box from '@mui/material/Box';
import type { Snapshot } from '../types';
import { useAnnounced } from '../ui/announce';
import { Dot } from '../ui/controls';
import { Mark } from '../ui/icons';
import { color, forcedColors, shadow } from '../ui/theme';

export function status(s: Snapshot): { text: string; fill: string } {
  if (s.prefs.paused) return { text: 'Paused', fill: color.muted };
  if (s.idle) return { text: 'Away', fill: color.muted };
  return { text: 'Tracking', fill: color.live };
}

export function Header({ snapshot, onMouseDown }: { snapshot: Snapshot; onMouseDown: (e: React.MouseEvent) => void }) {
  const pill = status(snapshot);
  useAnnounced(pill.text);
  return (
    <Box
      component="header"
      data-drag-region
      onMouseDown={onMouseDown}
      sx={{ display: 'flex', alignItems: 'center', gap: '8px', px: '20px', py: '16px', userSelect: 'none' }}
    >
      {/* the system would keep the mark's own blue in forced colours: it takes the text colour there */}
      <Box
        component="span"
        data-testid="mark"
        sx={{ display: 'flex', color: color.accent, ...forcedColors({ color: 'CanvasText' }) }}
      >
        <Mark size={22} />
      </Box>
      <Box component="h1" sx={{ m: 0, fontWeight: 800, fontSize: 17 }}>
        vemlo
      </Box>
      <Box sx={{ flex: 1 }} />
      <Box
        data-testid="status-pill"
        sx={{
          display: 'flex',
          alignItems: 'center',
          gap: '6px',
          px: '12px',
          py: '5px',
          borderRadius: '999px',
          fontSize: 13,
          fontWeight: 700,
          color: pill.fill,
          boxShadow: shadow.sunkenSmall,
        }}
      >
        <Dot size={7} fill={pill.fill} />
        {pill.text}
      </Box>
    </Box>
  );
}
