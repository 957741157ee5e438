// Builds the page into web/dist/: index.html, style.css and quorvel.js, one
// classic script holding CodeMirror, the core (the WebAssembly inside) and
// the worker's code, which the page starts from a Blob. Nothing is fetched,
// so the page works opened from a folder as from any static server.
// Usage: node web/build.mjs [WASM_BUILD] (default build-wasm).
import * as esbuild from 'esbuild';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const root = path.dirname(here);
const wasmBuild = path.resolve(root, process.argv[2] || 'build-wasm');
const dist = path.join(here, 'dist');
const core = path.join(wasmBuild, 'quorvel-web.js');
if (!fs.existsSync(core)) {
  console.error(`web/build.mjs: ${core} not found (scripts/build-wasm makes it)`);
  process.exit(1);
}

// The core's loader asks for Node's modules only when it runs under Node.
const common = {
  bundle: true, format: 'iife', platform: 'browser', target: 'es2020', minify: true,
  external: ['fs', 'path', 'crypto', 'worker_threads', 'url'], write: false, logLevel: 'error',
  plugins: [{
    name: 'quorvel',
    setup(build) {
      build.onResolve({ filter: /^quorvel-core$/ }, () => ({ path: core }));
    },
  }],
};
const worker = await esbuild.build({ ...common, entryPoints: [path.join(here, 'src/worker.js')] });
const workerSource = worker.outputFiles[0].text;
const page = await esbuild.build({
  ...common,
  entryPoints: [path.join(here, 'src/main.js')],
  plugins: [...common.plugins, {
    name: 'quorvel-worker',
    setup(build) {
      build.onResolve({ filter: /^quorvel-worker-source$/ }, () => ({ path: 'worker', namespace: 'worker' }));
      build.onLoad({ filter: /.*/, namespace: 'worker' }, () => ({ contents: workerSource, loader: 'text' }));
    },
  }],
});
fs.mkdirSync(dist, { recursive: true });
fs.writeFileSync(path.join(dist, 'quorvel.js'), page.outputFiles[0].contents);
for (const file of ['index.html', 'style.css']) fs.copyFileSync(path.join(here, 'src', file), path.join(dist, file));
