// The browser tests' shared steps, in one engine (VERSE_DRILL_ENGINE: chromium, firefox or
// webkit): the browser launched once a file, the native program (VERSE_DRILL_PROGRAM) as
// the reference each page's dialogue is compared with, the built site (VERSE_DRILL_SITE)
// served on an origin of its own for each page, and the waits, builds and states of the
// offline worker that the tests' files share.
import {test as nodeTest, before, after} from "node:test";
import assert from "node:assert/strict";
import {spawnSync} from "node:child_process";
import {cpSync, mkdtempSync, readFileSync, rmSync, writeFileSync} from "node:fs";
import {tmpdir} from "node:os";
import path from "node:path";
import {fileURLToPath} from "node:url";
import {callInPage, deadline, isBrowserCrash, launchEngine, waitInPage} from "./engines.mjs";
import {dialogueText, expectedRows} from "./expected_dialogue.mjs";
import {serveSite} from "./site_server.mjs";

export {callInPage, deadline, waitInPage, dialogueText};

export const engine = process.env.VERSE_DRILL_ENGINE || "chromium";
const program = process.env.VERSE_DRILL_PROGRAM;
export const site = process.env.VERSE_DRILL_SITE;
const sourceDir = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../..");

// WebKitGTK's page process can die under load (MiniBrowser prints "WebProcess CRASHED").
// That is the browser's fault, not the page's: a test (or a row of one) that meets it is run
// once more, in a browser started afresh, and the crash is told. Any other failure stands.
function runOnceMoreAfterCrash(fn) {
  return async (t) => {
    const rowTest = (name, rowFn) => t.test(name, runOnceMoreAfterCrash(rowFn));
    const withRows = new Proxy(t, {
      get: (context, key) => key === "test" ? rowTest
          : typeof context[key] === "function" ? context[key].bind(context) : context[key],
    });
    try {
      return await fn(withRows);
    } catch (error) {
      if (engine !== "webkit" || !isBrowserCrash(error))
        throw error;
      t.diagnostic(`the browser crashed (${error.message}): run once more`);
      console.error(`# the browser crashed (${error.message}): run once more`);
      return fn(withRows);
    }
  };
}
export const test = (name, fn) => nodeTest(name, runOnceMoreAfterCrash(fn));

// The native program's whole output for input over a pipe.
export function runNative(input) {
  const run = spawnSync(program, [], {input, encoding: "utf8", timeout: 20000});
  assert.equal(run.status, 0, `the native program failed: ${run.stderr}`);
  return run.stdout;
}

// What the page must show for lines typed one after another (then the End control, if
// ended): the native program's output, with each line it reads echoed where the
// program stood when it read it. The program is fed over a pipe as a terminal feeds it:
// of a line that answers the end-of-pass question only the first character counts, the
// rest being thrown away, so only that character is fed. feed gives what a terminal hands
// the program of a line (a line longer than the program keeps is cut).
export function expectedTranscript(lines, ended, feed = (line) => line) {
  let fed = "", shown = "", outputShown = 0;
  for (let count = 0;; ++count) {
    const output = runNative(fed);
    const goesOn = count < lines.length && runNative(fed + "\u00a7\n") !== output;
    // Input ending at the question writes a newline that the next line comes before.
    const atQuestion = output.endsWith(dialogueText("question") + "\n");
    const beforeRead = atQuestion && (goesOn || !ended) ? output.slice(0, -1) : output;
    shown += beforeRead.slice(outputShown);
    outputShown = beforeRead.length;
    if (!goesOn)
      return shown;
    shown += lines[count] + "\n";
    fed += atQuestion ? lines[count].slice(0, 1) || "\n" : feed(lines[count]) + "\n";
  }
}

export let browser, answers, firstPrompt;
export const opened = [];  // what a failing test leaves open is closed after all

before(async () => {
  answers = expectedRows.map((row) => row.text);
  firstPrompt = runNative("").split("\n\n").pop();
  browser = await launchEngine(engine);
});

after(async () => {
  for (const thing of opened.reverse())
    await thing.close().catch(() => {});
  await browser?.close();
});

// Opens the site (or the given server's) in a fresh page, its program waiting for a line.
export async function openPage(options = {}, served = null) {
  if (served === null) {
    served = await serveSite(site);
    opened.push(served);
  }
  const page = await browser.newPage(options);
  opened.push(page);
  page.served = served;
  await page.goto(served.base);
  await waitForFirstPrompt(page);
  return page;
}

export async function closePage(page) {
  assert.deepEqual(page.problems, []);
  await page.close();
}

export function waitForFirstPrompt(page) {
  return waitInPage(page, "the first prompt", (text) => {
    const shown = document.getElementById("transcript").textContent;
    return shown.endsWith(text) && document.activeElement.id === "line";
  }, firstPrompt);
}

export function transcriptOf(page) {
  return callInPage(page, () => document.getElementById("transcript").textContent);
}

// Each line typed from the keyboard and handed over with Enter.
export async function typeLines(page, lines) {
  for (const line of lines) {
    if (line !== "")
      await page.type("#line", line);
    await page.press("#line", "Enter");
  }
}

// Waits until the transcript is the one expected. Gives up as soon as it has stayed the same
// for quietMilliseconds while the page waits for a line or its run has ended (nothing more
// comes then), or at the deadline; the comparison then shows the difference.
const quietMilliseconds = 2000;
export async function waitForTranscript(page, expected) {
  const end = Date.now() + deadline;
  let quietSince = Date.now(), last = null, why = `the deadline of ${deadline / 1000} s passed`;
  while (Date.now() <= end) {
    const now = await callInPage(page, () => ({
      text: document.getElementById("transcript").textContent,
      waiting: !document.getElementById("line").disabled,
      ended: !document.getElementById("restart").hidden,
    }));
    if (now.text === expected)
      return;
    if (last === null || now.text !== last.text || !(now.waiting || now.ended))
      quietSince = Date.now();
    else if (Date.now() - quietSince >= quietMilliseconds) {
      why = `the transcript stayed so for ${quietMilliseconds / 1000} s, ` +
            (now.ended ? "the run having ended" : "the page waiting for a line");
      break;
    }
    last = now;
    await new Promise((resolve) => setTimeout(resolve, 20));
  }
  assert.equal(await transcriptOf(page), expected, `awaited the transcript below; ${why}`);
}

// Ends the input from the page's own control, which asks first.
export async function endFromThePage(page) {
  await page.click("#end");
  await waitInPage(page, "the question to end the run",
                   () => !document.getElementById("ending").hidden);
  await page.click("#end-yes");
}

export function waitForEnd(page) {
  return waitInPage(page, "the end of the run",
                    () => !document.getElementById("restart").hidden);
}

// Copies text from a text area of the test's with Ctrl-C and pastes it into the input with
// Ctrl-V: the clipboard's own way in.
export async function pasteThroughClipboard(page, text) {
  await callInPage(page, (copied) => {
    const area = document.createElement("textarea");
    area.id = "copied";
    area.value = copied;
    document.body.append(area);
    area.select();
    return true;
  }, text);
  await page.pressWithControl("#copied", "c");
  await callInPage(page, () => document.getElementById("copied").remove() ?? true);
  await page.pressWithControl("#line", "v");
}

// The columns a row of the transcript holds, and for each marker the place of its caret
// and of the character it marks (the answer echoed just before it), from the layout.
export function measureMarkers() {
  const transcript = document.getElementById("transcript");
  const boxOf = (node, index) => {
    const range = document.createRange();
    range.setStart(node, index);
    range.setEnd(node, index + 1);
    const box = range.getBoundingClientRect();
    return {left: box.left, top: box.top};
  };
  return [...transcript.querySelectorAll("span[role=img]")].map((marker) => {
    const before = document.createTreeWalker(transcript, NodeFilter.SHOW_TEXT);
    before.currentNode = marker.firstChild;
    const answer = before.previousNode();  // the text just before the marker
    const caretIndex = marker.textContent.length - 1;
    return {caret: boxOf(marker.firstChild, caretIndex), marked: boxOf(answer, caretIndex),
            firstOfAnswer: boxOf(answer, 0), label: marker.getAttribute("aria-label")};
  });
}

// The network is cut by the driver where it can (Chromium, Firefox); WebDriver classic
// cannot, so for WebKit the server stops answering, which is what a dead network does.
// Either way the server notes every request that still reaches it.
export async function cutNetwork(page, cut) {
  page.served.offline = cut;
  if (page.setOffline)
    await page.setOffline(cut);
}

// A worker is active only once its cache is filled. Its state is not asked for: WebKit
// goes on telling "activating" to a page that was loaded while the worker activated.
// The caches are those of the copy of the site at scope.
// With the files expected, it waits until the cache holds them: a cache dropped and filled
// again is seen on the way, empty or part filled. At the deadline it returns what it saw
// last, for the comparison to show.
export async function waitForCache(page, scope = "/", expected = null) {
  const seen = () => waitInPage(page, "the worker's cache", async (scope) => {
    const registration = await navigator.serviceWorker.getRegistration();
    if (!registration?.active)
      return false;
    const names = (await caches.keys()).filter((name) => name.startsWith(`verse-drill ${scope} `));
    if (names.length !== 1)
      return false;
    const cache = await caches.open(names[0]);
    const kept = (await cache.keys()).map((request) => new URL(request.url).pathname.slice(scope.length));
    return {name: names[0], kept: kept.sort()};
  }, scope);
  for (const end = Date.now() + deadline;;) {
    const cache = await seen();
    if (expected === null || JSON.stringify(cache) === JSON.stringify(expected) ||
        Date.now() > end)
      return cache;
    await new Promise((resolve) => setTimeout(resolve, 20));
  }
}

// Asserts that the worker's cache comes to be the one expected (filesKept's).
export async function expectCache(page, expected, scope = "/") {
  assert.deepEqual(await waitForCache(page, scope, expected), expected);
}

// The cache a build's worker fills, as the worker names it, and the files it keeps.
export function filesKept(folder, scope = "/") {
  const worker = readFileSync(path.join(folder, "service-worker.js"), "utf8");
  return {name: `verse-drill ${scope} ` + /const build = "(\w+)";/.exec(worker)[1],
          kept: Object.keys(JSON.parse(/const digests = (\{.*\});/.exec(worker)[1])).sort()};
}

// How the engines report a policy's refusal of the program.
export const refusedByPolicy = /Content.Security.Policy|unsafe-eval|WebAssembly/i;

export const filterPage = {status: 200, body: "<!doctype html><title>Blocked</title><p>This site is blocked."};

// The program's version, which the banner shows: what tells one build's program from another's.
export function versionOf(transcript) {
  return /Version (\d+\.\d+)/.exec(transcript)?.[1] ?? null;
}

// Writes a build's page, from the page's template with its title changed to title, and
// its worker into folder, by the build's own script.
export function writeBuild(folder, title) {
  const template = `${folder}-page.html`;  // beside the site's files, not among them
  const retitled = (text) => text.replace("<title>verse-drill", `<title>${title}`);
  writeFileSync(template, retitled(readFileSync(path.join(sourceDir, "web/index.html"), "utf8")));
  const index = path.join(folder, "index.html");
  writeFileSync(index, retitled(readFileSync(index, "utf8")));
  try {
    const written = spawnSync(process.env.VERSE_DRILL_CMAKE || "cmake",
                              [`-DSITE_DIR=${folder}`, `-DFILES=${filesKept(site).kept.join(";")}`,
                               `-DTEMPLATE=${path.join(sourceDir, "web/service-worker.js.in")}`,
                               `-DPAGE_TEMPLATE=${template}`,
                               "-P", path.join(sourceDir, "web/write-service-worker.cmake")],
                              {encoding: "utf8"});
    assert.equal(written.status, 0, written.stderr);
  } finally {
    rmSync(template, {force: true});
  }
}

// A build of the site of its own, in a folder that goes when the tests end: the page's
// title and the program's version differ from the site's; its worker is the build's.
export function buildAnew() {
  const folder = mkdtempSync(path.join(tmpdir(), "verse-drill-site-"));
  opened.push({close: async () => rmSync(folder, {recursive: true, force: true})});
  cpSync(site, folder, {recursive: true});
  const program = path.join(folder, "verse-drill.wasm");
  const bytes = readFileSync(program);
  const [from, to] = [Number(versionOf(runNative(""))), 9.99].map((version) => {
    const number = Buffer.alloc(8);
    number.writeDoubleLE(version);
    return number;
  });
  const at = bytes.indexOf(from);
  assert.ok(at >= 0 && bytes.indexOf(from, at + 1) < 0, "the program's version is not there once");
  to.copy(bytes, at);
  writeFileSync(program, bytes);
  writeBuild(folder, newBuild.title);
  return folder;
}

export const oldBuild = {title: "verse-drill", version: null};  // its version is the native program's
export const newBuild = {title: "verse-drill, new", version: "9.99"};

// The build the page shows, if it is the one wanted (or any, for want null): its title
// and its program's, at its first prompt.
export function shownBuild(want, firstPrompt) {
  const transcript = document.getElementById("transcript").textContent;
  const shown = {title: document.title, version: /Version (\d+\.\d+)/.exec(transcript)?.[1] ?? null,
                 prompted: transcript.endsWith(firstPrompt) && document.activeElement.id === "line"};
  const wanted = want === null ||
                 (shown.prompted && shown.title === want.title && shown.version === want.version);
  return wanted && shown;
}

// Waits for the page of the build expected, whole. A page of one build with the other's
// program never passes.
export async function waitForBuild(page, expected) {
  const want = {...expected, version: expected.version ?? versionOf(runNative(""))};
  try {
    await waitInPage(page, "the build's page", shownBuild, want, firstPrompt);
  } catch {
    // Let the comparison show what is there.
  }
  assert.deepEqual(await callInPage(page, shownBuild, null, firstPrompt), {...want, prompted: true});
}

// Waits until what the server has seen makes condition true; only a hang takes the deadline.
export async function waitForServer(what, condition) {
  for (const end = Date.now() + deadline; !condition();) {
    assert.ok(Date.now() < end, `waited ${deadline / 1000} s for ${what}`);
    await new Promise((resolve) => setTimeout(resolve, 20));
  }
}

// The site's files the worker asked for anew, the page's own check of its worker left out.
export function siteFilesAskedAnew(served) {
  return served.askedAnew.filter((name) => name !== "service-worker.js");
}

// A page whose copy for offline visits failed before tries again only after a wait;
// this waits until it has decided to put it off.
export function waitForOfflineCopyPutOff(page) {
  return waitInPage(page, "the page putting its offline copy off", () =>
      performance.getEntriesByName("offline copy put off").length > 0);
}

// Ends the page's wait before it tries to keep its copy for offline visits again.
export async function endTheWaitForRetry(page) {
  const noted = await callInPage(page, () => {
    const name = `verse-drill offline copy ${location.pathname.replace(/[^/]*$/, "")}`;
    const record = JSON.parse(localStorage.getItem(name));
    localStorage.setItem(name, JSON.stringify({...record, retryAt: 0}));
    return record !== null;
  });
  assert.equal(noted, true, "the page noted no failed offline copy");
}

// Waits until the worker's filling of a cache has asked for every file and then ended,
// well or not; the server's note of what was asked anew is cleared before.
export async function waitForInstallToEnd(page, served) {
  await waitForServer("the worker's requests for every file",
                      () => filesKept(site).kept.every((name) => served.askedAnew.includes(name)));
  await waitInPage(page, "the end of the install", async () =>
                   !(await navigator.serviceWorker.getRegistration())?.installing);
  served.askedAnew.length = 0;
}

// The caches of the copy of the site at scope.
export function cachesOf(page, scope = "/") {
  return callInPage(page, async (scope) =>
                    (await caches.keys()).filter((name) => name.startsWith(`verse-drill ${scope} `)),
                    scope);
}

// A page in each state of the worker: none (never visited), installing (its first visit's
// worker waiting for the server's answer to its index.html, which release gives, or
// another answer), active (visited, its cache filled, the page a later visit's that it
// serves), stale (active, and the server now has a new build).
export async function enterState(state) {
  const served = await serveSite(site);
  opened.push(served);
  const page = await browser.newPage();
  opened.push(page);
  page.served = served;
  if (state === "none")
    return {page, served};
  if (state === "installing") {
    let release;
    const held = new Promise((resolve) => release = resolve);
    served.hold = (name, anew) => name === "index.html" && anew ? held : null;
    await page.goto(served.base);
    await waitForFirstPrompt(page);
    await waitForServer("the worker's request for index.html",
                        () => served.askedAnew.includes("index.html"));
    served.hold = null;
    return {page, served, release};
  }
  await page.goto(served.base);
  await waitForFirstPrompt(page);
  await waitForCache(page);
  await page.reload();
  await waitInPage(page, "the worker's page", () => navigator.serviceWorker.controller !== null);
  await waitForFirstPrompt(page);
  served.askedAnew.length = 0;
  if (state === "stale")
    served.folder = buildAnew();
  return {page, served};
}

// A page that reloads itself (a new build taking over, a cache dropped) while its icons
// load: Firefox reports each icon's request cut off on the way as the worker's error.
// What a test makes go wrong on purpose (a policy's refusal, a file missing) the browser
// reports too: expected names it.
export async function closeReloadedPage(page, expected = /^$/) {
  const cutOff = /^Error: Failed to load ‘[^’]*\/icon[-\w]*\.(png|svg)’\. A ServiceWorker intercepted the request and encountered an unexpected error\.$/;
  assert.deepEqual(page.problems.filter((problem) => !cutOff.test(problem) &&
                                                     !expected.test(problem)), []);
  await page.close();
}

// Opens the site in a new page with its program held back until release() is called.
export async function openPageWithProgramHeld() {
  const served = await serveSite(site);
  opened.push(served);
  let release;
  const held = new Promise((resolve) => release = resolve);
  served.hold = (name) => name === "verse-drill.wasm" ? held : null;
  const page = await browser.newPage();
  opened.push(page);
  page.served = served;
  await page.goto(served.base);
  return {served, page, release};
}

// What a reader sees of the status, once it tells a failure (or the failure said
// matches): the text not hidden by the style, the markup's notice for a page where no
// script runs included.
export function visibleStatus(said = "could not be loaded:|has not started") {
  const status = document.getElementById("status");
  if (status === null)
    return false;
  const isShown = (node) => node.nodeType === Node.TEXT_NODE ||
                            (getComputedStyle(node).visibility === "visible" &&
                             getComputedStyle(node).display !== "none");
  const notStarted = document.getElementById("not-started");
  const nodes = [...status.childNodes, ...(notStarted && isShown(notStarted) ? [notStarted] : [])];
  const shown = nodes.filter(isShown).map((node) => node.textContent).join("").replace(/\s+/g, " ");
  return new RegExp(said).test(shown) && shown;
}
