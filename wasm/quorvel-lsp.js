#!/usr/bin/env node
// The language server as WebAssembly under Node, over standard input and
// output: `node quorvel-lsp.js` is `quorvel-cli lsp --stdio`. Standard input
// is read here, without blocking Node's thread, and handed to the server's
// reading thread (LspMain.cpp says why).
//
// For an editor's extension: startWasmServer() starts it as a child of the
// extension host's own Node (Electron's, with ELECTRON_RUN_AS_NODE) and
// returns the ChildProcess, which vscode-languageclient takes as its
// ServerOptions when wrapped in a function:
//   new LanguageClient(id, name, () => Promise.resolve(startWasmServer()), ...)
'use strict';
const path = require('path');
const childProcess = require('child_process');

function runServer(args) {
  // The module's memory, made here so that its current bytes can be seen
  // after it grows (the module's own views of it are not kept up to date on
  // this thread). 16 MiB to start, up to 2 GiB: the module's own limits.
  const memory = new WebAssembly.Memory({ initial: 256, maximum: 32768, shared: true });
  // Chunks of standard input not yet in the ring; the reading pauses while
  // the ring is full and goes on as the server reads.
  const pending = [];
  let ended = false;
  let ring = 0;
  let retry = null;
  const pump = () => {
    retry = null;
    if (!ring) return;
    const words = new Int32Array(memory.buffer);
    const bytes = new Uint8Array(memory.buffer);
    const capacity = words[ring / 4 + 3] >>> 0;
    const data = ring + 16;
    while (pending.length) {
      const written = Atomics.load(words, ring / 4) >>> 0;
      const read = Atomics.load(words, ring / 4 + 1) >>> 0;
      const room = capacity - ((written - read) >>> 0);
      if (room === 0) break;
      const chunk = pending[0];
      const at = written % capacity;
      const count = Math.min(room, chunk.length, capacity - at);
      bytes.set(chunk.subarray(0, count), data + at);
      Atomics.store(words, ring / 4, (written + count) | 0);
      Atomics.notify(words, ring / 4);
      if (count === chunk.length) pending.shift();
      else pending[0] = chunk.subarray(count);
    }
    if (pending.length) {
      process.stdin.pause();
      retry = setTimeout(pump, 1);
      return;
    }
    process.stdin.resume();
    if (ended) {
      Atomics.store(words, ring / 4 + 2, 1);
      Atomics.notify(words, ring / 4);
    }
  };
  process.stdin.on('data', (chunk) => {
    pending.push(chunk);
    if (!retry) pump();
  });
  process.stdin.on('end', () => {
    ended = true;
    if (!retry) pump();
  });
  const { loadModule } = require('./quorvel-cli.js');
  loadModule('quorvel-lsp-core', {
    arguments: args && args.length ? args : ['lsp', '--stdio'],
    wasmMemory: memory,
    onExit: (status) => process.exit(status),
  }).then((instance) => {
    ring = instance._QuorvelLspInputRing();
    pump();
  }, (error) => {
    process.stderr.write(`quorvel-cli lsp: ${error && error.message ? error.message : error}\n`);
    process.exit(70);
  });
}

// Starts the server as a child process with pipes on its standard input and
// output; options are child_process.spawn's.
function startWasmServer(options) {
  return childProcess.spawn(process.execPath, [path.join(__dirname, 'quorvel-lsp.js')],
    Object.assign({ stdio: ['pipe', 'pipe', 'inherit'],
                    env: Object.assign({}, process.env, { ELECTRON_RUN_AS_NODE: '1' }) }, options));
}

module.exports = { runServer, startWasmServer };
if (require.main === module) runServer(process.argv.slice(2));
