// The project of a block: its colour and name, or why it has none.
import Box from '@mui/material/Box';
import type { Block } from '../types';
import { Muted } from '../ui/controls';
import { forcedColors, projectColor } from '../ui/theme';

export function ProjectLine({ block }: { block: Block }) {
  return (
    <Box data-testid="project-line" sx={{ mt: '6px', fontSize: 13 }}>
      {block.status === 'not_work' ? (
        <Muted>Not work</Muted>
      ) : block.project ? (
        <Box sx={{ display: 'flex', alignItems: 'center', gap: '8px' }}>
          <Box
            data-testid="project-square"
            sx={{
              width: 10,
              height: 10,
              borderRadius: '3px',
              background: projectColor(block.project.color),
              flex: 'none',
              // the system would drop the fill and leave a gap before the name
              ...forcedColors({ forcedColorAdjust: 'none', background: 'CanvasText' }),
            }}
          />
          <Box component="b">{block.project.name}</Box>
        </Box>
      ) : (
        <Muted>No project yet</Muted>
      )}
      {block.reason && <Muted size={12}>{block.reason}</Muted>}
    </Box>
  );
}
