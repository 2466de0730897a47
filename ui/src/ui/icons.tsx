// The line icons the page uses, in one place.
export {
  IconAlertTriangle as Warning,
  IconChevronLeft as ChevronLeft,
  IconChevronRight as ChevronRight,
  IconExternalLink as ExternalLink,
  IconPlayerPause as Pause,
  IconPlayerPlay as Play,
  IconClockHour4 as Mark,
} from '@tabler/icons-react';
