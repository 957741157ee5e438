// Activates the packaged entry script against stand-ins for the editor and
// for LanguageClient, checks what it would start (the configured program
// with "lsp", over stdio, for the lc3 documents), and then starts that
// command line and checks that it answers initialize and shutdown.
//
// node extension-check.js UNPACKED_DIR QUORVEL_CLI
'use strict';

const path = require('path');
const Module = require('module');
const { spawn } = require('child_process');

const root = path.resolve(process.argv[2], 'extension');
const cli = process.argv[3];
const problems = [];
const expect = (condition, what) => { if (!condition) problems.push(what); };

let setting;
const started = [];
const vscode = {
    workspace: {
        getConfiguration: (section) => ({ get: (key) => section === 'quorvel' && key === 'serverPath' ? setting : undefined }),
        onDidChangeConfiguration: () => ({ dispose() {} }),
    },
    window: { showErrorMessage: (text) => problems.push(`error shown: ${text}`) },
};
class LanguageClient {
    constructor(id, name, serverOptions, clientOptions) {
        started.push({ id, serverOptions, clientOptions });
    }
    start() { return Promise.resolve(); }
    stop() { return Promise.resolve(); }
}
const load = Module._load;
Module._load = function (request, ...rest) {
    if (request === 'vscode')
        return vscode;
    if (request === 'vscode-languageclient/node')
        return { LanguageClient, TransportKind: { stdio: 0, ipc: 1, pipe: 2, socket: 3 } };
    return load.call(this, request, ...rest);
};

// Sends initialize, initialized, shutdown and exit; resolves with the
// answers and the exit status.
function handshake(command, args) {
    return new Promise((resolve) => {
        const server = spawn(command, args, { stdio: ['pipe', 'pipe', 'inherit'] });
        const answers = [];
        let buffer = Buffer.alloc(0);
        const send = (message) => {
            const body = Buffer.from(JSON.stringify({ jsonrpc: '2.0', ...message }), 'utf8');
            server.stdin.write(`Content-Length: ${body.length}\r\n\r\n`);
            server.stdin.write(body);
        };
        server.stdout.on('data', (chunk) => {
            buffer = Buffer.concat([buffer, chunk]);
            for (;;) {
                const end = buffer.indexOf('\r\n\r\n');
                const length = end < 0 ? NaN : Number(/Content-Length: *(\d+)/i.exec(buffer.slice(0, end).toString())?.[1]);
                if (Number.isNaN(length) || buffer.length < end + 4 + length)
                    break;
                const message = JSON.parse(buffer.slice(end + 4, end + 4 + length).toString('utf8'));
                buffer = buffer.slice(end + 4 + length);
                answers.push(message);
                if (message.id === 1) {
                    send({ method: 'initialized', params: {} });
                    send({ id: 2, method: 'shutdown' });
                } else if (message.id === 2) {
                    send({ method: 'exit' });
                }
            }
        });
        const timer = setTimeout(() => server.kill('SIGKILL'), 10000);
        server.on('error', (error) => problems.push(`${command} did not start: ${error.message}`));
        server.on('close', (code) => {
            clearTimeout(timer);
            resolve({ answers, code });
        });
        send({ id: 1, method: 'initialize', params: { processId: process.pid, rootUri: null, capabilities: {} } });
    });
}

async function main() {
    const entry = require(path.join(root, 'extension.js'));
    const context = { subscriptions: [] };

    setting = '';
    await entry.activate(context);
    expect(started.length === 1 && started[0].serverOptions.command === 'quorvel-cli',
        'an empty quorvel.serverPath starts quorvel-cli');
    await entry.deactivate();

    setting = cli;
    started.length = 0;
    await entry.activate(context);
    const client = started[0];
    expect(client !== undefined, 'activate creates a LanguageClient');
    if (client !== undefined) {
        const { command, args, transport } = client.serverOptions;
        expect(command === cli && JSON.stringify(args) === '["lsp"]', `starts "${cli} lsp", not ${JSON.stringify([command, args])}`);
        expect(transport === 0, 'over stdio');
        const languages = client.clientOptions.documentSelector.map((selector) => selector.language);
        for (const language of ['lc3', 'lc3-bin', 'lc3-hex'])
            expect(languages.includes(language), `the client serves ${language} documents`);
        expect(context.subscriptions.length > 0, 'activate follows changes of the setting');

        const { answers, code } = await handshake(command, args);
        const initialize = answers.find((message) => message.id === 1);
        expect(initialize && initialize.result && initialize.result.capabilities,
            'the server answers initialize with its capabilities');
        expect(answers.some((message) => message.id === 2 && 'result' in message), 'the server answers shutdown');
        expect(code === 0, `the server ends with 0 after exit, not ${code}`);
    }
    await entry.deactivate();

    for (const problem of problems)
        console.log(`not so: ${problem}`);
    console.log(problems.length === 0 ? 'the extension starts the server as expected' : 'extension check failed');
    process.exit(problems.length === 0 ? 0 : 1);
}

main().catch((error) => {
    console.error(error);
    process.exit(1);
});
