// Which quorvel-cli the extension runs: the quorvel.serverPath setting when
// it is set, else the server this platform's package carries (in
// server/<platform>-<arch>/), else the WebAssembly one the universal
// package carries (server/wasm/, run by the extension host's Node), else
// quorvel-cli on the PATH. The extension host's PATH is rebuilt from a
// login shell, which may not be the one the student's terminal has: a
// carried server spares them setting anything. The WebAssembly server goes
// before the PATH for the same reason, and because it is this package's own
// version, whose messages and features the extension was made with; a
// quorvel-cli on the PATH can still be chosen by naming it in the setting.
'use strict';

const fs = require('fs');
const path = require('path');
const vscode = require('vscode');
const { wasmServer } = require('./wasmServer');

// The folder of the carried server, as the platform packages name it.
function platformFolder() {
    return `${process.platform}-${process.arch}`;
}

function executableName() {
    return process.platform === 'win32' ? 'quorvel-cli.exe' : 'quorvel-cli';
}

// The carried server's path, or undefined when this package has none.
function bundledServer(extensionPath) {
    const candidate = path.join(extensionPath, 'server', platformFolder(), executableName());
    if (!fs.existsSync(candidate))
        return undefined;
    try {
        fs.accessSync(candidate, fs.constants.X_OK);
    } catch (error) {
        // An unpacking that lost the executable bit: it is put back.
        try {
            fs.chmodSync(candidate, 0o755);
        } catch (chmodError) {
            return undefined;
        }
    }
    return candidate;
}

// The command, the arguments that come before quorvel-cli's own (the
// launcher's script for the WebAssembly server, else none), its
// environment (undefined: the extension host's) and where it came from
// ("setting", "package", "wasm" or "PATH").
function resolveServer(extensionPath) {
    const configured = vscode.workspace.getConfiguration('quorvel').get('serverPath');
    if (typeof configured === 'string' && configured.trim() !== '')
        return { command: configured.trim(), args: [], origin: 'setting' };
    const carried = bundledServer(extensionPath);
    if (carried !== undefined)
        return { command: carried, args: [], origin: 'package' };
    const wasm = wasmServer(extensionPath);
    if (wasm !== undefined)
        return wasm;
    return { command: 'quorvel-cli', args: [], origin: 'PATH' };
}

module.exports = { resolveServer, bundledServer, platformFolder };
