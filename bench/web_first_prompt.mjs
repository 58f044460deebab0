// The web page's figures: the site's size, and in each engine named the time from the
// start of the page's load to its first prompt on the screen (the page's "first prompt"
// mark), on a first visit and on a later one that the offline worker serves, and on a
// first visit over a slow link (the test server's, 20 KB a second shared by every file).
//   node web_first_prompt.mjs VISITS ENGINE...   (VERSE_DRILL_SITE, VERSE_DRILL_TEST_PACKAGES)
import {readFileSync} from "node:fs";
import path from "node:path";
import {gzipSync} from "node:zlib";
import {launchEngine, waitInPage} from "../tests/web/engines.mjs";
import {filesOf, serveSite} from "../tests/web/site_server.mjs";

const site = process.env.VERSE_DRILL_SITE;
const [visits, ...engineNames] = process.argv.slice(2);
const files = filesOf(site);
const slowLink = 20 * 1024;  // bytes a second

function reportSize() {
  const bytes = files.map((name) => readFileSync(path.join(site, name)));
  const size = bytes.reduce((sum, file) => sum + file.length, 0);
  const compressed = bytes.reduce((sum, file) => sum + gzipSync(file, {level: 9}).length, 0);
  console.log(`site: ${files.length} files, ${size} bytes (${compressed} bytes gzipped file by file)`);
}

function timeOfFirstPrompt(page) {
  return waitInPage(page, "the first prompt",
                    () => performance.getEntriesByName("first prompt")[0]?.startTime);
}

function summary(times) {
  const sorted = times.slice().sort((a, b) => a - b);
  const median = sorted[Math.floor(sorted.length / 2)];
  return `median ${median.toFixed(0)} ms (${sorted[0].toFixed(0)} to ${sorted.at(-1).toFixed(0)})`;
}

async function measure(engine) {
  const browser = await launchEngine(engine);
  const first = [], later = [], slow = [];
  try {
    for (let visit = 0; visit < Number(visits); ++visit) {
      const served = await serveSite(site);  // an origin of its own: a first visit
      const page = await browser.newPage();
      await page.goto(served.base);
      first.push(await timeOfFirstPrompt(page));
      await waitInPage(page, "the worker",
                       async () => Boolean((await navigator.serviceWorker.getRegistration())?.active));
      await page.reload();
      await waitInPage(page, "the worker's control",
                       () => navigator.serviceWorker.controller !== null);
      later.push(await timeOfFirstPrompt(page));
      await page.close();
      await served.close();
    }
    const served = await serveSite(site);
    served.rate = slowLink;
    const page = await browser.newPage();
    await page.goto(served.base);
    slow.push(await timeOfFirstPrompt(page));
    served.rate = null;
    await page.close();
    await served.close();
  } finally {
    await browser.close();
  }
  console.log(`${engine}: first prompt, first visit: ${summary(first)}; ` +
              `later visit, from the worker's cache: ${summary(later)}; ` +
              `first visit at 20 KB/s: ${summary(slow)}`);
}

reportSize();
for (const engine of engineNames)
  await measure(engine);
