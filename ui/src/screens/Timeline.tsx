// The day's blocks on an hour axis. Screen readers get the blocks in words:
// from the list below when it lists them, else from the timeline's summary.
import Box from '@mui/material/Box';
import Tooltip from '@mui/material/Tooltip';
import { blockTip, position, timelineAxis, timelineSummary } from '../activity/timeline';
import { clock } from '../format';
import type { Block } from '../types';
import { color, figures, forcedColors, projectColor, shadow } from '../ui/theme';

function blockLook(b: Block) {
  const fill = projectColor(b.project?.color);
  // the system would drop the fill: the logged blocks would be gone
  if (b.status === 'logged') return { background: fill, ...forcedColors({ forcedColorAdjust: 'none', background: 'CanvasText' }) };
  if (b.status === 'not_work') return { border: `1.5px dotted ${color.muted}` };
  return { border: `1.5px dashed ${fill}` };
}

const pct = (f: number) => `${f * 100}%`;

/** `listed`: the list beside it names the same blocks, so readers skip the timeline. */
export function Timeline({ blocks, dayStart, listed }: { blocks: Block[]; dayStart: number; listed: boolean }) {
  const axis = timelineAxis(blocks, dayStart);
  const labelled = axis.marks.filter((m) => m.labelled);
  const reading = listed ? { 'aria-hidden': true } : { role: 'img', 'aria-label': timelineSummary(blocks) };
  return (
    <Box data-testid="timeline" {...reading} sx={{ mt: '16px' }}>
      <Box
        sx={{
          position: 'relative',
          height: 22,
          borderRadius: '6px',
          boxShadow: shadow.sunkenSmall,
          ...forcedColors({ border: '1px solid GrayText' }),
        }}
      >
        {blocks.map((b) => {
          const start = Date.parse(b.startedAt);
          const end = Date.parse(b.endedAt);
          return (
            // describeChild: a tooltip for the mouse, not a name for a plain box
            <Tooltip key={b.key} title={blockTip(b)} describeChild disableInteractive>
              <Box
                data-testid="timeline-block"
                sx={{
                  position: 'absolute',
                  top: 3,
                  bottom: 3,
                  left: pct(position(axis, start)),
                  width: `max(3px, ${pct((end - start) / axis.length)})`,
                  borderRadius: '3px',
                  boxSizing: 'border-box',
                  ...blockLook(b),
                }}
              />
            </Tooltip>
          );
        })}
      </Box>
      <Box sx={{ position: 'relative', height: 16, mt: '2px' }}>
        {axis.marks.map((m) => (
          <Box
            key={`tick${m.at}`}
            data-testid="axis-mark"
            sx={{
              position: 'absolute',
              top: 0,
              left: pct(position(axis, m.at)),
              width: '1px',
              height: 3,
              background: color.line,
              ...forcedColors({ forcedColorAdjust: 'none', background: 'GrayText' }),
            }}
          />
        ))}
        {labelled.map((m, i) => {
          const shift = i === 0 ? '0' : i === labelled.length - 1 ? '-100%' : '-50%';
          return (
            <Box
              key={m.at}
              data-testid="axis-label"
              sx={{
                ...figures,
                position: 'absolute',
                top: 3,
                lineHeight: '13px',
                left: pct(position(axis, m.at)),
                transform: `translateX(${shift})`,
                fontSize: 11,
                color: color.muted,
                whiteSpace: 'nowrap',
              }}
            >
              {clock(m.at)}
            </Box>
          );
        })}
      </Box>
    </Box>
  );
}
