// The page's dark, soft-shadow look: colours, shadows, radii and fonts in one place.
import { createTheme } from '@mui/material/styles';

export const color = {
  ground: '#22262E',
  light: '#2C313B',
  dark: '#16191E',
  line: '#323844',
  text: '#E7EAF0',
  muted: '#9AA4B2',
  accent: '#86A2FF',
  onAccent: '#0F1630',
  unlogged: '#F2A35A',
  live: '#56D3A5',
  danger: '#F27A7A',
} as const;

/** The only colours a project takes; any other name is drawn as grey. */
export const projectColors = {
  blue: '#5B7CFA',
  teal: '#1FA79A',
  violet: '#9A6BE0',
  rose: '#D9668C',
  amber: '#C9A13B',
  grey: '#7D8696',
} as const;

export type ProjectColor = keyof typeof projectColors;

export function projectColor(name: string | undefined | null): string {
  return name && Object.hasOwn(projectColors, name) ? projectColors[name as ProjectColor] : projectColors.grey;
}

export const shadow = {
  raised: `10px 10px 22px ${color.dark}, -10px -10px 22px ${color.light}`,
  raisedSmall: `4px 4px 10px ${color.dark}, -4px -4px 10px ${color.light}`,
  sunken: `inset 4px 4px 10px ${color.dark}, inset -4px -4px 10px ${color.light}`,
  sunkenSmall: `inset 2px 2px 5px ${color.dark}, inset -2px -2px 5px ${color.light}`,
  overlay: `0 24px 64px rgba(0, 0, 0, 0.55), 0 0 0 1px ${color.light}`,
} as const;

export const radius = { card: '24px', control: '14px', well: '16px' } as const;

export const font = {
  body: "'Plus Jakarta Sans', system-ui, sans-serif",
  figures: "'JetBrains Mono', ui-monospace, monospace",
} as const;

/** Numbers in the mono face with tabular figures. */
export const figures = { fontFamily: font.figures, fontVariantNumeric: 'tabular-nums' } as const;

/** Small labels: drawn in capitals (`Label` does that, so that readers get the words as written). */
export const smallLabel = {
  fontSize: 12,
  fontWeight: 700,
  letterSpacing: '0.08em',
  color: color.muted,
} as const;

/**
 * Styles for forced colours (Windows High Contrast): the system then paints
 * every colour itself and drops shadows, so what the look draws with a fill or
 * a shadow alone is drawn again here in the system's colours.
 */
export const forcedColors = (styles: Record<string, unknown>) => ({ '@media (forced-colors: active)': styles });

/** Out of sight, still read by screen readers and reached by the keyboard. */
export const visuallyHidden = {
  position: 'absolute',
  width: '1px',
  height: '1px',
  overflow: 'hidden',
  clip: 'rect(0 0 0 0)',
  whiteSpace: 'nowrap',
  m: '-1px',
  p: 0,
  border: 0,
} as const;

export const slide = {
  transition: 'transform 250ms cubic-bezier(0.2, 0.8, 0.2, 1)',
  '@media (prefers-reduced-motion: reduce)': { transition: 'none' },
} as const;

export const theme = createTheme({
  palette: {
    mode: 'dark',
    background: { default: color.ground, paper: color.ground },
    text: { primary: color.text, secondary: color.muted },
    primary: { main: color.accent, contrastText: color.onAccent },
    error: { main: color.danger },
    divider: color.line,
  },
  typography: { fontFamily: font.body, button: { textTransform: 'none' } },
  shape: { borderRadius: 14 },
  components: {
    MuiCssBaseline: {
      styleOverrides: {
        'html, body': { background: color.ground, margin: 0 },
        '*:focus-visible': { outline: `2px solid ${color.accent}`, outlineOffset: 2 },
        '::-webkit-scrollbar': { width: 10, height: 10 },
        '::-webkit-scrollbar-thumb': { background: `${color.muted}47`, borderRadius: 5 },
        '::-webkit-scrollbar-thumb:hover': { background: `${color.muted}73` },
        '::-webkit-scrollbar-track': { background: 'transparent' },
      },
    },
    MuiTooltip: {
      styleOverrides: {
        tooltip: { background: color.ground, color: color.text, boxShadow: shadow.overlay, fontSize: 12, borderRadius: 10 },
      },
    },
  },
});
