/// <reference types="vitest/config" />
import tailwindcss from '@tailwindcss/vite';
import { defineConfig } from 'vite';

// The host embeds dist/ and serves it under its own scheme, so every
// address in the build is relative.
export default defineConfig({
  base: './',
  plugins: [tailwindcss()],
  build: {
    outDir: 'dist',
    emptyOutDir: true,
    target: 'es2022',
    // The colour tokens use light-dark(), which follows the meta "color-scheme";
    // lowering it for older engines would tie it to a CSS property instead.
    cssTarget: ['chrome123', 'safari17.5', 'firefox120'],
    // The page may load nothing but its own files; keep the core inside them.
    assetsInlineLimit: 0,
    reportCompressedSize: false,
  },
  worker: { format: 'es' },
  server: { port: 1420, strictPort: true },
  test: {
    include: ['**/*.test.{ts,tsx}'],
    exclude: ['node_modules/**', 'dist/**', 'tests/browser/**'],
    setupFiles: ['./tests/preloadCore.ts'],
    // The suites run beside native builds on shared machines; a slow
    // machine must not turn a passing test into a time-out.
    testTimeout: 30_000,
  },
});
