#!/usr/bin/env node
// quorvel-cli as WebAssembly under Node: `node quorvel-cli.js ARGS...` takes
// the native program's arguments and gives its output and exit status.
// The commands run in quorvel-cli-core (single-threaded); lsp runs in the
// threaded quorvel-lsp-core, through quorvel-lsp.js.
'use strict';
const fs = require('fs');
const path = require('path');

// Loads an emscripten module of this folder with its .wasm read here: the
// loader of emscripten 3.1.6 takes Node 18's fetch for a browser's and
// fails on a file path.
function loadModule(name, settings) {
  const base = path.join(__dirname, name);
  const factory = require(base + '.js');
  return factory(Object.assign({
    thisProgram: 'quorvel-cli',
    wasmBinary: fs.readFileSync(base + '.wasm'),
  }, settings));
}

// Whether the command line names lsp, read as the program reads it:
// --help and --version win before "--"; the first operand is the command.
function namesLanguageServer(args) {
  let ended = false;
  for (const arg of args) {
    if (!ended && arg === '--') ended = true;
    else if (!ended && (arg === '--help' || arg === '-h' || arg === '--version')) return false;
  }
  ended = false;
  for (const arg of args) {
    if (!ended && arg === '--') ended = true;
    else if (!ended && arg.length > 1 && arg[0] === '-') continue;
    else return arg === 'lsp';
  }
  return false;
}

function main(args) {
  if (namesLanguageServer(args)) {
    require('./quorvel-lsp.js').runServer(args);
    return;
  }
  loadModule('quorvel-cli-core', { arguments: args }).catch((error) => {
    // An exit through the runtime ends the process itself; anything else
    // is a fault of this build.
    process.stderr.write(`quorvel-cli: ${error && error.message ? error.message : error}\n`);
    process.exit(70);
  });
}

module.exports = { loadModule, namesLanguageServer };
if (require.main === module) main(process.argv.slice(2));
