import { readFileSync, statSync } from 'node:fs';
import { resolve } from 'node:path';
import { defineConfig, type Plugin } from 'vite';
import react from '@vitejs/plugin-react';

const here = import.meta.dirname;

// The shell embeds exactly two files, dist/index.html and dist/renderer.js, and
// serves the script under a hash source. So the page is built as a library: one
// classic (IIFE) script with everything in it, and the HTML document is copied
// as written, with no inline script or style that would need a hash or a nonce.
function pageDocument(): Plugin {
  return {
    name: 'vemlo-page-document',
    generateBundle() {
      this.emitFile({
        type: 'asset',
        fileName: 'index.html',
        source: readFileSync(resolve(here, 'page/index.html'), 'utf8'),
      });
    },
    closeBundle() {
      const bytes = statSync(resolve(here, 'dist/renderer.js')).size;
      console.log(`renderer.js: ${bytes} bytes (${(bytes / 1024).toFixed(1)} KiB) minified`);
    },
  };
}

export default defineConfig({
  plugins: [react(), pageDocument()],
  define: { 'process.env.NODE_ENV': JSON.stringify('production') },
  publicDir: false,
  build: {
    outDir: 'dist',
    emptyOutDir: true,
    target: 'es2020',
    minify: true,
    sourcemap: false,
    reportCompressedSize: false,
    lib: {
      entry: resolve(here, 'src/main.tsx'),
      formats: ['iife'],
      name: 'vemloPage',
      fileName: () => 'renderer.js',
    },
  },
});
