// The web page's F7 on a program, in headless Chromium: the program is
// opened from disk as a student would, then F7 is pressed RUNS times, each
// timed from the key to the messages in the list. Prints the median in
// milliseconds and the number of messages listed.
// Usage: node bench/page-f7.mjs PROGRAM [RUNS]
import { createRequire } from 'node:module';
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const { chromium } = createRequire(path.join(root, 'web/package.json'))('playwright-core');
const program = path.resolve(process.argv[2]);
const runs = Number(process.argv[3] || 5);

const browser = await chromium.launch({
  executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
  args: process.getuid && process.getuid() === 0 ? ['--no-sandbox'] : [],
});
try {
  const page = await browser.newPage({ viewport: { width: 1000, height: 700 } });
  await page.goto(pathToFileURL(path.join(root, 'web/dist/index.html')).href);
  await page.waitForSelector('body[data-ready="true"]', { timeout: 30000 });
  await page.setInputFiles('#open-file', program);
  await page.waitForFunction((name) => document.title.startsWith(name), path.basename(program));
  await page.click('.cm-content');
  const times = [];
  let rows = 0;
  for (let run = 1; run <= runs + 1; ++run) {
    const started = Date.now();
    await page.keyboard.press('F7');
    await page.waitForSelector(`body[data-translated="${run}"] #messages .row`, { timeout: 120000 });
    // The first round warms the page up and is not counted.
    if (run > 1) times.push(Date.now() - started);
    rows = await page.evaluate(() => window.quorvel.messages().length);
  }
  times.sort((a, b) => a - b);
  console.log(`${times[Math.floor(times.length / 2)]} ${rows}`);
} finally {
  await browser.close();
}
