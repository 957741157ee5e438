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
  const pending = [];
  let module = null;
  let ended = false;
  const hand = (chunk) => {
    const pointer = module._malloc(chunk.length || 1);
    module.HEAPU8.set(chunk, pointer);
    module._QuorvelLspInput(pointer, chunk.length);
    module._free(pointer);
  };
  process.stdin.on('data', (chunk) => (module ? hand(chunk) : pending.push(chunk)));
  process.stdin.on('end', () => {
    ended = true;
    if (module) hand(Buffer.alloc(0));
  });
  const { loadModule } = require('./quorvel-cli.js');
  loadModule('quorvel-lsp-core', {
    arguments: args && args.length ? args : ['lsp', '--stdio'],
    onExit: (status) => process.exit(status),
  }).then((instance) => {
    module = instance;
    for (const chunk of pending) hand(chunk);
    if (ended) hand(Buffer.alloc(0));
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
