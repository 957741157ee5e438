// Drives code-server in chromium: opens errors.asm, waits for the server's
// squiggles, reads the Problems panel, shows a hover, then opens clean.asm,
// presses F7 and checks the outputs written beside it. Prints what it saw
// and saves screenshots in the work folder; exits 1 when something is
// missing.
//
// node drive.js URL WORK_DIR CHROMIUM
'use strict';

const fs = require('fs');
const path = require('path');
const { chromium } = require('playwright-core');

const [url, work, executablePath] = process.argv.slice(2);
const problems = [];
const seen = {};

async function openFile(page, name) {
    await page.keyboard.press('Control+P');
    await page.waitForSelector('.quick-input-widget .quick-input-box input', { state: 'visible' });
    await page.keyboard.type(name);
    await page.waitForTimeout(800);
    await page.keyboard.press('Enter');
    await page.waitForSelector(`.tab[aria-label*="${name}"]`, { timeout: 20000 });
    await page.waitForTimeout(500);
}

async function main() {
    fs.writeFileSync(path.join(work, 'project', 'clean.asm'), '        .ORIG x3000\n        ADD R1, R1, #1\n        HALT\n        .END\n');
    const browser = await chromium.launch({ executablePath, headless: true, args: ['--no-sandbox', '--disable-gpu'] });
    try {
        const page = await browser.newPage({ viewport: { width: 1400, height: 900 } });
        await page.goto(url);
        await page.waitForSelector('.monaco-workbench', { timeout: 90000 });
        await page.waitForTimeout(3000);
        await openFile(page, 'errors.asm');
        await page.waitForSelector('.squiggly-error', { timeout: 30000 }).catch(() => problems.push('no error squiggles'));
        seen.languageMode = await page.textContent('.statusbar-item[id="status.editor.mode"]').catch(() => '');
        await page.keyboard.press('Control+Shift+M');
        await page.waitForSelector('.markers-panel .monaco-list-row', { timeout: 20000 }).catch(() => problems.push('no Problems rows'));
        seen.problems = await page.$$eval('.markers-panel .monaco-list-row', (rows) => rows.map((row) => row.textContent));
        await page.screenshot({ path: path.join(work, 'problems.png') });
        if (!seen.problems.some((text) => text.includes('can not be represented as a signed number in 5 bits')))
            problems.push('the Problems panel lacks the assembler\'s message');
        // A hover over ADD, with the mouse.
        await page.keyboard.press('Escape');
        await page.locator('.monaco-editor .view-lines span span', { hasText: /^ADD$/ }).first().hover();
        await page.waitForFunction(() => [...document.querySelectorAll('.monaco-hover')]
            .some((hover) => hover.textContent.includes('DR')), null, { timeout: 15000 })
            .catch(() => problems.push('no hover'));
        seen.hover = await page.$$eval('.monaco-hover', (hovers) => hovers.map((hover) => hover.textContent).join(' | '));
        await page.screenshot({ path: path.join(work, 'hover.png') });
        if (!/ADD DR, SR1, SR2/.test(seen.hover || ''))
            problems.push('the hover lacks ADD\'s forms');
        await page.keyboard.press('Escape');
        // F7 on a clean source: the outputs beside it, the progress lines.
        await openFile(page, 'clean.asm');
        await page.click('.monaco-editor .view-lines');
        await page.keyboard.press('F7');
        const obj = path.join(work, 'project', 'clean.obj');
        for (let i = 0; i < 100 && !fs.existsSync(obj); ++i)
            await page.waitForTimeout(100);
        seen.outputs = fs.readdirSync(path.join(work, 'project')).sort();
        if (!fs.existsSync(obj))
            problems.push('F7 wrote no clean.obj');
        await page.waitForTimeout(1000);
        seen.output = await page.textContent('.output-view .view-lines').catch(() => '');
        await page.screenshot({ path: path.join(work, 'assemble.png') });
    } finally {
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
