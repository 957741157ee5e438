// Starts Quorvel's language server (`quorvel-cli lsp`, over standard input
// and output) for LC-3 sources and for .bin and .hex row files, so that
// VS Code shows the assembler's own messages, labels, hover and completion.
'use strict';

const vscode = require('vscode');
const { LanguageClient, TransportKind } = require('vscode-languageclient/node');

let client;

function serverPath() {
    const configured = vscode.workspace.getConfiguration('quorvel').get('serverPath');
    return typeof configured === 'string' && configured.trim() !== '' ? configured.trim() : 'quorvel-cli';
}

async function start() {
    const command = serverPath();
    const serverOptions = {
        command,
        args: ['lsp'],
        transport: TransportKind.stdio,
    };
    const clientOptions = {
        documentSelector: [
            { scheme: 'file', language: 'lc3' },
            { scheme: 'untitled', language: 'lc3' },
            { scheme: 'file', language: 'lc3-bin' },
            { scheme: 'file', language: 'lc3-hex' },
        ],
    };
    client = new LanguageClient('quorvel', 'Quorvel LC-3', serverOptions, clientOptions);
    try {
        await client.start();
    } catch (error) {
        const message = error && error.message ? error.message : String(error);
        vscode.window.showErrorMessage(
            `Quorvel: the language server "${command} lsp" did not start (${message}). ` +
            'Install quorvel-cli or set quorvel.serverPath to its full path.');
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
