// Activates the extension's sources (the bundle holds the real
// LanguageClient, which needs the real editor) against stand-ins for the
// editor and for LanguageClient, checks what it would start (the server the package
// carries, else quorvel-cli, or the quorvel.serverPath setting, restarted
// when the setting changes, with "lsp" over stdio for the LC-3 documents),
// starts that command line and checks that it answers initialize and
// shutdown, and runs the Assemble and Convert commands on real files.
// Given a WebAssembly build, it also tries the universal package: no native
// server and no quorvel-cli on the PATH, so that the WebAssembly server runs
// under this Node; its diagnostics must be the native server's and its
// commands' outputs the native command line's.
//
// node extension-check.js EXTENSION_DIR QUORVEL_CLI WORK_DIR [WASM_BUILD]
'use strict';

const path = require('path');
const Module = require('module');
const fs = require('fs');
const { spawn } = require('child_process');

const root = path.resolve(process.argv[2]);
const cli = process.argv[3];
const work = process.argv[4];
const wasmBuild = process.argv[5];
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

// Opens the source in the server and resolves with the first diagnostics it
// publishes for it (undefined when none come), after shutdown and exit.
function diagnosticsOf(command, args, env, uri, text) {
    return new Promise((resolve) => {
        const server = spawn(command, args, { stdio: ['pipe', 'pipe', 'inherit'], env });
        let diagnostics;
        let code;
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
                if (message.id === 1) {
                    send({ method: 'initialized', params: {} });
                    send({ method: 'textDocument/didOpen',
                        params: { textDocument: { uri, languageId: 'lc3', version: 1, text } } });
                } else if (message.method === 'textDocument/publishDiagnostics' && message.params.uri === uri &&
                           diagnostics === undefined) {
                    diagnostics = message.params;
                    send({ id: 2, method: 'shutdown' });
                } else if (message.id === 2) {
                    send({ method: 'exit' });
                }
            }
        });
        const timer = setTimeout(() => server.kill('SIGKILL'), 30000);
        server.on('error', (error) => problems.push(`${command} did not start: ${error.message}`));
        server.on('close', (status) => {
            clearTimeout(timer);
            code = status;
            resolve({ diagnostics, code });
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

    if (wasmBuild !== undefined)
        await checkWasm(entry, context, carried);

    for (const problem of problems)
        console.log(`not so: ${problem}`);
    console.log(problems.length === 0 ? 'the extension starts the server as expected' : 'extension check failed');
    process.exit(problems.length === 0 ? 0 : 1);
}

// The universal package: the WebAssembly files in server/wasm/, no native
// server for this platform, no setting, and a PATH without quorvel-cli.
async function checkWasm(entry, context, carried) {
    const { WASM_FILES } = require(path.join(root, 'src', 'wasmServer.js'));
    fs.rmSync(path.join(root, 'server'), { recursive: true, force: true });
    const folder = path.join(root, 'server', 'wasm');
    fs.mkdirSync(folder, { recursive: true });
    for (const name of WASM_FILES)
        fs.copyFileSync(path.join(wasmBuild, name), path.join(folder, name));
    const emptyPath = path.join(work, 'empty-path');
    fs.mkdirSync(emptyPath, { recursive: true });
    const savedPath = process.env.PATH;
    process.env.PATH = emptyPath;
    setting = '';
    started.length = 0;
    errorsShown.length = 0;
    await entry.activate(context);
    const client = started[0];
    const options = client && client.serverOptions;
    expect(options && options.command === process.execPath &&
           JSON.stringify(options.args) === JSON.stringify([path.join(folder, 'quorvel-cli.js'), 'lsp']) &&
           options.transport === 0,
    `without a native server, this Node runs the carried quorvel-cli.js lsp, not ${JSON.stringify(options)}`);
    expect(options && options.options && options.options.env.ELECTRON_RUN_AS_NODE === '1',
        'the extension host\'s program runs as Node');
    expect(!fs.existsSync(carried), 'no native server carried');

    // The same diagnostics as the native server's, for a source with
    // errors and warnings.
    const source = path.join(work, 'wasm-errors.asm');
    const text = '        .ORIG x3000\n        ADD R1, R2, #99\n        LD R1, MISSING\nLOOP    BRz LOOP\n' +
        '        .FILL xFFFFF\n        HALT\n        .END\n';
    fs.writeFileSync(source, text);
    const uri = `file://${source}`;
    if (options !== undefined) {
        const wasm = await diagnosticsOf(options.command, options.args, options.options.env, uri, text);
        const native = await diagnosticsOf(path.resolve(cli), ['lsp'], process.env, uri, text);
        expect(wasm.diagnostics && wasm.diagnostics.diagnostics.length >= 2,
            `the WebAssembly server publishes the source's diagnostics: ${JSON.stringify(wasm.diagnostics)}`);
        expect(JSON.stringify(wasm.diagnostics) === JSON.stringify(native.diagnostics),
            `the WebAssembly server's diagnostics are the native server's:\n  ${JSON.stringify(wasm.diagnostics)}\n  ` +
            JSON.stringify(native.diagnostics));
        expect(wasm.code === 0, `the WebAssembly server ends with 0 after exit, not ${wasm.code}`);
    }

    // The commands through the WebAssembly command line: the native one's
    // outputs, byte for byte, and its messages.
    const nativeDir = path.join(work, 'wasm-native');
    fs.mkdirSync(nativeDir, { recursive: true });
    const program = '.ORIG x3000\nLOOP ADD R1, R1, #1\nBRp LOOP\nHALT\nMSG .STRINGZ "hi"\n.END\n';
    const wasmDir = path.join(work, 'wasm-commands');
    fs.rmSync(wasmDir, { recursive: true, force: true });
    fs.mkdirSync(wasmDir, { recursive: true });
    for (const dir of [nativeDir, wasmDir])
        fs.writeFileSync(path.join(dir, 'prog.asm'), program);
    require('child_process').execFileSync(path.resolve(cli), ['assemble', 'prog.asm'], { cwd: nativeDir, stdio: 'ignore' });
    const document = editorOn(path.join(wasmDir, 'prog.asm'), true);
    if (commands.has('quorvel.assemble')) {
        await commands.get('quorvel.assemble')();
        expect(document.saved, 'Assemble saves the file first');
        for (const ext of ['obj', 'bin', 'hex', 'sym', 'lst']) {
            const made = path.join(wasmDir, `prog.${ext}`);
            expect(fs.existsSync(made) && fs.readFileSync(made).equals(fs.readFileSync(path.join(nativeDir, `prog.${ext}`))),
                `Assemble through WebAssembly writes the native prog.${ext}`);
        }
        expect(channelLines.some((line) => line.startsWith('Assembling ')), `progress lines shown: ${channelLines}`);
    }
    const rows = path.join(wasmDir, 'rows.hex');
    fs.writeFileSync(rows, '3000\n12G4\n');
    editorOn(rows, false);
    if (commands.has('quorvel.convert16')) {
        await commands.get('quorvel.convert16')();
        expect(channelLines.some((line) => line === "Line 2: Unexpected character 'G'"),
            `the converter's message shown through WebAssembly: ${channelLines}`);
    }
    const binRows = path.join(wasmDir, 'rows.bin');
    fs.writeFileSync(binRows, '0011000000000000\n0001001001100001\n');
    editorOn(binRows, false);
    if (commands.has('quorvel.convert2')) {
        await commands.get('quorvel.convert2')();
        expect(fs.existsSync(path.join(wasmDir, 'rows.obj')), 'Convert Base 2 through WebAssembly writes rows.obj');
    }
    editorOn(path.join(wasmDir, 'gone.bin'), false);
    if (commands.has('quorvel.convert2')) {
        await commands.get('quorvel.convert2')();
        expect(errorsShown.length === 1 && errorsShown[0] === 'Unable to open file for reading',
            `a file that cannot be read gives the window's box through WebAssembly: ${errorsShown}`);
    }
    await entry.deactivate();

    // A WebAssembly server with a file missing would fail once started:
    // the PATH's quorvel-cli is tried in its place.
    fs.rmSync(path.join(folder, 'quorvel-lsp-core.worker.js'));
    started.length = 0;
    await entry.activate(context);
    expect(started.length === 1 && started[0].serverOptions.command === 'quorvel-cli',
        'a partial WebAssembly server is passed over for quorvel-cli');
    await entry.deactivate();
    process.env.PATH = savedPath;
    fs.rmSync(path.join(root, 'server'), { recursive: true, force: true });
}

main().catch((error) => {
    console.error(error);
    process.exit(1);
});
