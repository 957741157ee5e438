// The web page in headless Chromium, used as a student would: opened from a
// folder (file://), a program with an error typed in, F7, the message list
// read and compared with the native quorvel-cli's messages, the error
// double-clicked to reach its line, the outputs downloaded and compared
// with the native outputs byte for byte, a file opened from disk and
// converted with F6.
// Usage: node tests/wasm/page-test.mjs NATIVE_CLI WORK_DIR [SCREENSHOT]
import { createRequire } from 'node:module';
import { execFileSync, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const require = createRequire(path.join(root, 'web/package.json'));
const { chromium } = require('playwright-core');
const [nativeCli, work, screenshot] = process.argv.slice(2).map((arg) => path.resolve(arg));
fs.mkdirSync(work, { recursive: true });

let failures = 0;
function check(what, ok, detail) {
  console.log(`${ok ? 'ok  ' : 'FAIL'} page: ${what}`);
  if (!ok) {
    failures += 1;
    if (detail !== undefined) console.log(`     ${detail}`);
  }
}

// What the native build says and writes for the same file.
function native(args, dir) {
  const run = spawnSync(nativeCli, args, { cwd: dir, encoding: 'latin1' });
  return { status: run.status, out: run.stdout, err: run.stderr };
}

const program = [
  '; sums two numbers',
  '.ORIG x3000',
  'LD R1, FIRST',
  'LD R2, SECOND',
  'ADD R3, R1, R9',
  'ST R3, SUM',
  'HALT',
  'FIRST .FILL #12',
  'SECOND .FILL #30',
  'SUM .BLKW 1',
  '.END',
  '',
].join('\n');
const errorLine = 5;

const browser = await chromium.launch({
  executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
  args: process.getuid && process.getuid() === 0 ? ['--no-sandbox'] : [],
});
try {
  const context = await browser.newContext({ acceptDownloads: true, viewport: { width: 1000, height: 700 } });
  const page = await context.newPage();
  const pageErrors = [];
  page.on('pageerror', (error) => pageErrors.push(String(error)));
  await page.goto(pathToFileURL(path.join(root, 'web/dist/index.html')).href);
  await page.waitForSelector('body[data-ready="true"]', { timeout: 30000 });
  check('opens from a folder', true);

  await page.click('.cm-content');
  await page.keyboard.type(program);
  const typed = await page.evaluate(() => window.quorvel.view.state.doc.toString());
  check('the typed program is the editor\'s text', typed === program, JSON.stringify(typed));
  // The live check marks the line as one pauses.
  const marker = await page.waitForSelector('.error-marker', { timeout: 10000 }).catch(() => null);
  check('a live marker appears while typing', marker !== null);
  if (marker) {
    const title = await marker.getAttribute('title');
    check('the marker says what is wrong', title === 'Register 9 does not exist', title);
    const markedLine = await page.evaluate(() => {
      const element = document.querySelector('.error-line');
      const view = window.quorvel.view;
      return view.state.doc.lineAt(view.posAtDOM(element)).number;
    });
    check(`the marked line is line ${errorLine}`, markedLine === errorLine, markedLine);
  }

  // F7, and the message list is the native messages.
  await page.keyboard.press('F7');
  await page.waitForSelector('body[data-translated="1"]');
  const rows = await page.$$eval('#messages .row', (elements) => elements.map((e) => e.textContent));
  const dir = path.join(work, 'native');
  fs.mkdirSync(dir, { recursive: true });
  fs.writeFileSync(path.join(dir, 'untitled.asm'), program);
  const expected = native(['assemble', 'untitled.asm'], dir);
  check('F7 lists the native build\'s messages', rows.join('\n') + '\n' === expected.out,
    JSON.stringify(rows));
  check('the native build had the error too', expected.status === 1);

  // Double-click on the error: the editor selects its line.
  await page.dblclick(`#messages .row:text-is("Line ${errorLine}: Register 9 does not exist")`);
  const landed = await page.evaluate(() => {
    const { state, hasFocus } = window.quorvel.view;
    const { from, to } = state.selection.main;
    return { line: state.doc.lineAt(from).number, text: state.sliceDoc(from, to), hasFocus };
  });
  check(`double-click lands on line ${errorLine}`, landed.line === errorLine && landed.hasFocus,
    JSON.stringify(landed));
  check('and selects it', landed.text === 'ADD R3, R1, R9', landed.text);
  if (screenshot) await page.screenshot({ path: screenshot });
  // Fix it where the selection is, then Enter on a message after an edit
  // above moves the line down: the message follows it.
  await page.keyboard.type('ADD R3, R1, R2');
  await page.evaluate(() => window.quorvel.view.dispatch({ changes: { from: 0, insert: '; moved\n' } }));
  await page.focus('#messages');
  await page.keyboard.press('Home');
  for (let i = 0; i < rows.findIndex((row) => row.startsWith(`Line ${errorLine}:`)); ++i) await page.keyboard.press('ArrowDown');
  await page.keyboard.press('Enter');
  const entered = await page.evaluate(() => {
    const { state } = window.quorvel.view;
    return state.doc.lineAt(state.selection.main.from).number;
  });
  check('Enter on the message reaches its line where the edits moved it', entered === errorLine + 1, entered);
  const markersAfterFix = await page.waitForFunction(() => !document.querySelector('.error-marker'), null, { timeout: 10000 })
    .then(() => true, () => false);
  check('the marker goes when the error is fixed', markersAfterFix);

  // Assemble the fixed program and download each output and all of them.
  await page.click('#assemble');
  await page.waitForSelector('body[data-translated="2"]');
  const fixed = await page.evaluate(() => window.quorvel.view.state.doc.toString());
  fs.writeFileSync(path.join(dir, 'untitled.asm'), fixed);
  const clean = native(['assemble', 'untitled.asm'], dir);
  const cleanRows = await page.$$eval('#messages .row', (elements) => elements.map((e) => e.textContent));
  check('Assemble of the fixed program lists the native messages', cleanRows.join('\n') + '\n' === clean.out,
    JSON.stringify(cleanRows));
  for (const ext of ['obj', 'bin', 'hex', 'sym', 'lst']) {
    const [download] = await Promise.all([page.waitForEvent('download'), page.click(`#download-${ext}`)]);
    const saved = path.join(work, download.suggestedFilename());
    await download.saveAs(saved);
    check(`the downloaded ${download.suggestedFilename()} is the native one`,
      fs.readFileSync(saved).equals(fs.readFileSync(path.join(dir, `untitled.${ext}`))));
  }
  const [all] = await Promise.all([page.waitForEvent('download'), page.click('#download-all')]);
  const zipPath = path.join(work, all.suggestedFilename());
  await all.saveAs(zipPath);
  const unzipped = path.join(work, 'unzipped');
  fs.mkdirSync(unzipped, { recursive: true });
  const unzip = spawnSync('python3', ['-c',
    'import sys, zipfile; zipfile.ZipFile(sys.argv[1]).extractall(sys.argv[2])', zipPath, unzipped]);
  check('All downloads a .zip of the five', unzip.status === 0 &&
    ['obj', 'bin', 'hex', 'sym', 'lst'].every((ext) =>
      fs.existsSync(path.join(unzipped, `untitled.${ext}`)) &&
      fs.readFileSync(path.join(unzipped, `untitled.${ext}`)).equals(fs.readFileSync(path.join(dir, `untitled.${ext}`)))));

  // Open the native .hex from disk and convert it with F6; open rows with
  // an error and convert with F5.
  await page.setInputFiles('#open-file', path.join(dir, 'untitled.hex'));
  await page.waitForFunction(() => document.title.startsWith('untitled.hex'));
  await page.click('.cm-content');
  await page.keyboard.press('F6');
  await page.waitForSelector('body[data-translated="3"]');
  const [obj] = await Promise.all([page.waitForEvent('download'), page.click('#download-obj')]);
  await obj.saveAs(path.join(work, 'converted.obj'));
  check('F6 on the opened .hex gives the native .obj',
    fs.readFileSync(path.join(work, 'converted.obj')).equals(fs.readFileSync(path.join(dir, 'untitled.obj'))));
  fs.writeFileSync(path.join(dir, 'rows.bin'), '0001001001100001\n0001001\r\n2\n');
  await page.setInputFiles('#open-file', path.join(dir, 'rows.bin'));
  await page.waitForFunction(() => document.title.startsWith('rows.bin'));
  await page.keyboard.press('F5');
  await page.waitForSelector('body[data-translated="4"]');
  const convertRows = await page.$$eval('#messages .row', (elements) => elements.map((e) => e.textContent));
  const converted = native(['convert2', 'rows.bin'], dir);
  check('F5 on rows with errors lists the native messages', convertRows.join('\n') + '\n' === converted.out,
    JSON.stringify(convertRows));

  // A file that is not UTF-8, with a NUL, CR LF and a lone CR: the same
  // bytes reach the assembler, and each stray byte shows as the window
  // shows it.
  const strange = Buffer.from('.ORIG x3000\r\n.STRINGZ "a\0b\xff"\r\n\xfe\xc0 BAD\rADD\n.END\n', 'latin1');
  fs.writeFileSync(path.join(dir, 'strange.asm'), strange);
  await page.setInputFiles('#open-file', path.join(dir, 'strange.asm'));
  await page.waitForFunction(() => document.title.startsWith('strange.asm'));
  await page.keyboard.press('F7');
  await page.waitForSelector('body[data-translated="5"]');
  const strangeRows = await page.$$eval('#messages .row', (elements) => elements.map((e) =>
    [...e.childNodes].map((n) => (n.nodeType === 3 ? n.textContent : `[${n.textContent}]`)).join('')));
  const strangeNative = native(['assemble', 'strange.asm'], dir);
  const shown = strangeNative.out.replace(/[\x80-\xff]/g, (c) => `[x${c.charCodeAt(0).toString(16).toUpperCase()}]`);
  check('bytes that are not UTF-8: the native messages, each stray byte boxed', strangeRows.join('\n') + '\n' === shown,
    JSON.stringify(strangeRows) + ' ' + JSON.stringify(shown));
  fs.writeFileSync(path.join(dir, 'strings.asm'), Buffer.from('.ORIG x3000\r\n.STRINGZ "a\0b\xff\r"\r\n.END\n', 'latin1'));
  await page.setInputFiles('#open-file', path.join(dir, 'strings.asm'));
  await page.waitForFunction(() => document.title.startsWith('strings.asm'));
  await page.keyboard.press('F7');
  await page.waitForSelector('body[data-translated="6"]');
  const stringsNative = native(['assemble', 'strings.asm'], dir);
  const [stringsObj] = await Promise.all([page.waitForEvent('download'), page.click('#download-obj')]);
  await stringsObj.saveAs(path.join(work, 'strings.obj'));
  const [savedSource] = await Promise.all([page.waitForEvent('download'), page.keyboard.press('Control+s')]);
  await savedSource.saveAs(path.join(work, 'saved.asm'));
  check('Ctrl+S saves the opened file\'s very bytes (CR LF as LF)', savedSource.suggestedFilename() === 'strings.asm' &&
    fs.readFileSync(path.join(work, 'saved.asm')).equals(Buffer.from('.ORIG x3000\n.STRINGZ "a\0b\xff\r"\n.END\n', 'latin1')));
  check('a string of such bytes: the native .obj', stringsNative.status === 0 &&
    fs.readFileSync(path.join(work, 'strings.obj')).equals(fs.readFileSync(path.join(dir, 'strings.obj'))));

  // Large and hostile texts: the page answers at once while the worker
  // checks them, and typing goes on.
  const lines = ['.ORIG x3000'];
  for (let i = 0; i < 100000; ++i) lines.push('ADD R1, R2, #99 ; out of range');
  fs.writeFileSync(path.join(dir, 'many.asm'), lines.join('\n') + '\n.END\n');
  fs.writeFileSync(path.join(dir, 'nuls.asm'), Buffer.alloc(1 << 20));
  for (const name of ['many.asm', 'nuls.asm']) {
    await page.setInputFiles('#open-file', path.join(dir, name));
    await page.waitForFunction((n) => document.title.startsWith(n), name);
    await page.click('.cm-content');
    let slowest = 0;
    for (let i = 0; i < 10; ++i) {
      const started = Date.now();
      await page.keyboard.type('x');
      await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(resolve)));
      slowest = Math.max(slowest, Date.now() - started);
      await page.waitForTimeout(150);
    }
    check(`${name}: each key shows within a second while it is checked`, slowest < 1000, `${slowest} ms`);
  }
  check('nothing went wrong in the page', pageErrors.length === 0, pageErrors.join('; '));
} finally {
  await browser.close();
}
process.exit(failures ? 1 : 0);
