// Tokenises lines with the extension's TextMate grammar and compares the
// class of every character with what the assembler's line scanner gives
// (printed by the scan dump program, one class letter per byte). The lines
// are a table of tricky cases, the example programs, and random lines made
// of the pieces the rules tell apart.
//
// node grammar-check.js GRAMMAR NODE_MODULES SCAN_DUMP LINES EXAMPLES_DIR
'use strict';

const fs = require('fs');
const path = require('path');
const { execFileSync } = require('child_process');

const [grammarPath, modulesArgument, scanDump, linesPath, examplesDir] = process.argv.slice(2);
const modules = path.resolve(modulesArgument);
const textmate = require(path.join(modules, 'vscode-textmate'));
const oniguruma = require(path.join(modules, 'vscode-oniguruma'));

// The scope prefixes of each class, the outer scopes first: a comment's or
// string's inner scopes (its punctuation, escapes) are still that class.
const classes = [
    ['c', 'comment.line'],
    ['s', 'string.quoted.double'],
    ['n', 'constant.numeric'],
    ['r', 'variable.language.register'],
    ['o', 'keyword.control.opcode'],
    ['t', 'support.function.trap'],
    ['d', 'keyword.other.directive'],
    ['l', 'entity.name.label', 'variable.other.label'],
    ['p', 'punctuation.separator.comma'],
    ['x', 'invalid.illegal'],
];

function letterOf(scopes) {
    for (const [letter, ...prefixes] of classes)
        if (scopes.some((scope) => prefixes.some((prefix) => scope.startsWith(prefix))))
            return letter;
    return '.';
}

// Random lines from a seeded generator, so that a failure can be repeated.
function randomLines(count, seed) {
    const pieces = [
        'add', 'ADD', 'and', 'br', 'BRnz', 'brpz', 'jsrr', 'jsr', 'ld', 'ldi', 'st', 'trap', 'ret',
        'in', 'out', 'putc', 'putsp', 'halt', '.orig', '.END', '.stringz', '.fil',
        'r', 'r1', 'R7', 'r12', 'x', 'x3000', 'xAG', '0x1F', '0x', '$41', '$', 'b', 'b101', 'b012',
        '%1', '%', '#', '#5', '#-5', '-', '+', '12', '9a', 'LOOP', '_a1', 'a', '\u00e9', '\u2192', '\u{1F600}',
        ':', ',', ';', '/', '//', '\\', '"', '\\"', '"a"', '"a b"', '"x;y"', '?', '.', '@',
        ' ', ' ', ' ', '\t', ', ',
    ];
    let state = seed >>> 0;
    const next = () => {
        state = (Math.imul(state, 1664525) + 1013904223) >>> 0;
        return state;
    };
    const lines = [];
    for (let i = 0; i < count; ++i) {
        let line = '';
        const length = next() % 9;
        for (let j = 0; j < length; ++j)
            line += pieces[next() % pieces.length];
        lines.push(line);
    }
    return lines;
}

async function main() {
    const wasm = fs.readFileSync(path.join(modules, 'vscode-oniguruma', 'release', 'onig.wasm'));
    await oniguruma.loadWASM(wasm.buffer.slice(wasm.byteOffset, wasm.byteOffset + wasm.byteLength));
    const registry = new textmate.Registry({
        onigLib: Promise.resolve({
            createOnigScanner: (patterns) => new oniguruma.OnigScanner(patterns),
            createOnigString: (text) => new oniguruma.OnigString(text),
        }),
        loadGrammar: async (scopeName) => scopeName !== 'source.lc3' ? null
            : textmate.parseRawGrammar(fs.readFileSync(grammarPath, 'utf8'), grammarPath),
    });
    const grammar = await registry.loadGrammar('source.lc3');

    const lines = fs.readFileSync(linesPath, 'utf8').split('\n');
    for (const name of fs.readdirSync(examplesDir).filter((file) => file.endsWith('.asm')).sort())
        lines.push(...fs.readFileSync(path.join(examplesDir, name), 'utf8').split(/\r?\n/));
    lines.push(...randomLines(4000, 20261220));
    // The scanner classes bytes of UTF-8, the grammar UTF-16 code units:
    // each character takes the class of its first byte.
    const toUnits = (line, byteClasses) => {
        let units = '';
        let offset = 0;
        for (const character of line) {
            units += byteClasses[offset].repeat(character.length);
            offset += Buffer.byteLength(character, 'utf8');
        }
        return units;
    };

    const scanned = execFileSync(scanDump, { input: Buffer.from(lines.join('\n') + '\n', 'utf8'), maxBuffer: 1 << 28 })
        .toString('latin1').split('\n');
    const expected = lines.map((line, index) => toUnits(line, scanned[index]));
    let failures = 0;
    lines.forEach((line, index) => {
        const { tokens } = grammar.tokenizeLine(line, textmate.INITIAL);
        let got = '';
        for (const token of tokens)
            got += letterOf(token.scopes).repeat(Math.min(token.endIndex, line.length) - token.startIndex);
        if (got !== expected[index]) {
            if (++failures <= 20)
                console.log(`line   ${JSON.stringify(line)}\nscan   ${expected[index]}\ngrammar ${got}\n`);
        }
    });
    console.log(`${lines.length} lines compared, ${failures} differ`);
    process.exit(failures === 0 ? 0 : 1);
}

main().catch((error) => {
    console.error(error);
    process.exit(1);
});
