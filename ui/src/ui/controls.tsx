// The page's few building blocks: cards, buttons in three tones, switches and
// segmented controls, drawn in the soft-shadow look and, under forced colours,
// in the system's colours.
import { useId, type ReactNode } from 'react';
import Box, { type BoxProps } from '@mui/material/Box';
import ButtonBase from '@mui/material/ButtonBase';
import { tabAfterKey } from './tabKeys';
import { color, forcedColors, radius, shadow, slide, smallLabel, visuallyHidden } from './theme';

/** Marks a dot, which a chosen tab draws in its own colours. */
const DOT = 'data-dot';

/**
 * A card is no region of its own: readers reach it by its heading, and keep
 * the regions for what they would jump to.
 */
export function Card({ children, sunken, sx, ...rest }: BoxProps & { sunken?: boolean }) {
  return (
    <Box
      data-card
      {...rest}
      sx={{
        background: color.ground,
        borderRadius: radius.card,
        boxShadow: sunken ? shadow.sunken : shadow.raised,
        p: '20px',
        ...forcedColors({ border: '1px solid CanvasText' }),
        ...sx,
      }}
    >
      {children}
    </Box>
  );
}

/**
 * A card's title: a heading, drawn as a small label in capitals. The engine
 * hands capitals drawn by the style on to readers, and some spell them out
 * letter by letter: readers get the title as it is written instead.
 */
export function Label({ children }: { children: string }) {
  return (
    <Box component="h2" sx={{ ...smallLabel, m: 0, mb: '10px' }}>
      <Box component="span" aria-hidden sx={{ textTransform: 'uppercase' }}>
        {children}
      </Box>
      <Box component="span" sx={visuallyHidden}>
        {children}
      </Box>
    </Box>
  );
}

export type Tone = 'raised' | 'primary' | 'quiet';

const tones = {
  raised: {
    background: color.ground,
    color: color.text,
    boxShadow: shadow.raisedSmall,
    '&:hover': { color: color.accent },
    '&:active': { boxShadow: shadow.sunkenSmall },
  },
  primary: { background: color.accent, color: color.onAccent, '&:active': { filter: 'brightness(0.92)' } },
  quiet: { background: 'none', color: color.muted, '&:hover': { color: color.text } },
} as const;

export function Button({
  tone = 'raised',
  icon,
  children,
  onClick,
  disabled,
  label,
  full,
  autoFocus,
}: {
  tone?: Tone;
  icon?: ReactNode;
  children?: ReactNode;
  onClick?: () => void;
  disabled?: boolean;
  /** An accessible name other than the visible text. */
  label?: string;
  full?: boolean;
  /** Takes the focus when it appears: only for a control the user's own press brings up. */
  autoFocus?: boolean;
}) {
  return (
    <ButtonBase
      onClick={onClick}
      disabled={disabled}
      aria-label={label}
      autoFocus={autoFocus}
      disableRipple
      sx={{
        minHeight: 44,
        px: '16px',
        gap: '8px',
        borderRadius: radius.control,
        fontFamily: 'inherit',
        fontSize: 14,
        fontWeight: 700,
        width: full ? '100%' : undefined,
        ...tones[tone],
        '&.Mui-disabled': { opacity: 0.4 },
        '&.Mui-focusVisible': { outline: `2px solid ${color.accent}` },
        // without their fill and shadow, buttons would read as plain text
        ...forcedColors({
          border: '1px solid ButtonBorder',
          '&.Mui-disabled': { opacity: 1, color: 'GrayText', borderColor: 'GrayText' },
        }),
      }}
    >
      {icon}
      {children}
    </ButtonBase>
  );
}

/**
 * A labelled switch: the real checkbox stays for keyboard and screen readers,
 * visually hidden. `name` gives it a fixed accessible name where the visible
 * label changes with its state; the label then describes it.
 */
export function Switch({
  label,
  name,
  checked,
  onChange,
}: {
  label: string;
  name?: string;
  checked: boolean;
  onChange: (on: boolean) => void;
}) {
  const labelId = useId();
  return (
    <Box
      component="label"
      sx={{ display: 'flex', alignItems: 'center', gap: '12px', cursor: 'pointer', py: '6px', fontSize: 14, fontWeight: 600 }}
    >
      <Box
        component="input"
        type="checkbox"
        role="switch"
        aria-label={name}
        aria-describedby={name ? labelId : undefined}
        checked={checked}
        onChange={(e: React.ChangeEvent<HTMLInputElement>) => onChange(e.target.checked)}
        sx={{
          ...visuallyHidden,
          '&:focus-visible + span': { outline: `2px solid ${color.accent}`, outlineOffset: 2 },
          ...forcedColors({ '&:focus-visible + span': { outlineColor: 'CanvasText' } }),
        }}
      />
      <Box
        component="span"
        aria-hidden
        sx={{
          flex: 'none',
          position: 'relative',
          width: 40,
          height: 24,
          borderRadius: 12,
          background: checked ? color.accent : color.ground,
          boxShadow: checked ? 'none' : shadow.sunkenSmall,
          // the system would drop the track's fill and shadow and the knob's fill: on and off would look alike
          ...forcedColors({
            forcedColorAdjust: 'none',
            boxShadow: 'none',
            border: '2px solid',
            borderColor: checked ? 'Highlight' : 'ButtonText',
            background: checked ? 'Highlight' : 'Canvas',
          }),
        }}
      >
        <Box
          component="span"
          sx={{
            position: 'absolute',
            top: 4,
            left: 4,
            width: 16,
            height: 16,
            borderRadius: '50%',
            background: checked ? color.onAccent : color.muted,
            transform: checked ? 'translateX(16px)' : 'none',
            ...slide,
            ...forcedColors({ top: 2, left: 2, background: checked ? 'HighlightText' : 'ButtonText' }),
          }}
        />
      </Box>
      <span id={labelId}>{label}</span>
    </Box>
  );
}

export interface Segment<T extends string> {
  value: T;
  label: string;
  extra?: ReactNode;
}

/** The ids that tie a tab list's tabs to the panel that shows the chosen one. */
export interface TabIds {
  tab: (value: string) => string;
  panel: string;
}

export function useTabIds(): TabIds {
  const base = useId();
  return { tab: (value) => `${base}tab-${value}`, panel: `${base}panel` };
}

/**
 * Two or more options in a sunken track; the marker slides to the chosen one.
 * A tab list: one Tab stop at the chosen tab, the arrow keys, Home and End
 * choose another. `onPress` hears presses (clicks, Enter, Space) alone.
 */
export function Segmented<T extends string>({
  name,
  ids,
  options,
  value,
  onPick,
  onPress,
}: {
  name: string;
  ids: TabIds;
  options: Segment<T>[];
  value: T;
  onPick: (value: T) => void;
  onPress?: (value: T) => void;
}) {
  const index = Math.max(
    0,
    options.findIndex((o) => o.value === value),
  );
  const onKeyDown = (e: React.KeyboardEvent) => {
    const next = tabAfterKey(e.key, index, options.length);
    if (next === undefined) return;
    e.preventDefault();
    onPick(options[next].value);
    document.getElementById(ids.tab(options[next].value))?.focus();
  };
  return (
    <Box
      role="tablist"
      aria-label={name}
      onKeyDown={onKeyDown}
      sx={{
        position: 'relative',
        display: 'grid',
        gridTemplateColumns: `repeat(${options.length}, 1fr)`,
        p: '4px',
        borderRadius: radius.control,
        boxShadow: shadow.sunken,
        ...forcedColors({ border: '1px solid CanvasText' }),
      }}
    >
      <Box
        aria-hidden
        sx={{
          position: 'absolute',
          top: 4,
          bottom: 4,
          left: 4,
          width: `calc((100% - 8px) / ${options.length})`,
          borderRadius: '11px',
          background: color.ground,
          boxShadow: shadow.raisedSmall,
          transform: `translateX(${index * 100}%)`,
          ...slide,
          // the system drops the marker's fill and shadow: the chosen tab would not show
          ...forcedColors({ forcedColorAdjust: 'none', background: 'Highlight', boxShadow: 'none' }),
        }}
      />
      {options.map((o) => {
        const chosen = o.value === value;
        return (
          <ButtonBase
            key={o.value}
            id={ids.tab(o.value)}
            role="tab"
            aria-selected={chosen}
            aria-controls={chosen ? ids.panel : undefined}
            tabIndex={chosen ? 0 : -1}
            onClick={() => {
              onPress?.(o.value);
              onPick(o.value);
            }}
            disableRipple
            sx={{
              position: 'relative',
              minHeight: 40,
              gap: '6px',
              borderRadius: '11px',
              fontFamily: 'inherit',
              fontSize: 14,
              fontWeight: 700,
              color: chosen ? color.text : color.muted,
              '&.Mui-focusVisible': { outline: `2px solid ${color.accent}` },
              ...forcedColors(
                chosen
                  ? {
                      forcedColorAdjust: 'none',
                      color: 'HighlightText',
                      [`& [${DOT}]`]: { background: 'HighlightText' },
                      '&.Mui-focusVisible': { outlineColor: 'CanvasText', outlineOffset: 2 },
                    }
                  : { color: 'ButtonText' },
              ),
            }}
          >
            {o.label}
            {o.extra}
          </ButtonBase>
        );
      })}
    </Box>
  );
}

/** The panel a tab list shows its chosen tab in. */
export function TabPanel({ ids, value, children, sx }: { ids: TabIds; value: string; children: ReactNode; sx?: BoxProps['sx'] }) {
  return (
    <Box role="tabpanel" id={ids.panel} aria-labelledby={ids.tab(value)} sx={sx}>
      {children}
    </Box>
  );
}

/** A coloured dot; with a `label` it is an image that says what it means. */
export function Dot({ size, fill, label, ...rest }: { size: number; fill: string; label?: string } & BoxProps) {
  return (
    <Box
      component="span"
      role={label ? 'img' : undefined}
      aria-label={label}
      {...{ [DOT]: '' }}
      {...rest}
      sx={{
        display: 'inline-block',
        flex: 'none',
        width: size,
        height: size,
        borderRadius: '50%',
        background: fill,
        // the system would drop the fill; a chosen tab draws it in its own text colour
        ...forcedColors({ forcedColorAdjust: 'none', background: 'CanvasText' }),
      }}
    />
  );
}

export function Muted({ children, size = 13, sx }: { children: ReactNode; size?: number; sx?: BoxProps['sx'] }) {
  return <Box sx={{ color: color.muted, fontSize: size, ...sx }}>{children}</Box>;
}

export function Danger({ children }: { children: ReactNode }) {
  return <Box sx={{ color: color.danger, fontSize: 13, mt: '8px' }}>{children}</Box>;
}
