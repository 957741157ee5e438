// Tokenises rows with the extension's .bin and .hex grammars and compares
// each character's class with what the converter makes of it: a digit of
// the base, a blank, the comment from ';', or a character it rejects.
//
// node rows-grammar-check.js SYNTAXES_DIR NODE_MODULES
'use strict';

const fs = require('fs');
const path = require('path');

const [syntaxes, modulesArgument] = process.argv.slice(2);
const modules = path.resolve(modulesArgument);
const textmate = require(path.join(modules, 'vscode-textmate'));
const oniguruma = require(path.join(modules, 'vscode-oniguruma'));

// n digit, . blank, c comment, x rejected.
const rows = {
    bin: [
        ['0011000000000000', 'nnnnnnnnnnnnnnnn'],
        ['0011 0000\t0000 0000 ; origin', 'nnnn.nnnn.nnnn.nnnn.cccccccc'],
        ['0101201', 'nnnnxnn'],
        ['x3000', 'xxnnn'],
        ['; only a comment', 'cccccccccccccccc'],
        ['1\u000b0\f1\r', 'n.n.n.'],
    ],
    hex: [
        ['3000', 'nnnn'],
        ['12aF ; lower and upper', 'nnnn.ccccccccccccccccc'],
        ['12G4', 'nnxn'],
        ['x3000', 'xnnnn'],
        ['0x12', 'nxnn'],
    ],
};

function letterOf(scopes) {
    if (scopes.some((scope) => scope.startsWith('comment.line')))
        return 'c';
    if (scopes.some((scope) => scope.startsWith('constant.numeric')))
        return 'n';
    if (scopes.some((scope) => scope.startsWith('invalid.illegal')))
        return 'x';
    return '.';
}

async function main() {
    const wasm = fs.readFileSync(path.join(modules, 'vscode-oniguruma', 'release', 'onig.wasm'));
    await oniguruma.loadWASM(wasm.buffer.slice(wasm.byteOffset, wasm.byteOffset + wasm.byteLength));
    const registry = new textmate.Registry({
        onigLib: Promise.resolve({
            createOnigScanner: (patterns) => new oniguruma.OnigScanner(patterns),
            createOnigString: (text) => new oniguruma.OnigString(text),
        }),
        loadGrammar: async (scopeName) => {
            const file = path.join(syntaxes, `${scopeName.replace('source.', '')}.tmLanguage.json`);
            return fs.existsSync(file) ? textmate.parseRawGrammar(fs.readFileSync(file, 'utf8'), file) : null;
        },
    });
    let failures = 0;
    for (const [base, table] of Object.entries(rows)) {
        const grammar = await registry.loadGrammar(`source.lc3-${base}`);
        for (const [line, expected] of table) {
            const { tokens } = grammar.tokenizeLine(line, textmate.INITIAL);
            let got = '';
            for (const token of tokens)
                got += letterOf(token.scopes).repeat(Math.min(token.endIndex, line.length) - token.startIndex);
            if (got !== expected) {
                ++failures;
                console.log(`${base} ${JSON.stringify(line)}: grammar ${got}, converter ${expected}`);
            }
        }
    }
    console.log(failures === 0 ? 'the rows grammars class every character as the converter does' : 'rows grammar check failed');
    process.exit(failures === 0 ? 0 : 1);
}

main().catch((error) => {
    console.error(error);
    process.exit(1);
});
