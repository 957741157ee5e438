// Starts Quorvel's language server (`quorvel-cli lsp`, over standard input
// and output) for LC-3 sources and for .bin and .hex row files, so that
// VS Code shows the assembler's own messages, labels, hover and completion,
// and gives the window's Assemble and Convert commands. The server is the
// one this platform's package carries (or the universal package's
// WebAssembly one) unless quorvel.serverPath names another; a change of the
// setting restarts it at once.
'use strict';

const vscode = require('vscode');
const { LanguageClient, TransportKind } = require('vscode-languageclient/node');
const { resolveServer } = require('./server');
const { registerCommands } = require('./commands');

let client;
let extensionPath = '';

const DOCUMENT_SELECTOR = [
    { scheme: 'file', language: 'lc3' },
    { scheme: 'untitled', language: 'lc3' },
    { scheme: 'file', language: 'lc3-bin' },
    { scheme: 'file', language: 'lc3-hex' },
];

function serverCommand() {
    return resolveServer(extensionPath);
}

async function start() {
    const { command, args, env, origin } = serverCommand();
    const serverOptions = {
        command,
        args: [...(args || []), 'lsp'],
        transport: TransportKind.stdio,
    };
    if (env !== undefined)
        serverOptions.options = { env };
    const clientOptions = { documentSelector: DOCUMENT_SELECTOR };
    client = new LanguageClient('quorvel', 'Quorvel LC-3', serverOptions, clientOptions);
    try {
        await client.start();
    } catch (error) {
        const message = error && error.message ? error.message : String(error);
        const hint = origin === 'setting'
            ? 'Check the quorvel.serverPath setting.'
            : 'Install quorvel-cli or set quorvel.serverPath to its full path.';
        vscode.window.showErrorMessage(
            `Quorvel: the language server "${[command, ...serverOptions.args].join(' ')}" did not start (${message}). ${hint}`);
    }
}

async function stop() {
    if (client === undefined)
        return;
    const running = client;
    client = undefined;
    try {
        await running.stop();
    } catch (error) {
        // A server that never started has nothing to stop.
    }
}

async function activate(context) {
    extensionPath = context.extensionPath || '';
    registerCommands(context, serverCommand);
    await start();
    context.subscriptions.push(vscode.workspace.onDidChangeConfiguration(async (event) => {
        if (event.affectsConfiguration('quorvel.serverPath')) {
            await stop();
            await start();
        }
    }));
}

function deactivate() {
    return stop();
}

module.exports = { activate, deactivate };
