// Activates the extension's sources (the bundle holds the real
// LanguageClient, which needs the real editor) against stand-ins for the
// editor and for LanguageClient, checks what it would start (the server the package
// carries, else quorvel-cli, or the quorvel.serverPath setting, restarted
// when the setting changes, with "lsp" over stdio for the LC-3 documents),
// starts that command line and checks that it answers initialize and
// shutdown, and runs the Assemble and Convert commands on real files.
//
// node extension-check.js EXTENSION_DIR QUORVEL_CLI WORK_DIR
'use strict';

const path = require('path');
const Module = require('module');
const fs = require('fs');
const { spawn } = require('child_process');

const root = path.resolve(process.argv[2]);
const cli = process.argv[3];
const work = process.argv[4];
const problems = [];
const expect = (condition, what) => { if (!condition) problems.push(what); };

let setting;
const started = [];
const errorsShown = [];
const channelLines = [];
const commands = new Map();
let configurationListener;
const vscode = {
    workspace: {
        getConfiguration: (section) => ({ get: (key) => section === 'quorvel' && key === 'serverPath' ? setting : undefined }),
        onDidChangeConfiguration: (listener) => { configurationListener = listener; return { dispose() {} }; },
    },
    window: {
        showErrorMessage: (text) => { errorsShown.push(text); return Promise.resolve(); },
        createOutputChannel: () => ({
            appendLine: (line) => channelLines.push(line),
            clear: () => { channelLines.length = 0; },
            show: () => {},
        }),
        activeTextEditor: undefined,
    },
    commands: {
        registerCommand: (id, run) => { commands.set(id, run); return { dispose() {} }; },
        executeCommand: () => Promise.resolve(),
    },
};
class LanguageClient {
    constructor(id, name, serverOptions, clientOptions) {
        this.entry = { id, serverOptions, clientOptions, stopped: false };
        started.push(this.entry);
    }
    start() { return Promise.resolve(); }
    stop() { this.entry.stopped = true; return Promise.resolve(); }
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

// An editor on the file: saved when asked, as VS Code saves.
function editorOn(file, dirty) {
    const document = {
        isUntitled: false,
        isDirty: dirty,
        saved: false,
        uri: { scheme: 'file', fsPath: file },
        save() { this.saved = true; this.isDirty = false; return Promise.resolve(true); },
    };
    vscode.window.activeTextEditor = { document };
    return document;
}

async function main() {
    const entry = require(path.join(root, 'src', 'extension.js'));
    const context = { subscriptions: [], extensionPath: root };
    const carried = path.join(root, 'server', `${process.platform}-${process.arch}`,
        process.platform === 'win32' ? 'quorvel-cli.exe' : 'quorvel-cli');

    // A package without a server of its own: quorvel-cli on the PATH.
    setting = '';
    fs.rmSync(path.join(root, 'server'), { recursive: true, force: true });
    await entry.activate(context);
    expect(started.length === 1 && started[0].serverOptions.command === 'quorvel-cli',
        'without a carried server and a setting, quorvel-cli starts');
    await entry.deactivate();

    // A platform package: the server it carries.
    fs.mkdirSync(path.dirname(carried), { recursive: true });
    fs.copyFileSync(cli, carried);
    fs.chmodSync(carried, 0o644); // as an unpacking that lost the bit would leave it
    started.length = 0;
    await entry.activate(context);
    const client = started[0];
    expect(client !== undefined && client.serverOptions.command === carried,
        `the carried server starts, not ${client && client.serverOptions.command}`);
    if (client !== undefined) {
        const { command, args, transport } = client.serverOptions;
        expect(JSON.stringify(args) === '["lsp"]' && transport === 0, 'with lsp, over stdio');
        const languages = client.clientOptions.documentSelector.map((selector) => selector.language);
        for (const language of ['lc3', 'lc3-bin', 'lc3-hex'])
            expect(languages.includes(language), `the client serves ${language} documents`);
        const { answers, code } = await handshake(command, args);
        const initialize = answers.find((message) => message.id === 1);
        expect(initialize && initialize.result && initialize.result.capabilities,
            'the carried server answers initialize with its capabilities');
        expect(answers.some((message) => message.id === 2 && 'result' in message), 'the server answers shutdown');
        expect(code === 0, `the server ends with 0 after exit, not ${code}`);
    }

    // The setting, changed while running: the old server stops, the named
    // one starts, with no reload.
    setting = cli;
    expect(typeof configurationListener === 'function', 'activate follows changes of the setting');
    if (typeof configurationListener === 'function') {
        await configurationListener({ affectsConfiguration: (name) => name === 'quorvel.serverPath' });
        expect(client && client.stopped, 'the server before the change is stopped');
        const last = started[started.length - 1];
        expect(started.length === 2 && last.serverOptions.command === cli, `"${cli}" starts once it is set`);
    }

    // The translate commands on real files: saved first, outputs beside the
    // file, progress lines in the channel, failures as the window's boxes.
    for (const id of ['quorvel.assemble', 'quorvel.convert2', 'quorvel.convert16'])
        expect(commands.has(id), `the command ${id} is registered`);
    fs.mkdirSync(work, { recursive: true });
    const source = path.join(work, 'prog.asm');
    fs.writeFileSync(source, '.ORIG x3000\nADD R1, R1, #1\nHALT\n.END\n');
    const document = editorOn(source, true);
    if (commands.has('quorvel.assemble')) {
        await commands.get('quorvel.assemble')();
        expect(document.saved, 'Assemble saves the file first');
        expect(fs.existsSync(path.join(work, 'prog.obj')), 'Assemble writes prog.obj beside the file');
        expect(channelLines.some((line) => line.startsWith('Assembling ')), `progress lines shown: ${channelLines}`);
        expect(errorsShown.length === 0, `no box after a clean assembly: ${errorsShown}`);
    }
    const rows = path.join(work, 'rows.hex');
    fs.writeFileSync(rows, '3000\n12G4\n');
    editorOn(rows, false);
    if (commands.has('quorvel.convert16')) {
        await commands.get('quorvel.convert16')();
        expect(channelLines.some((line) => line === "Line 2: Unexpected character 'G'"),
            `the converter's message shown: ${channelLines}`);
    }
    editorOn(path.join(work, 'gone.bin'), false);
    if (commands.has('quorvel.convert2')) {
        await commands.get('quorvel.convert2')();
        expect(errorsShown.length === 1 && errorsShown[0] === 'Unable to open file for reading',
            `a file that cannot be read gives the window's box: ${errorsShown}`);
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
