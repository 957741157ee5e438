// The server as WebAssembly, for a platform this package carries no native
// quorvel-cli for (macOS, ARM, ...): the files of build-wasm/ in
// server/wasm/, run by the extension host's own Node. VS Code's host is
// Electron, whose program runs as plain Node with ELECTRON_RUN_AS_NODE set;
// nothing has to be installed. quorvel-cli.js takes the native program's
// arguments, lsp included, so that the server and the commands run it the
// same way.
'use strict';

const fs = require('fs');
const path = require('path');

// Every file the launcher loads: the command line's module, and the
// threaded server's module with its worker.
const WASM_FILES = [
    'quorvel-cli.js',
    'quorvel-cli-core.js',
    'quorvel-cli-core.wasm',
    'quorvel-lsp.js',
    'quorvel-lsp-core.js',
    'quorvel-lsp-core.wasm',
    'quorvel-lsp-core.worker.js',
];

function wasmFolder(extensionPath) {
    return path.join(extensionPath, 'server', 'wasm');
}

// The command that runs the carried WebAssembly quorvel-cli, or undefined
// when this package has none (or only part of it: a missing file would
// only show as a failure once the server has started).
function wasmServer(extensionPath) {
    const folder = wasmFolder(extensionPath);
    if (!WASM_FILES.every((name) => fs.existsSync(path.join(folder, name))))
        return undefined;
    return {
        command: process.execPath,
        args: [path.join(folder, 'quorvel-cli.js')],
        env: Object.assign({}, process.env, { ELECTRON_RUN_AS_NODE: '1' }),
        origin: 'wasm',
    };
}

module.exports = { wasmServer, wasmFolder, WASM_FILES };
