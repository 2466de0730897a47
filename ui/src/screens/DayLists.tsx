// The day as a list of blocks or as a list of apps.
import Box from '@mui/material/Box';
import { FOLDED_ROW_NAME, appsList, blockStatusText, type CategoryColor } from '../activity/figures';
import { duration, minutesText, timeRange } from '../format';
import type { Block, ClippedSpan } from '../types';
import { Muted } from '../ui/controls';
import { color, figures, forcedColors, projectColors, shadow } from '../ui/theme';
import { ProjectLine } from './ProjectLine';

export const LOADING_BLOCKS = 'Loading blocks…';
export const NO_BLOCKS = 'No blocks on this day.';

const ellipsis = { overflow: 'hidden', textOverflow: 'ellipsis', whiteSpace: 'nowrap', minWidth: 0 } as const;

export function BlocksList({ blocks, loading }: { blocks: Block[]; loading: boolean }) {
  if (blocks.length === 0) return <Muted>{loading ? LOADING_BLOCKS : NO_BLOCKS}</Muted>;
  return (
    <Box component="ul" aria-label="Blocks" sx={{ listStyle: 'none', m: 0, p: 0 }}>
      {[...blocks].reverse().map((b, i) => {
        const status = blockStatusText(b.status);
        return (
          <Box
            component="li"
            key={b.key}
            data-testid="block-row"
            sx={{ py: '12px', borderTop: i > 0 ? `1px solid ${color.line}` : 'none' }}
          >
            <Box sx={{ display: 'flex', justifyContent: 'space-between', fontSize: 12 }}>
              <Box sx={{ ...figures, color: color.muted }}>
                {timeRange(Date.parse(b.startedAt), Date.parse(b.endedAt), b.live)}
              </Box>
              {status && (
                <Box component="b" sx={{ color: b.status === 'review' ? color.unlogged : color.muted }}>
                  {status}
                </Box>
              )}
            </Box>
            <Box sx={{ display: 'flex', justifyContent: 'space-between', gap: '12px', mt: '4px' }}>
              <Box component="b" sx={ellipsis}>
                {b.title}
              </Box>
              <Box sx={{ ...figures, flex: 'none' }}>{minutesText(b.minutes)}</Box>
            </Box>
            {b.apps && b.apps.length > 0 && <Muted size={12}>{b.apps.map((a) => a.name).join(', ')}</Muted>}
            <ProjectLine block={b} />
          </Box>
        );
      })}
    </Box>
  );
}

function AppRowView({ name, label, fill, time, scale }: { name: string; label: string; fill: CategoryColor; time: number; scale: number }) {
  return (
    <Box component="li" data-testid="app-row" sx={{ py: '8px' }}>
      <Box sx={{ display: 'flex', alignItems: 'baseline', gap: '10px' }}>
        <Box component="b" sx={{ ...ellipsis, flex: 1 }}>
          {name}
        </Box>
        <Muted size={12}>{label}</Muted>
        <Box sx={{ ...figures, fontSize: 14, fontWeight: 700 }}>{duration(time)}</Box>
      </Box>
      <Box
        sx={{ height: 6, mt: '6px', borderRadius: 3, boxShadow: shadow.sunkenSmall, overflow: 'hidden', ...forcedColors({ border: '1px solid GrayText' }) }}
      >
        <Box
          sx={{
            height: '100%',
            width: `${(time / scale) * 100}%`,
            borderRadius: 3,
            background: projectColors[fill],
            ...forcedColors({ forcedColorAdjust: 'none', background: 'CanvasText' }),
          }}
        />
      </Box>
    </Box>
  );
}

export function AppsList({ clipped }: { clipped: ClippedSpan[] }) {
  const { rows, folded, scale } = appsList(clipped);
  return (
    <Box component="ul" aria-label="Apps" sx={{ listStyle: 'none', m: 0, p: 0 }}>
      {rows.map((r) => (
        <AppRowView key={r.bundleId} name={r.name} label={r.label} fill={r.color} time={r.time} scale={scale} />
      ))}
      {folded > 0 && <AppRowView name={FOLDED_ROW_NAME} label="" fill="grey" time={folded} scale={scale} />}
    </Box>
  );
}
