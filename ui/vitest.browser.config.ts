import { defineConfig } from 'vitest/config';

process.env.TZ = 'Europe/Berlin';

export default defineConfig({
  test: {
    include: ['test/browser/**/*.test.ts'],
    environment: 'node',
    // generous: on a busy machine one Chromium page takes seconds to open
    testTimeout: 120_000,
    hookTimeout: 60_000,
  },
});
