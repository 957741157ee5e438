// The window's translate commands on the current file: Assemble (F7),
// Convert Base 2 (F5) and Convert Base 16 (F6). Each saves the file first,
// as the window does, runs quorvel-cli on it (which writes the outputs
// beside it), shows its progress lines and messages in the "Quorvel" output
// channel, and a failure to read or write a file as the window's box text.
'use strict';

const path = require('path');
const { spawn } = require('child_process');
const vscode = require('vscode');

const COMMANDS = [
    { id: 'quorvel.assemble', verb: 'assemble' },
    { id: 'quorvel.convert2', verb: 'convert2' },
    { id: 'quorvel.convert16', verb: 'convert16' },
];

// The exit status quorvel-cli gives when a file could not be read or an
// output not written: its first line on standard error is then the box text.
const STATUS_FILE_FAILURE = 2;

let channel;

function outputChannel() {
    if (channel === undefined)
        channel = vscode.window.createOutputChannel('Quorvel');
    return channel;
}

// Runs quorvel-cli VERB FILE (after the server's own leading arguments, in
// its environment), sending its output to the channel line by line as it
// comes; resolves with the exit status and standard error.
function run({ command, args, env }, verb, file) {
    return new Promise((resolve) => {
        const output = outputChannel();
        let errors = '';
        let pending = '';
        const child = spawn(command, [...(args || []), verb, '--', file],
            { cwd: path.dirname(file), env, windowsHide: true });
        child.stdout.setEncoding('utf8');
        child.stdout.on('data', (text) => {
            pending += text;
            const lines = pending.split(/\r?\n/);
            pending = lines.pop();
            for (const line of lines)
                output.appendLine(line);
        });
        child.stderr.setEncoding('utf8');
        child.stderr.on('data', (text) => { errors += text; });
        child.on('error', (error) => resolve({ status: -1, errors: error.message }));
        child.on('close', (status) => {
            if (pending !== '')
                output.appendLine(pending);
            resolve({ status, errors });
        });
    });
}

async function translate(verb, serverCommand) {
    const editor = vscode.window.activeTextEditor;
    if (editor === undefined)
        return;
    const document = editor.document;
    // Save first, as the window does; a file never saved gets a name first
    // (a cancelled save does nothing more).
    if (document.isUntitled)
        await vscode.commands.executeCommand('workbench.action.files.save');
    else if (document.isDirty && !(await document.save()))
        return;
    const saved = vscode.window.activeTextEditor ? vscode.window.activeTextEditor.document : document;
    if (saved.isUntitled || saved.isDirty || saved.uri.scheme !== 'file')
        return;
    const output = outputChannel();
    output.clear();
    output.show(true);
    const server = serverCommand();
    const { command } = server;
    const result = await run(server, verb, saved.uri.fsPath);
    if (result.status === -1) {
        vscode.window.showErrorMessage(`Quorvel: "${command}" did not start (${result.errors}). ` +
            'Set quorvel.serverPath to the full path of quorvel-cli.');
    } else if (result.status === STATUS_FILE_FAILURE) {
        const [boxText, ...reason] = result.errors.split(/\r?\n/).filter((line) => line !== '');
        for (const line of reason)
            output.appendLine(line);
        vscode.window.showErrorMessage(boxText || 'Unexpected error writing output file', { modal: true });
    } else if (result.status !== 0 && result.status !== 1) {
        output.appendLine(result.errors.trimEnd());
    }
}

// serverCommand gives the command the language server runs, read anew for
// each command so that a changed setting applies at once.
function registerCommands(context, serverCommand) {
    for (const { id, verb } of COMMANDS)
        context.subscriptions.push(vscode.commands.registerCommand(id, () => translate(verb, serverCommand)));
}

module.exports = { registerCommands, COMMANDS };
