// Drives code-server in chromium as a student uses the installed package,
// and compares what the window shows with quorvel-cli run on the same files:
//   - a source with errors: its squiggles, and the Problems panel's rows,
//     which must be the command line's messages on their lines, no more;
//   - a hover over an opcode; a rows file (.bin) with the converter's
//     messages in the Problems panel;
//   - a source with labels: its outline, F12 from a use of a label to its
//     line, completion of a label's prefix (accepted, so the file is left
//     unsaved);
//   - "Quorvel: Assemble" from the command palette, which saves the file
//     first and writes the five outputs beside it, the same bytes as the
//     command line's, its progress lines in the "Quorvel" output channel;
//     F7 writes them again, and an output that cannot be written gets the
//     window's box text; F5 and F6 convert rows files of each base;
//   - quorvel.serverPath set in the user's settings to another quorvel-cli
//     (a script that notes each start): the server restarts on it with no
//     reload, the Problems panel is filled again, and F7 runs it.
// Prints what it saw, saves screenshots in the work folder, and exits 1
// when something is not so.
//
// node drive.js URL WORK_DIR CHROMIUM
// Environment: QUORVEL_EXPECT_CLI, a JSON array: the command (and its
// leading arguments) of the package's own server, run for the expected
// messages and outputs; QUORVEL_OTHER_CLI, the other quorvel-cli, which
// appends each of its command names to QUORVEL_OTHER_LOG.
'use strict';

const fs = require('fs');
const path = require('path');
const { execFileSync } = require('child_process');
const { chromium } = require('playwright-core');

const [url, work, executablePath] = process.argv.slice(2);
const expectCli = JSON.parse(process.env.QUORVEL_EXPECT_CLI);
const otherCli = process.env.QUORVEL_OTHER_CLI;
const otherLog = process.env.QUORVEL_OTHER_LOG;
const project = path.join(work, 'project');
const OUTPUTS = ['.obj', '.bin', '.hex', '.lst', '.sym'];
const problems = [];
const seen = {};

function not(text) {
    problems.push(text);
}

const FILES = {
    'errors.asm': [
        '        .ORIG x3000',
        '        ADD R1, R2, #99',
        '        ADD R9, R1, R1',
        '        LDR R1, R2, #40',
        '        HALT',
        '        .END',
    ],
    'labels.asm': [
        '        .ORIG x3000',
        '        LD R1, COUNT',
        'LOOP    ADD R1, R1, #-1',
        '        BRp LOOP',
        '        HALT',
        'COUNT   .FILL #5',
        '        .END',
    ],
    'rows.bin': ['0011000000000000', '0101', '1111000000100101x'],
    'words.bin': ['0011000000000000', '0101001001100000', '1111000000100101'],
    'words.hex': ['3000', '5260', 'F025'],
};

// quorvel-cli VERB FILE's standard output, as lines; it exits 1 on errors.
function cliLines(verb, file) {
    let output;
    try {
        output = execFileSync(expectCli[0], [...expectCli.slice(1), verb, '--', file], { cwd: path.dirname(file) });
    } catch (error) {
        output = error.stdout;
    }
    return output.toString().split(/\r?\n/).filter((line) => line !== '');
}

// The "Line N: text" messages, as "N: text".
// Run on a copy, so that the outputs it writes stay out of the project.
function cliMessages(verb, file) {
    const copy = path.join(work, 'expected', path.basename(file));
    fs.mkdirSync(path.dirname(copy), { recursive: true });
    fs.copyFileSync(file, copy);
    return cliLines(verb, copy)
        .map((line) => line.match(/^Line (\d+): (.*)$/))
        .filter((match) => match)
        .map((match) => `${match[1]}: ${match[2]}`)
        .sort();
}

// Types TEXT into the open quick input and takes the row Enter takes, once
// that row shows TEXT: the list fills in after the typing, and the focused
// row follows it later still, so Enter pressed on the first row's showing
// alone may take the row focused before.
async function pick(page, text) {
    await page.waitForSelector('.quick-input-widget .quick-input-box input', { state: 'visible' });
    await page.keyboard.type(text);
    await page.waitForFunction((wanted) => {
        const row = document.querySelector('.quick-input-widget .monaco-list-row.focused') ||
            document.querySelector('.quick-input-widget .monaco-list-row');
        return row && row.textContent.includes(wanted);
    }, text, { timeout: 20000 });
    await page.keyboard.press('Enter');
}

// Opens NAME with Quick Open, or goes to its tab where it is open.
async function openFile(page, name) {
    const tab = page.locator(`.tab[aria-label*="${name}"]`);
    if (await tab.count() > 0) {
        await tab.first().click();
        await page.waitForTimeout(500);
        return;
    }
    await page.keyboard.press('Control+P');
    await pick(page, name);
    await page.waitForSelector(`.tab[aria-label*="${name}"]`, { timeout: 20000 });
    await page.waitForTimeout(500);
}

async function runCommand(page, title) {
    await page.keyboard.press('Control+Shift+P');
    await pick(page, title);
    await page.waitForTimeout(500);
}

async function goTo(page, where) {
    await page.keyboard.press('Control+G');
    await page.waitForSelector('.quick-input-widget .quick-input-box input', { state: 'visible' });
    await page.keyboard.type(where);
    await page.keyboard.press('Enter');
    await page.waitForTimeout(300);
}

async function cursor(page) {
    return (await page.textContent('.statusbar-item[id="status.editor.selection"]').catch(() => '')).trim();
}

// The Problems panel's rows by file name: "N: message" for each.
async function problemRows(page) {
    return page.$$eval('.markers-panel .monaco-list-row', (rows) => {
        const files = {};
        let current = '';
        for (const row of rows) {
            const resource = row.querySelector('.resource-label-container .label-name');
            if (resource) {
                current = resource.textContent;
                files[current] = files[current] || [];
                continue;
            }
            const message = row.querySelector('.marker-message');
            const line = row.querySelector('.marker-line');
            if (message && line) {
                const number = (line.textContent.match(/Ln (\d+)/) || [])[1];
                files[current].push(`${number}: ${message.textContent}`);
            }
        }
        for (const name of Object.keys(files))
            files[name].sort();
        return files;
    });
}

// Waits until the Problems panel lists for NAME what quorvel-cli VERB says.
async function expectProblems(page, name, verb) {
    const expected = cliMessages(verb, path.join(project, name));
    if (expected.length === 0)
        not(`quorvel-cli ${verb} ${name} gave no messages to compare with`);
    let rows = {};
    for (let i = 0; i < 100; ++i) {
        rows = await problemRows(page);
        if (JSON.stringify(rows[name]) === JSON.stringify(expected))
            break;
        await page.waitForTimeout(200);
    }
    seen[`problems ${name}`] = rows[name];
    if (JSON.stringify(rows[name]) !== JSON.stringify(expected))
        not(`the Problems panel shows ${JSON.stringify(rows[name])} for ${name}; quorvel-cli ${verb} says ${JSON.stringify(expected)}`);
}

// The five outputs of the source FILE, beside it.
function outputsOf(file) {
    const stem = file.replace(/\.asm$/, '');
    return OUTPUTS.map((extension) => stem + extension);
}

// Waits up to 30 s, for a machine loaded by other tests.
async function waitForFiles(page, files) {
    for (let i = 0; i < 300 && !files.every((file) => fs.existsSync(file)); ++i)
        await page.waitForTimeout(100);
    return files.filter((file) => !fs.existsSync(file));
}

// The lines the "Quorvel" output channel shows.
async function channelLines(page) {
    return page.$$eval('.output-view .view-line', (lines) => lines
        .map((line) => ({ top: parseFloat(line.style.top) || 0, text: line.textContent.replace(/\u00a0/g, ' ') }))
        .sort((a, b) => a.top - b.top)
        .map((line) => line.text)
        .filter((text) => text !== ''));
}

async function checkAssemble(page, how, press) {
    const file = path.join(project, 'labels.asm');
    const outputs = outputsOf(file);
    for (const output of outputs)
        fs.rmSync(output, { force: true });
    await press();
    const missing = await waitForFiles(page, outputs);
    if (missing.length > 0)
        not(`${how} wrote no ${missing.map((output) => path.basename(output)).join(', ')}`);
    return missing.length === 0;
}

async function main() {
    for (const [name, lines] of Object.entries(FILES))
        fs.writeFileSync(path.join(project, name), lines.join('\n') + '\n');
    const browser = await chromium.launch({ executablePath, headless: true, args: ['--no-sandbox', '--disable-gpu'] });
    const page = await browser.newPage({ viewport: { width: 1400, height: 900 } });
    try {
        await page.goto(url);
        await page.waitForSelector('.monaco-workbench', { timeout: 90000 });
        await page.waitForTimeout(3000);

        // A source with errors: squiggles, the Problems panel, a hover.
        await openFile(page, 'errors.asm');
        await page.waitForSelector('.squiggly-error', { timeout: 30000 }).catch(() => not('no error squiggles'));
        seen.languageMode = (await page.textContent('.statusbar-item[id="status.editor.mode"]').catch(() => '')).trim();
        if (seen.languageMode !== 'LC-3 Assembly')
            not(`errors.asm is in the language mode "${seen.languageMode}"`);
        await page.keyboard.press('Control+Shift+M');
        await expectProblems(page, 'errors.asm', 'assemble');
        seen.squiggles = await page.$$eval('.monaco-editor .squiggly-error', (marks) => marks.length);
        await page.screenshot({ path: path.join(work, 'problems.png') });
        await page.click('.monaco-editor .view-lines');
        await page.locator('.monaco-editor .view-lines span span', { hasText: /^ADD$/ }).first().hover();
        await page.waitForFunction(() => [...document.querySelectorAll('.monaco-hover')]
            .some((hover) => hover.textContent.includes('DR')), null, { timeout: 15000 })
            .catch(() => not('no hover'));
        seen.hover = await page.$$eval('.monaco-hover', (hovers) => hovers.map((hover) => hover.textContent).join(' | '));
        await page.screenshot({ path: path.join(work, 'hover.png') });
        if (!/ADD DR, SR1, SR2/.test(seen.hover || ''))
            not('the hover lacks ADD\'s forms');
        await page.keyboard.press('Escape');

        // A rows file gets the converter's messages.
        await openFile(page, 'rows.bin');
        const binMode = (await page.textContent('.statusbar-item[id="status.editor.mode"]').catch(() => '')).trim();
        if (binMode !== 'LC-3 Binary Rows')
            not(`rows.bin is in the language mode "${binMode}"`);
        await expectProblems(page, 'rows.bin', 'convert2');

        // Outline, F12 and completion on a source with labels.
        await openFile(page, 'labels.asm');
        await runCommand(page, 'Explorer: Focus on Outline View');
        await page.waitForFunction(() => {
            const rows = [...document.querySelectorAll('.outline-pane .monaco-list-row')].map((row) => row.textContent);
            return ['LOOP', 'COUNT'].every((label) => rows.some((row) => row.startsWith(label)));
        }, null, { timeout: 15000 }).catch(() => {});
        seen.outline = await page.$$eval('.outline-pane .monaco-list-row', (rows) => rows.map((row) => row.textContent));
        await page.screenshot({ path: path.join(work, 'outline.png') });
        for (const label of ['LOOP', 'COUNT']) {
            if (!seen.outline.some((row) => row.startsWith(label)))
                not(`the outline lacks ${label}`);
        }
        await page.click('.monaco-editor .view-lines');
        await goTo(page, '4:14');
        await page.keyboard.press('F12');
        for (let i = 0; i < 50 && (await cursor(page)) !== 'Ln 3, Col 1'; ++i)
            await page.waitForTimeout(100);
        seen.definition = await cursor(page);
        if (seen.definition !== 'Ln 3, Col 1')
            not(`F12 on LOOP went to ${seen.definition}, not its line 3`);
        await goTo(page, '5');
        await page.keyboard.press('End');
        await page.keyboard.press('Enter');
        await page.keyboard.type('BRp LO');
        await page.keyboard.press('Control+Space');
        await page.waitForFunction(() => [...document.querySelectorAll('.suggest-widget .monaco-list-row')]
            .some((row) => /^LOOP\b/.test(row.getAttribute('aria-label') || '')), null, { timeout: 15000 }).catch(() => {});
        seen.completion = await page.$$eval('.suggest-widget .monaco-list-row', (rows) => rows.map((row) => row.getAttribute('aria-label')));
        if (!seen.completion.some((item) => /^LOOP\b/.test(item)))
            not('completion of "LO" lacks LOOP');
        await page.keyboard.press('Enter');
        await page.waitForTimeout(300);

        // Assemble from the palette: saved first, outputs as the command
        // line writes them, its progress lines in the channel.
        const source = path.join(project, 'labels.asm');
        if (await checkAssemble(page, '"Quorvel: Assemble"', () => runCommand(page, 'Quorvel: Assemble'))) {
            const saved = fs.readFileSync(source, 'utf8');
            if (!/\n\s+HALT\n\s+BRp LOOP\n/.test(saved))
                not('"Quorvel: Assemble" did not save the edited source first');
            await page.waitForTimeout(1000);
            seen.channel = await channelLines(page);
            const expectDir = path.join(work, 'expected');
            fs.mkdirSync(expectDir, { recursive: true });
            const copy = path.join(expectDir, 'labels.asm');
            fs.copyFileSync(source, copy);
            const expected = cliLines('assemble', copy).map((line) => line.split(copy).join(source));
            if (JSON.stringify(seen.channel) !== JSON.stringify(expected))
                not(`the output channel shows ${JSON.stringify(seen.channel)}; quorvel-cli prints ${JSON.stringify(expected)}`);
            for (const [written, wanted] of outputsOf(source).map((output, i) => [output, outputsOf(copy)[i]])) {
                if (!fs.existsSync(wanted) || !fs.readFileSync(written).equals(fs.readFileSync(wanted)))
                    not(`${path.basename(written)} differs from quorvel-cli's`);
            }
        }
        await page.screenshot({ path: path.join(work, 'assemble.png') });
        await page.click('.monaco-editor .view-lines');
        await checkAssemble(page, 'F7', () => page.keyboard.press('F7'));

        // An output that cannot be written: the window's box text.
        const blocked = path.join(project, 'labels.obj');
        fs.rmSync(blocked, { force: true });
        fs.mkdirSync(blocked);
        await page.keyboard.press('F7');
        await page.waitForFunction(() => [...document.querySelectorAll('.monaco-dialog-box')]
            .some((box) => box.textContent.includes('Unexpected error writing output file')), null, { timeout: 15000 })
            .catch(() => not('an output that cannot be written shows no "Unexpected error writing output file" box'));
        seen.box = await page.$$eval('.monaco-dialog-box', (boxes) => boxes.map((box) => box.textContent).join(' | '));
        await page.screenshot({ path: path.join(work, 'box.png') });
        await page.keyboard.press('Escape');
        fs.rmdirSync(blocked);
        await page.waitForTimeout(300);

        // F5 and F6 on rows files: the object file beside each, and the
        // converter's lines in the channel.
        for (const [name, key, verb] of [['words.bin', 'F5', 'convert2'], ['words.hex', 'F6', 'convert16']]) {
            const rows = path.join(project, name);
            const obj = rows.replace(/\.\w+$/, '.obj');
            fs.rmSync(obj, { force: true });
            await openFile(page, name);
            await page.click('.monaco-editor .view-lines');
            await page.keyboard.press(key);
            if ((await waitForFiles(page, [obj])).length > 0) {
                not(`${key} on ${name} wrote no ${path.basename(obj)}`);
                continue;
            }
            await page.waitForTimeout(500);
            const copy = path.join(work, 'expected', name);
            fs.copyFileSync(rows, copy);
            const expected = cliLines(verb, copy).map((line) => line.split(copy).join(rows));
            seen[`channel ${name}`] = await channelLines(page);
            if (JSON.stringify(seen[`channel ${name}`]) !== JSON.stringify(expected))
                not(`${key} on ${name}: the channel shows ${JSON.stringify(seen[`channel ${name}`])}; quorvel-cli prints ${JSON.stringify(expected)}`);
            if (!fs.readFileSync(obj).equals(fs.readFileSync(copy.replace(/\.\w+$/, '.obj'))))
                not(`${key} on ${name}: ${path.basename(obj)} differs from quorvel-cli's`);
        }

        // Another quorvel-cli typed into the Settings editor: used at once.
        await page.keyboard.press('Control+Comma');
        await page.waitForSelector('.settings-editor .suggest-input-container textarea, .settings-editor .settings-header input',
            { timeout: 20000 });
        await page.waitForTimeout(1000);
        await page.keyboard.type('quorvel.serverPath');
        // The setting belongs to the machine the server runs on: in
        // code-server, as in any remote window, it is the Remote tab's.
        await page.locator('.settings-editor .settings-tabs-widget .action-label', { hasText: /^Remote/ }).click()
            .catch(() => not('the Settings editor has no Remote tab'));
        const field = page.locator('.settings-editor input[aria-label="quorvel.serverPath"]');
        await field.waitFor({ timeout: 20000 }).catch(() => not('the Settings editor shows no quorvel.serverPath'));
        await field.click();
        await field.fill(otherCli);
        await page.keyboard.press('Tab');
        await page.waitForTimeout(500);
        await page.screenshot({ path: path.join(work, 'settings.png') });
        const started = () => fs.existsSync(otherLog) && fs.readFileSync(otherLog, 'utf8').split('\n');
        for (let i = 0; i < 100 && !(started() || []).includes('lsp'); ++i)
            await page.waitForTimeout(100);
        if (!(started() || []).includes('lsp'))
            not('quorvel.serverPath changed: the server named did not start');
        await openFile(page, 'errors.asm');
        await page.keyboard.press('Control+Shift+M');
        await expectProblems(page, 'errors.asm', 'assemble');
        await openFile(page, 'labels.asm');
        await page.click('.monaco-editor .view-lines');
        await checkAssemble(page, 'F7 with quorvel.serverPath', () => page.keyboard.press('F7'));
        if (!(started() || []).includes('assemble'))
            not('F7 did not run the quorvel-cli quorvel.serverPath names');
        seen.otherCli = (started() || []).filter((line) => line !== '');
        await page.screenshot({ path: path.join(work, 'override.png') });
    } finally {
        // Where it stopped, to look at when something failed.
        await page.screenshot({ path: path.join(work, 'last.png') }).catch(() => {});
        await browser.close();
    }
    console.log(JSON.stringify(seen, null, 2));
    for (const problem of problems)
        console.log(`not so: ${problem}`);
    console.log(problems.length === 0 ? 'VS Code shows what the server says' : 'VS Code check failed');
    process.exit(problems.length === 0 ? 0 : 1);
}

main().catch((error) => {
    console.error(error);
    process.exit(1);
});
