// The line icons the page uses, in one place. Each is decoration beside a text
// or inside a named button, so readers are never shown it.
import type { ComponentType } from 'react';
import {
  IconAlertTriangle,
  IconChevronLeft,
  IconChevronRight,
  IconClockHour4,
  IconExternalLink,
  IconPlayerPause,
  IconPlayerPlay,
  type IconProps,
} from '@tabler/icons-react';

function decorative(Icon: ComponentType<IconProps>) {
  return (props: IconProps) => <Icon aria-hidden focusable={false} {...props} />;
}

export const Warning = decorative(IconAlertTriangle);
export const ChevronLeft = decorative(IconChevronLeft);
export const ChevronRight = decorative(IconChevronRight);
export const ExternalLink = decorative(IconExternalLink);
export const Pause = decorative(IconPlayerPause);
export const Play = decorative(IconPlayerPlay);
export const Mark = decorative(IconClockHour4);
