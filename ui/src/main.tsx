import { createRoot } from 'react-dom/client';
import Button from '@mui/material/Button';
import { IconPlayerPause } from '@tabler/icons-react';
createRoot(document.getElementById('root')!).render(<Button startIcon={<IconPlayerPause />}>Hi</Button>);
