// The web page's figures: the site's size, and in each engine named the time from the
// start of the page's load to its first prompt on the screen (the page's "first prompt"
// mark), on a first visit and on a later one that the offline worker serves.
//   node web_first_prompt.mjs VISITS ENGINE...   (VERSE_DRILL_SITE, VERSE_DRILL_TEST_PACKAGES)
import {readFileSync, readdirSync, statSync} from "node:fs";
import {createServer} from "node:http";
import path from "node:path";
import {gzipSync} from "node:zlib";
import {launchEngine, waitInPage} from "../tests/web/engines.mjs";

const site = process.env.VERSE_DRILL_SITE;
const [visits, ...engineNames] = process.argv.slice(2);
const types = {".html": "text/html", ".js": "text/javascript", ".css": "text/css",
               ".wasm": "application/wasm", ".webmanifest": "application/manifest+json",
               ".png": "image/png", ".svg": "image/svg+xml"};
const files = readdirSync(site).filter((name) => statSync(path.join(site, name)).isFile());

function reportSize() {
  const bytes = files.map((name) => readFileSync(path.join(site, name)));
  const size = bytes.reduce((sum, file) => sum + file.length, 0);
  const compressed = bytes.reduce((sum, file) => sum + gzipSync(file, {level: 9}).length, 0);
  console.log(`site: ${files.length} files, ${size} bytes (${compressed} bytes gzipped file by file)`);
}

// Each visit on an origin of its own, so that the first is a first visit.
async function serve() {
  const server = createServer((request, response) => {
    const name = decodeURIComponent(new URL(request.url, "http://x").pathname).slice(1) ||
                 "index.html";
    if (!files.includes(name)) {
      response.writeHead(404).end();
      return;
    }
    response.writeHead(200, {"Content-Type": types[path.extname(name)] ?? "text/plain"});
    response.end(readFileSync(path.join(site, name)));
  });
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  return {base: `http://127.0.0.1:${server.address().port}/`,
          close: () => new Promise((resolve) => {
            server.closeAllConnections();
            server.close(resolve);
          })};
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
  const first = [], later = [];
  try {
    for (let visit = 0; visit < Number(visits); ++visit) {
      const served = await serve();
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
  } finally {
    await browser.close();
  }
  console.log(`${engine}: first prompt, first visit: ${summary(first)}; ` +
              `later visit, from the worker's cache: ${summary(later)}`);
}

reportSize();
for (const engine of engineNames)
  await measure(engine);
