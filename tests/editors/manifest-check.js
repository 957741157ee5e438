// Checks an unpacked .vsix: the manifest's fields, the files VS Code loads,
// the commands and their keys, the one bundled entry script and no loose
// modules, and that the entry script loads on its own and exports its two
// hooks.
//
// node manifest-check.js UNPACKED_DIR
'use strict';

const fs = require('fs');
const path = require('path');
const Module = require('module');

const root = path.resolve(process.argv[2], 'extension');
const problems = [];
const expect = (condition, what) => { if (!condition) problems.push(what); };
const exists = (file) => fs.existsSync(path.join(root, file));

const manifest = JSON.parse(fs.readFileSync(path.join(root, 'package.json'), 'utf8'));
expect(manifest.name === 'quorvel-lc3', 'name is quorvel-lc3');
expect(manifest.publisher === 'quorvel', 'publisher is quorvel');
expect(manifest.license === 'GPL-3.0-or-later', 'license is GPL-3.0-or-later');
expect(manifest.engines && /^\^1\.\d+\.\d+$/.test(manifest.engines.vscode), 'engines.vscode is a ^1.x.y range');
expect(manifest.main === './dist/extension.js', 'main is ./dist/extension.js, the bundle');
expect(manifest.repository && /quorvel/.test(manifest.repository.url || ''), 'the repository field');
expect((manifest.activationEvents || []).includes('onLanguage:lc3'), 'activation on the lc3 language');

const languages = (manifest.contributes && manifest.contributes.languages) || [];
const lc3 = languages.find((language) => language.id === 'lc3');
expect(lc3 !== undefined, 'the lc3 language');
if (lc3 !== undefined) {
    expect((lc3.extensions || []).includes('.asm'), 'lc3 takes .asm files');
    expect((lc3.aliases || []).length > 0, 'lc3 has aliases');
    expect(lc3.configuration && exists(lc3.configuration), 'lc3 language configuration packaged');
    if (lc3.configuration && exists(lc3.configuration)) {
        const configuration = JSON.parse(fs.readFileSync(path.join(root, lc3.configuration), 'utf8'));
        expect(configuration.comments && configuration.comments.lineComment === ';', 'line comment is ;');
    }
}
for (const [id, extension] of [['lc3-bin', '.bin'], ['lc3-hex', '.hex']]) {
    const language = languages.find((entry) => entry.id === id);
    expect(language && (language.extensions || []).includes(extension), `${id} takes ${extension} files`);
}

const grammars = (manifest.contributes && manifest.contributes.grammars) || [];
for (const id of ['lc3', 'lc3-bin', 'lc3-hex']) {
    const grammar = grammars.find((entry) => entry.language === id);
    expect(grammar && grammar.scopeName === `source.${id}`, `a grammar for ${id} with the scope source.${id}`);
    expect(grammar && exists(grammar.path), `the grammar file of ${id} packaged`);
}

// The window's commands, with its keys in LC-3 editors.
const commands = (manifest.contributes && manifest.contributes.commands) || [];
const keys = (manifest.contributes && manifest.contributes.keybindings) || [];
for (const [command, title, key] of [['quorvel.assemble', 'Assemble', 'f7'], ['quorvel.convert2', 'Convert Base 2', 'f5'],
    ['quorvel.convert16', 'Convert Base 16', 'f6']]) {
    const entry = commands.find((item) => item.command === command);
    expect(entry && entry.category === 'Quorvel' && entry.title === title, `the command "Quorvel: ${title}"`);
    const binding = keys.find((item) => item.command === command);
    expect(binding && binding.key === key && /editorLangId == lc3\b/.test(binding.when || ''),
        `${command} on ${key.toUpperCase()} in LC-3 editors`);
}

const properties = (manifest.contributes && manifest.contributes.configuration
    && manifest.contributes.configuration.properties) || {};
const serverPath = properties['quorvel.serverPath'];
expect(serverPath && serverPath.type === 'string' && serverPath.default === '',
    'setting quorvel.serverPath, a string empty by default (the carried server)');

expect(exists('dist/extension.js'), 'the bundled entry script packaged');
expect(!exists('node_modules'), 'no loose modules: the bundle holds them');
expect(!exists('src'), 'the sources left out: the bundle holds them');

// The entry script is loaded against a stand-in for the editor's module:
// every member is a constructible function whose members are the same.
if (exists('dist/extension.js')) {
    const standIn = new Proxy(function vscode() {}, {
        get: (target, key) => key === Symbol.toPrimitive ? () => '' : key === 'prototype' ? {} : standIn,
        apply: () => standIn,
        construct: () => standIn,
    });
    const resolve = Module._resolveFilename;
    Module._resolveFilename = function (request, ...rest) {
        return request === 'vscode' ? 'vscode' : resolve.call(this, request, ...rest);
    };
    require.cache.vscode = { id: 'vscode', filename: 'vscode', loaded: true, exports: standIn };
    try {
        const entry = require(path.join(root, 'dist', 'extension.js'));
        expect(typeof entry.activate === 'function' && typeof entry.deactivate === 'function',
            'the entry script exports activate and deactivate');
    } catch (error) {
        problems.push(`the entry script loads with the packaged modules (${error.message})`);
    }
}

for (const problem of problems)
    console.log(`not so: ${problem}`);
console.log(problems.length === 0 ? 'manifest and files as expected' : 'manifest check failed');
process.exit(problems.length === 0 ? 0 : 1);
