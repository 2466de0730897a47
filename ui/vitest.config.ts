import { defineConfig } from 'vitest/config';

// Day stepping is checked across daylight-saving changes, so the tests run in a
// zone that has them (23-hour day 2026-03-29, 25-hour day 2026-10-25).
process.env.TZ = 'Europe/Berlin';

export default defineConfig({
  test: {
    include: ['test/unit/**/*.test.ts'],
    environment: 'node',
  },
});
