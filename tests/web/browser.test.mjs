// The web page in one browser engine (VERSE_DRILL_ENGINE: chromium, firefox or webkit):
// lines typed into the page give the transcript that the native program gives for the
// same lines, each line echoed where a terminal echoes it; the caret stands under the
// first wrong character at every width; a screen reader hears each read once; the site
// works offline and a new build replaces the old one whole. The native program
// (VERSE_DRILL_PROGRAM) is the reference; the site is VERSE_DRILL_SITE.
import {test as nodeTest, before, after} from "node:test";
import assert from "node:assert/strict";
import {spawnSync} from "node:child_process";
import {cpSync, mkdtempSync, readFileSync, rmSync, statSync, writeFileSync} from "node:fs";
import {networkInterfaces, tmpdir} from "node:os";
import path from "node:path";
import {fileURLToPath, pathToFileURL} from "node:url";
import {callInPage, deadline, isBrowserCrash, launchEngine, resolvePackage, waitInPage} from
    "./engines.mjs";
import {dialogueText, expectedRows} from "./expected_dialogue.mjs";
import {filesOf, serveSite} from "./site_server.mjs";

const engine = process.env.VERSE_DRILL_ENGINE || "chromium";
const program = process.env.VERSE_DRILL_PROGRAM;
const site = process.env.VERSE_DRILL_SITE;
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
const test = (name, fn) => nodeTest(name, runOnceMoreAfterCrash(fn));

// The native program's whole output for input over a pipe.
function runNative(input) {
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
function expectedTranscript(lines, ended, feed = (line) => line) {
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


let browser, answers, firstPrompt;
const opened = [];  // what a failing test leaves open is closed after all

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
async function openPage(options = {}, served = null) {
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

async function closePage(page) {
  assert.deepEqual(page.problems, []);
  await page.close();
}

function waitForFirstPrompt(page) {
  return waitInPage(page, "the first prompt", (text) => {
    const shown = document.getElementById("transcript").textContent;
    return shown.endsWith(text) && document.activeElement.id === "line";
  }, firstPrompt);
}

function transcriptOf(page) {
  return callInPage(page, () => document.getElementById("transcript").textContent);
}

// Each line typed from the keyboard and handed over with Enter.
async function typeLines(page, lines) {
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
async function waitForTranscript(page, expected) {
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
async function endFromThePage(page) {
  await page.click("#end");
  await waitInPage(page, "the question to end the run",
                   () => !document.getElementById("ending").hidden);
  await page.click("#end-yes");
}

function waitForEnd(page) {
  return waitInPage(page, "the end of the run",
                    () => !document.getElementById("restart").hidden);
}

function cases() {
  const pass = answers.slice();
  return [
    {what: "a whole pass, then n", lines: [...pass, "n"]},
    {what: "a wrong answer and its marker",
     lines: ["All scripture is given by inspiration of god,", answers[0], "quit"]},
    {what: "every command in mixed case",
     lines: [answers[0], "HeLp", "?", answers[1], "AgAiN", "gOtO lEcTuRe 3, VeRsE 1", "Quit"]},
    {what: "GOTO a label that is not there",
     lines: ["goto lecture 9, verse 9", "goto Lecture 4,verse 1"], end: true},
    {what: "the end-of-pass reply yes please",
     lines: [...pass, "yes please", answers[0], "QUIT"]},
    {what: "QUIT at once", lines: ["quit"]},
    {what: "end of input at the first prompt", lines: [], end: true},
    {what: "end of input at the end-of-pass question", lines: pass, end: true},
  ];
}

test(`${engine}: lines typed into the page give the native program's dialogue`, async (t) => {
  for (const c of cases()) {
    await t.test(c.what, async () => {
      const page = await openPage();
      await typeLines(page, c.lines);
      if (c.end)
        await endFromThePage(page);
      await waitForTranscript(page, expectedTranscript(c.lines, c.end === true));
      await waitForEnd(page);
      await closePage(page);
    });
  }
});

// Copies text from a text area of the test's with Ctrl-C and pastes it into the input with
// Ctrl-V: the clipboard's own way in.
async function pasteThroughClipboard(page, text) {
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

test(`${engine}: lines pasted at once are read one a prompt, each echoed above its verdict`,
     async () => {
  const page = await openPage();
  const pasted = [answers[0], answers[1], "wrong"];
  await pasteThroughClipboard(page, pasted.join("\n") + "\nqu");
  // the last piece stays to be edited
  assert.equal(await callInPage(page, () => document.getElementById("line").value), "qu");
  await page.type("#line", "it");
  await page.press("#line", "Enter");
  await waitForTranscript(page, expectedTranscript([...pasted, "quit"], false));
  await closePage(page);
});

function waitForEndQuestion(page) {
  return waitInPage(page, "the question to end the run", () =>
      !document.getElementById("ending").hidden && document.activeElement.id === "end-no");
}

// With Caps Lock on, Ctrl-D comes as the key "D" without Shift, which is what the
// drivers send for "D". Ctrl-D is also the browser's bookmark key, pressed by chance: in
// the empty line it asks, as End the run does, and ends the input only on a yes.
test(`${engine}: Ctrl-D in the empty line asks to end the input, Caps Lock on or off`,
     async (t) => {
  for (const key of ["d", "D"]) {
    await t.test(`Control and ${key}`, async () => {
      const page = await openPage();
      await typeLines(page, [answers[0]]);
      await page.type("#line", "x");
      await page.pressWithControl("#line", key);  // not in an empty line: nothing
      assert.equal(await callInPage(page, () => document.getElementById("ending").hidden), true);
      await page.press("#line", "Enter");
      await page.pressWithControl("#line", key);
      await waitForEndQuestion(page);
      await page.click("#end-no");
      await typeLines(page, ["y"]);
      await page.pressWithControl("#line", key);
      await waitForEndQuestion(page);
      await page.click("#end-yes");
      await waitForTranscript(page, expectedTranscript([answers[0], "x", "y"], true));
      await waitForEnd(page);
      await closePage(page);
    });
  }
});

// An input method's Enter that confirms a word comes as a keydown with isComposing while
// the composition lasts; no driver here composes, so the events are the input method's.
test(`${engine}: the Enter that ends an input method's composition hands over no line`,
     async () => {
  const page = await openPage();
  await page.type("#line", "wron");
  await callInPage(page, () => {
    const field = document.getElementById("line");
    field.dispatchEvent(new CompositionEvent("compositionstart", {bubbles: true, data: ""}));
    field.value += "g";
    field.dispatchEvent(new InputEvent("input", {bubbles: true, isComposing: true, data: "g"}));
    for (const type of ["keydown", "keypress", "keyup"]) {
      field.dispatchEvent(new KeyboardEvent(type, {key: "Enter", code: "Enter", keyCode: 229,
                                                   isComposing: true, bubbles: true,
                                                   cancelable: true}));
    }
    field.dispatchEvent(new CompositionEvent("compositionend", {bubbles: true, data: "g"}));
    return true;
  });
  assert.equal(await callInPage(page, () => document.getElementById("line").value), "wrong");
  await callInPage(page, () => document.getElementById("line").value = "");
  await typeLines(page, ["quit"]);
  await waitForTranscript(page, expectedTranscript(["quit"], false));
  await closePage(page);
});

test(`${engine}: what is typed is shown as text, never as markup`, async () => {
  const page = await openPage();
  const markup = "<img src=x onerror=alert(1)>";
  await typeLines(page, [markup, "goto " + markup, "quit"]);
  await waitForTranscript(page, expectedTranscript([markup, "goto " + markup, "quit"], false));
  assert.equal(await callInPage(page, () => document.querySelectorAll("#transcript img").length),
               0);
  await closePage(page);
});

test(`${engine}: the ended page starts a new run from the banner`, async () => {
  const page = await openPage();
  await typeLines(page, [answers[0], "quit"]);
  await waitForEnd(page);
  assert.equal(await callInPage(page, () => document.activeElement.id), "restart");
  await page.click("#restart");
  await waitForTranscript(page, runNative(""));
  assert.equal(await callInPage(page, () => document.activeElement.id), "line");
  await typeLines(page, ["quit"]);
  await waitForEnd(page);
  await closePage(page);
});

test(`${engine}: a program that cannot be loaded is told, and the input is off`, async (t) => {
  const rows = [
    {what: "no program file", omit: ["verse-drill.wasm"], reason: /answered 404 for verse-drill\.wasm/},
    {what: "no program script", omit: ["verse-drill.js"], reason: /answered 404 for verse-drill\.js/},
  ];
  for (const row of rows) {
    await t.test(row.what, async () => {
      const served = await serveSite(site, {omit: row.omit});
      opened.push(served);
      const page = await browser.newPage();
      opened.push(page);
      await page.goto(served.base);
      // The page first says it could not load, then why, once the server has been asked.
      const state = await waitInPage(page, "the failure's message", () => {
        const status = document.getElementById("status").textContent;
        return /could not be loaded:/.test(status) &&
               {status, disabled: document.getElementById("line").disabled &&
                                  document.getElementById("send").disabled &&
                                  document.getElementById("end").disabled};
      });
      assert.match(state.status, row.reason);
      assert.equal(state.disabled, true);
      await page.close();
      await served.close();
    });
  }
});

// The columns a row of the transcript holds, and for each marker the place of its caret
// and of the character it marks (the answer echoed just before it), from the layout.
function measureMarkers() {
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

function measureLayout() {
  const transcript = document.getElementById("transcript");
  const targets =
      [...document.querySelectorAll("#line, #entry button:not([hidden]), #end:not([hidden])")];
  return {
    pageWidth: document.documentElement.scrollWidth,
    height: innerHeight,
    width: innerWidth,
    newestInView: transcript.scrollTop + transcript.clientHeight >= transcript.scrollHeight - 1,
    targets: targets.map((node) => {
      const box = node.getBoundingClientRect();
      return {id: node.id, width: box.width, height: box.height, top: box.top, bottom: box.bottom};
    }),
    transcriptFont: parseFloat(getComputedStyle(transcript).fontSize),
    rootFont: parseFloat(getComputedStyle(document.documentElement).fontSize),
  };
}

// Phone screens upright and on their side, a tablet, a desktop; a 640 px window at 200%
// zoom lays out as the 320 px screen does. Large text is the browser's font size doubled.
test(`${engine}: the caret stands under the first wrong character at every width`,
     async (t) => {
  const answer = answers[0];
  const wrongAt = (index) => answer.slice(0, index) + "#" + answer.slice(index + 1);
  const screens = [
    {width: 320, height: 640, wraps: true},
    {width: 360, height: 640, wraps: true},
    {width: 360, height: 640, wraps: true, largeText: true},
    {width: 414, height: 896},
    {width: 740, height: 360},
    {width: 768, height: 1024},
    {width: 1280, height: 800},
  ];
  for (const screen of screens) {
    const what = `${screen.width} x ${screen.height}${screen.largeText ? ", large text" : ""}`;
    await t.test(what, async () => {
      const page = await openPage({width: screen.width, height: screen.height});
      if (screen.largeText)
        await callInPage(page, () => document.documentElement.style.fontSize = "200%");
      // A mistake on the answer's first row, one at its end (a later row where it
      // wraps), then enough lines to scroll.
      const lines = [wrongAt(4), wrongAt(answer.length - 1), "help", "help", "quit"];
      await typeLines(page, lines);
      await waitForTranscript(page, expectedTranscript(lines, false));
      const markers = await callInPage(page, measureMarkers);
      assert.equal(markers.length, 2);
      const lastWord = answer.split(" ").pop().slice(0, -1) + "#";
      assert.deepEqual(markers.map((m) => m.label),
                       ['first wrong character: 5, "#" in "#cripture"',
                        `first wrong character: ${answer.length}, "#" in "${lastWord}"`]);
      for (const [index, marker] of markers.entries()) {
        const where = `marker ${index + 1}: ${JSON.stringify(marker)}`;
        assert.ok(Math.abs(marker.caret.left - marker.marked.left) < 1, where);
        assert.ok(marker.caret.top > marker.marked.top, where);
      }
      const laterRow = markers[1].marked.top > markers[1].firstOfAnswer.top;
      if (screen.wraps)
        assert.ok(laterRow, `the answer does not wrap at ${what}`);
      const layout = await callInPage(page, measureLayout);
      assert.equal(layout.width, screen.width);
      assert.ok(layout.pageWidth <= screen.width, `the page is ${layout.pageWidth} px wide`);
      assert.ok(layout.newestInView, "the newest line is out of view");
      if (screen.largeText)
        assert.ok(layout.transcriptFont >= 0.9 * layout.rootFont, JSON.stringify(layout));
      for (const target of layout.targets) {
        const box = JSON.stringify(target);
        assert.ok(target.width >= 44 && target.height >= 44, `too small to touch: ${box}`);
        assert.ok(target.top >= 0 && target.bottom <= layout.height, `out of view: ${box}`);
      }
      await closePage(page);
    });
  }
});

// One entry added to the live region a read, with the verdict and the prompt in it, the
// marker in words; the transcript itself is no live region, so it is not read again.
test(`${engine}: a screen reader hears each read's output once, the marker in words`,
     async () => {
  const page = await openPage();
  await callInPage(page, () => {
    const region = document.getElementById("announcement");
    window.heard = [];
    new MutationObserver((records) => {
      for (const record of records) {
        if (record.type !== "childList")
          window.heard.push("(a text change)");
        for (const node of record.addedNodes)
          window.heard.push(node.textContent);
      }
    }).observe(region, {childList: true, characterData: true, subtree: true});
    return true;
  });
  const lines = ["All scripture is given by inspiration of god,", "help", answers[0]];
  const spoken = [];
  for (let count = 1; count <= lines.length; ++count) {
    const before = runNative(lines.slice(0, count - 1).map((l) => l + "\n").join(""));
    const now = runNative(lines.slice(0, count).map((l) => l + "\n").join(""));
    spoken.push(now.slice(before.length)
                    .replace(/^-{41}\^$/m, 'first wrong character: 42, "g" in "god,".'));
  }
  assert.ok(spoken[0].startsWith(`first wrong character: 42, "g" in "god,".\n${dialogueText("incorrect")}\n`),
            spoken[0]);
  for (let count = 1; count <= lines.length; ++count) {
    await typeLines(page, [lines[count - 1]]);
    await waitForTranscript(page, expectedTranscript(lines.slice(0, count), false));
    await waitInPage(page, "the live region", (length) => window.heard.length >= length, count);
  }
  assert.deepEqual(await callInPage(page, () => window.heard), spoken);
  const view = await callInPage(page, () => {
    const transcript = document.getElementById("transcript");
    const marker = transcript.querySelector("span[role=img]");
    return {marker: marker.textContent, label: marker.getAttribute("aria-label"),
            live: transcript.getAttribute("aria-live"), role: transcript.getAttribute("role")};
  });
  assert.deepEqual(view, {marker: "-".repeat(41) + "^",
                          label: 'first wrong character: 42, "g" in "god,"',
                          live: null, role: "region"});
  await closePage(page);
});

// axe is evaluated by the driver, which the page's policy does not bind.
async function findViolations(page) {
  const axe = readFileSync(resolvePackage("axe-core/axe.min.js"), "utf8");
  await page.evaluate(`(() => { ${axe}\n; return typeof window.axe; })()`);
  return callInPage(page, async () => (await window.axe.run()).violations.map(
                              (v) => `${v.id}: ${v.help} (${v.nodes.map((n) => n.target)})`));
}

// WebKit's WebDriver has no way to ask for the dark scheme, so WebKit checks the light one.
test(`${engine}: axe finds no violation, in the light scheme and the dark`, async (t) => {
  const schemes = engine === "webkit" ? [false] : [false, true];
  for (const dark of schemes) {
    await t.test(dark ? "dark" : "light", async () => {
      // Firefox takes its scheme for the whole browser: a second one, dark, is launched.
      const own = engine === "firefox" && dark ? await launchEngine(engine, {dark}) : null;
      if (own)
        opened.push(own);
      const served = await serveSite(site);
      opened.push(served);
      const page = await (own ?? browser).newPage({width: 360, height: 640, dark});
      opened.push(page);
      await page.goto(served.base);
      await waitForFirstPrompt(page);
      assert.equal(await callInPage(page, () => matchMedia("(prefers-color-scheme: dark)").matches),
                   dark);
      await typeLines(page, ["x".repeat(300), "help", "quit"]);
      await waitForEnd(page);
      assert.deepEqual(await findViolations(page), []);
      await closePage(page);
      await own?.close();
    });
  }
});

// The network is cut by the driver where it can (Chromium, Firefox); WebDriver classic
// cannot, so for WebKit the server stops answering, which is what a dead network does.
// Either way the server notes every request that still reaches it.
async function cutNetwork(page, cut) {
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
async function waitForCache(page, scope = "/", expected = null) {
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
async function expectCache(page, expected, scope = "/") {
  assert.deepEqual(await waitForCache(page, scope, expected), expected);
}

// The cache a build's worker fills, as the worker names it, and the files it keeps.
function filesKept(folder, scope = "/") {
  const worker = readFileSync(path.join(folder, "service-worker.js"), "utf8");
  return {name: `verse-drill ${scope} ` + /const build = "(\w+)";/.exec(worker)[1],
          kept: Object.keys(JSON.parse(/const digests = (\{.*\});/.exec(worker)[1])).sort()};
}

test(`${engine}: after one visit the page works offline, and a new build replaces it whole`,
     async () => {
  const page = await openPage();
  const first = filesKept(site);
  assert.deepEqual(first.kept, filesOf(site).filter((name) => name !== "service-worker.js"));
  await expectCache(page, first);

  await cutNetwork(page, true);
  await page.reload();
  await waitForFirstPrompt(page);
  assert.equal(await callInPage(page, () => navigator.serviceWorker.controller !== null), true);
  await typeLines(page, [...answers, "n"]);
  await waitForTranscript(page, expectedTranscript([...answers, "n"], false));
  // Only the browser's own check for a new worker may knock, and only where the server
  // plays the cut network.
  const asked = page.served.askedWhileOffline.filter((name) => name !== "service-worker.js");
  assert.deepEqual(asked, [], "requests while offline");
  await cutNetwork(page, false);

  // A rebuilt site, one page file changed, its worker written by the build's own script.
  const rebuilt = mkdtempSync(path.join(tmpdir(), "verse-drill-site-"));
  try {
    cpSync(site, rebuilt, {recursive: true});
    const index = path.join(rebuilt, "index.html");
    writeFileSync(index, readFileSync(index, "utf8").replace("<title>verse-drill</title>",
                                                             "<title>verse-drill, rebuilt</title>"));
    const written = spawnSync(process.env.VERSE_DRILL_CMAKE || "cmake",
                              [`-DSITE_DIR=${rebuilt}`, `-DFILES=${first.kept.join(";")}`,
                               `-DTEMPLATE=${path.join(sourceDir, "web/service-worker.js.in")}`,
                               "-P", path.join(sourceDir, "web/write-service-worker.cmake")],
                              {encoding: "utf8"});
    assert.equal(written.status, 0, written.stderr);
    const second = filesKept(rebuilt);
    assert.notEqual(second.name, first.name);
    page.served.folder = rebuilt;
    page.served.requested.length = 0;
    await page.reload();
    await waitInPage(page, "the rebuilt page", () => document.title === "verse-drill, rebuilt");
    await waitForFirstPrompt(page);
    await expectCache(page, second);  // the old cache is gone
    assert.deepEqual(page.served.requested.filter((name) => !second.kept.includes(name) &&
                                                            name !== "service-worker.js"), []);
    await closePage(page);
  } finally {
    // A request still on its way (WebKit's check for a new worker) finds the first site.
    page.served.folder = site;
    rmSync(rebuilt, {recursive: true, force: true});
  }
});

test(`${engine}: the site is small and the page asks for nothing but the site's files`,
     async () => {
  const files = filesOf(site);
  const size = files.reduce((sum, name) => sum + statSync(path.join(site, name)).size, 0);
  console.log(`site: ${files.length} files, ${size} bytes`);
  assert.ok(size <= 100 * 1024, `the site's files take ${size} bytes`);
  const page = await openPage();
  await typeLines(page, ["quit"]);
  await waitForEnd(page);
  await waitForCache(page);
  for (const name of page.served.requested)
    assert.ok(files.includes(name), `the page asked for ${name}`);
  assert.ok(page.served.requested.includes("service-worker.js"));
  assert.equal(await callInPage(page, () => document.cookie), "");
  assert.equal(await callInPage(page, () => localStorage.length + sessionStorage.length), 0);
  await closePage(page);
});

// The manifest names what an installed page needs, and every icon it lists is one the
// engine decodes, at the size it is listed at.
test(`${engine}: the page can be installed: its manifest and its icons`, async () => {
  const page = await openPage();
  const found = await callInPage(page, async () => {
    const link = document.querySelector("link[rel=manifest]");
    const manifest = await (await fetch(link.href)).json();
    const icons = [];
    for (const icon of manifest.icons) {
      const image = new Image();
      image.src = new URL(icon.src, link.href).href;
      await image.decode();
      icons.push({src: icon.src, sizes: icon.sizes,
                  decoded: image.naturalWidth > 0 && image.naturalHeight > 0,
                  width: image.naturalWidth});
    }
    const touchIcon = document.querySelector("link[rel=apple-touch-icon]").getAttribute("href");
    return {manifest, icons, touchIcon};
  });
  const {manifest} = found;
  for (const field of ["name", "short_name", "start_url", "display", "theme_color",
                       "background_color"])
    assert.ok(manifest[field], `the manifest has no ${field}`);
  assert.equal(manifest.display, "standalone");
  for (const icon of found.icons) {
    assert.ok(icon.decoded, `${icon.src} is not decoded`);
    if (icon.sizes !== "any")
      assert.equal(`${icon.width}x${icon.width}`, icon.sizes);
  }
  assert.ok(found.icons.some((icon) => icon.sizes === "512x512"));
  assert.ok(found.icons.some((icon) => icon.src === found.touchIcon));  // WebKit's home screen
  await closePage(page);
});

// Each engine honours what it knows of these; none may be left on.
test(`${engine}: the input asks for no completion, correction or capitals`, async () => {
  const page = await openPage();
  const field = await callInPage(page, () => {
    const line = document.getElementById("line");
    const attributes = {};
    for (const name of ["autocomplete", "autocorrect", "autocapitalize", "spellcheck",
                        "writingsuggestions"])
      attributes[name] = line.getAttribute(name);
    return {attributes, spellcheck: line.spellcheck,
            autocapitalize: "autocapitalize" in line ? line.autocapitalize : "none"};
  });
  assert.deepEqual(field, {
    attributes: {autocomplete: "off", autocorrect: "off", autocapitalize: "none",
                 spellcheck: "false", writingsuggestions: "false"},
    spellcheck: false, autocapitalize: "none"});
  await closePage(page);
});

// The site's life: its worker's states against what happens to it, deploys, two copies
// of the site on one origin, and what the page says when it cannot load.

// How the engines report a policy's refusal of the program.
const refusedByPolicy = /Content.Security.Policy|unsafe-eval|WebAssembly/i;

const filterPage = {status: 200, body: "<!doctype html><title>Blocked</title><p>This site is blocked."};

// The program's version, which the banner shows: what tells one build's program from another's.
function versionOf(transcript) {
  return /Version (\d+\.\d+)/.exec(transcript)?.[1] ?? null;
}

function writeWorker(folder) {
  const written = spawnSync(process.env.VERSE_DRILL_CMAKE || "cmake",
                            [`-DSITE_DIR=${folder}`, `-DFILES=${filesKept(site).kept.join(";")}`,
                             `-DTEMPLATE=${path.join(sourceDir, "web/service-worker.js.in")}`,
                             "-P", path.join(sourceDir, "web/write-service-worker.cmake")],
                            {encoding: "utf8"});
  assert.equal(written.status, 0, written.stderr);
}

// A build of the site of its own, in a folder that goes when the tests end: the page's
// title and the program's version differ from the site's; its worker is the build's.
function buildAnew() {
  const folder = mkdtempSync(path.join(tmpdir(), "verse-drill-site-"));
  opened.push({close: async () => rmSync(folder, {recursive: true, force: true})});
  cpSync(site, folder, {recursive: true});
  const index = path.join(folder, "index.html");
  writeFileSync(index, readFileSync(index, "utf8").replace("<title>verse-drill</title>",
                                                           "<title>verse-drill, new</title>"));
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
  writeWorker(folder);
  return folder;
}

const oldBuild = {title: "verse-drill", version: null};  // its version is the native program's
const newBuild = {title: "verse-drill, new", version: "9.99"};

// The build the page shows, if it is the one wanted (or any, for want null): its title
// and its program's, at its first prompt.
function shownBuild(want, firstPrompt) {
  const transcript = document.getElementById("transcript").textContent;
  const shown = {title: document.title, version: /Version (\d+\.\d+)/.exec(transcript)?.[1] ?? null,
                 prompted: transcript.endsWith(firstPrompt) && document.activeElement.id === "line"};
  const wanted = want === null ||
                 (shown.prompted && shown.title === want.title && shown.version === want.version);
  return wanted && shown;
}

// Waits for the page of the build expected, whole. A page of one build with the other's
// program never passes.
async function waitForBuild(page, expected) {
  const want = {...expected, version: expected.version ?? versionOf(runNative(""))};
  try {
    await waitInPage(page, "the build's page", shownBuild, want, firstPrompt);
  } catch {
    // Let the comparison show what is there.
  }
  assert.deepEqual(await callInPage(page, shownBuild, null, firstPrompt), {...want, prompted: true});
}

// Waits until what the server has seen makes condition true; only a hang takes the deadline.
async function waitForServer(what, condition) {
  for (const end = Date.now() + deadline; !condition();) {
    assert.ok(Date.now() < end, `waited ${deadline / 1000} s for ${what}`);
    await new Promise((resolve) => setTimeout(resolve, 20));
  }
}

// The site's files the worker asked for anew, the page's own check of its worker left out.
function siteFilesAskedAnew(served) {
  return served.askedAnew.filter((name) => name !== "service-worker.js");
}

// A page whose copy for offline visits failed before tries again only after a wait;
// this waits until it has decided to put it off.
function waitForOfflineCopyPutOff(page) {
  return waitInPage(page, "the page putting its offline copy off", () =>
      performance.getEntriesByName("offline copy put off").length > 0);
}

// Ends the page's wait before it tries to keep its copy for offline visits again.
async function endTheWaitForRetry(page) {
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
async function waitForInstallToEnd(page, served) {
  await waitForServer("the worker's requests for every file",
                      () => filesKept(site).kept.every((name) => served.askedAnew.includes(name)));
  await waitInPage(page, "the end of the install", async () =>
                   !(await navigator.serviceWorker.getRegistration())?.installing);
  served.askedAnew.length = 0;
}

// The caches of the copy of the site at scope.
function cachesOf(page, scope = "/") {
  return callInPage(page, async (scope) =>
                    (await caches.keys()).filter((name) => name.startsWith(`verse-drill ${scope} `)),
                    scope);
}

// A page in each state of the worker: none (never visited), installing (its first visit's
// worker waiting for the server's answer to its index.html, which release gives, or
// another answer), active (visited, its cache filled, the page a later visit's that it
// serves), stale (active, and the server now has a new build).
async function enterState(state) {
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

// One row a cell. A few cells are the offline test's above: none and a visit (the first
// visit fills the cache), active and offline, stale and a visit (the new build replaces
// the old whole). With no worker there is nothing to update, and offline no first page.
const workerCells = [
  {state: "none", event: "failed fetch",
   what: "a filter's page for the program: told, nothing kept; the server fixed, it is",
   async run({page, served}) {
     served.answers["verse-drill.wasm"] = filterPage;
     await page.goto(served.base);
     const status = await waitInPage(page, "the failure's message", () =>
         /could not be loaded:/.test(document.getElementById("status").textContent) &&
         document.getElementById("status").textContent);
     assert.match(status, /verse-drill\.wasm is damaged or belongs to another build/);
     // A drill that did not start begins no copy for offline visits.
     assert.equal(await callInPage(page, async () =>
                      (await navigator.serviceWorker.getRegistration()) === undefined), true);
     assert.deepEqual(await cachesOf(page), []);
     delete served.answers["verse-drill.wasm"];
     await page.reload();
     await waitForBuild(page, oldBuild);
     await expectCache(page, filesKept(site));
   }},
  {state: "installing", event: "visit",
   what: "the page comes from the network, and the cache is filled after",
   async run({page, served, release}) {
     await page.reload();
     await waitForBuild(page, oldBuild);
     assert.equal(await callInPage(page, () => navigator.serviceWorker.controller), null);
     release();
     await expectCache(page, filesKept(site));
   }},
  {state: "installing", event: "failed fetch",
   what: "a filter's page for a file: nothing kept, the next visit asks for nothing anew, " +
         "and the one after the wait fills the cache",
   async run({page, served, release}) {
     release(filterPage);
     await waitForInstallToEnd(page, served);
     assert.deepEqual(await cachesOf(page), []);
     await page.reload();
     await waitForBuild(page, oldBuild);
     await waitForOfflineCopyPutOff(page);
     assert.deepEqual(siteFilesAskedAnew(served), []);
     await endTheWaitForRetry(page);
     await page.reload();
     await waitForBuild(page, oldBuild);
     await expectCache(page, filesKept(site));
   }},
  {state: "installing", event: "offline",
   what: "the network cut: nothing kept, and the next visit fills the cache",
   async run({page, served, release}) {
     served.offline = true;
     release();
     await waitInPage(page, "the end of the install", async () =>
                      !(await navigator.serviceWorker.getRegistration())?.installing);
     assert.deepEqual(await cachesOf(page), []);
     served.offline = false;
     served.askedAnew.length = 0;
     await page.reload();
     await waitForBuild(page, oldBuild);
     await expectCache(page, filesKept(site));
   }},
  {state: "installing", event: "update",
   what: "a new build deployed meanwhile: nothing of the old kept, the new one's next",
   async run({page, served, release}) {
     served.folder = buildAnew();
     release();
     await waitForInstallToEnd(page, served);
     assert.deepEqual(await cachesOf(page), []);
     await page.reload();
     await waitForBuild(page, newBuild);
     await expectCache(page, filesKept(served.folder));
   }},
  {state: "active", event: "visit", what: "the page comes from the cache alone",
   async run({page, served}) {
     served.requested.length = 0;
     await page.reload();
     await waitForBuild(page, oldBuild);
     assert.deepEqual(served.requested.filter((name) => name !== "service-worker.js"), []);
   }},
  {state: "active", event: "update", what: "the same build: nothing fetched, nothing reloaded",
   async run({page, served}) {
     await callInPage(page, async () => {
       window.notReloaded = true;
       await (await navigator.serviceWorker.getRegistration()).update();
       return true;
     });
     const registration = await callInPage(page, async () => {
       const registration = await navigator.serviceWorker.getRegistration();
       return {installing: registration.installing !== null, waiting: registration.waiting !== null,
               notReloaded: window.notReloaded === true};
     });
     assert.deepEqual(registration, {installing: false, waiting: false, notReloaded: true});
     assert.deepEqual(served.askedAnew.filter((name) => name !== "service-worker.js"), []);
     assert.deepEqual(await cachesOf(page), [filesKept(site).name]);
   }},
  {state: "active", event: "failed fetch",
   what: "a bad program in the cache: dropped, loaded once from the network, kept again",
   async run({page, served}) {
     await callInPage(page, async (name, body) => {
       await (await caches.open(name)).put("verse-drill.wasm", new Response(body));
       return true;
     }, filesKept(site).name, filterPage.body);
     await page.reload();
     await waitForBuild(page, oldBuild);
     assert.equal(await callInPage(page, () => location.search), "");
     await expectCache(page, filesKept(site));
     const kept = await callInPage(page, async (name) =>
         (await (await caches.open(name)).match("verse-drill.wasm")).arrayBuffer()
             .then((bytes) => bytes.byteLength), filesKept(site).name);
     assert.equal(kept, statSync(path.join(site, "verse-drill.wasm")).size);
   }},
  {state: "none", event: "policy",
   what: "a server policy that forbids WebAssembly, since removed: the next visit runs, and is kept",
   expected: refusedByPolicy, async run({page, served}) {
     served.headers["Content-Security-Policy"] = "script-src 'self'";
     await page.goto(served.base);
     const status = await waitInPage(page, "the failure's message", () =>
         /could not be loaded:/.test(document.getElementById("status").textContent) &&
         document.getElementById("status").textContent);
     assert.match(status, /Content-Security-Policy forbids what the drill needs/);
     delete served.headers["Content-Security-Policy"];
     for (let visit = 0; visit < 2; ++visit) {
       await page.reload();
       await waitForBuild(page, oldBuild);
     }
     await expectCache(page, filesKept(site));
   }},
  {state: "active", event: "policy",
   what: "a copy kept with a server policy since removed: dropped, loaded from the network, kept again",
   expected: refusedByPolicy, async run({page, served}) {
     await callInPage(page, async (name, body) => {
       const headers = {"Content-Type": "text/html", "Content-Security-Policy": "script-src 'self'"};
       await (await caches.open(name)).put("index.html", new Response(body, {headers}));
       return true;
     }, filesKept(site).name, readFileSync(path.join(site, "index.html"), "utf8"));
     await page.reload();
     await waitForBuild(page, oldBuild);
     assert.equal(await callInPage(page, () => location.search), "");
     await expectCache(page, filesKept(site));
     const policy = await callInPage(page, async (name) =>
         (await (await caches.open(name)).match("index.html")).headers.get("Content-Security-Policy"),
         filesKept(site).name);
     assert.equal(policy, null);
   }},
  {state: "active", event: "policy",
   what: "a policy with the copy and still on the server: told, and no copy kept with it",
   expected: refusedByPolicy, async run({page, served}) {
     const policy = "script-src 'self'";
     await callInPage(page, async (name, body, policy) => {
       const headers = {"Content-Type": "text/html", "Content-Security-Policy": policy};
       await (await caches.open(name)).put("index.html", new Response(body, {headers}));
       return true;
     }, filesKept(site).name, readFileSync(path.join(site, "index.html"), "utf8"), policy);
     served.headers["Content-Security-Policy"] = policy;
     await page.reload();
     const status = await waitInPage(page, "the failure's message", () =>
         /could not be loaded:/.test(document.getElementById("status").textContent) &&
         document.getElementById("status").textContent);
     assert.match(status, /Content-Security-Policy forbids what the drill needs/);
     assert.deepEqual(await cachesOf(page), []);
     delete served.headers["Content-Security-Policy"];
   }},
  {state: "stale", event: "update",
   what: "arriving while the first answer is half typed: the answer stays, the next run is new",
   async run({page, served}) {
     await page.type("#line", answers[0].slice(0, 12));
     await callInPage(page, () => {
       window.notReloaded = true;
       navigator.serviceWorker.addEventListener("controllerchange", () => window.tookOver = true);
       navigator.serviceWorker.getRegistration().then((registration) => registration.update());
       return true;
     });
     await waitInPage(page, "the new build's worker", () => window.tookOver === true);
     assert.equal(await callInPage(page, () => window.notReloaded &&
                                                 document.getElementById("line").value),
                  answers[0].slice(0, 12));
     await page.type("#line", answers[0].slice(12));
     await page.press("#line", "Enter");
     await typeLines(page, ["quit"]);
     await waitForTranscript(page, expectedTranscript([answers[0], "quit"], false));
     await waitForEnd(page);
     await page.click("#restart");
     await waitForBuild(page, newBuild);
   }},
  {state: "stale", event: "failed fetch",
   what: "the new build's program half copied: the old build stays whole until it is all there",
   async run({page, served}) {
     const program = path.join(served.folder, "verse-drill.wasm");
     const whole = readFileSync(program);
     writeFileSync(program, whole.subarray(0, whole.length >> 1));
     await page.reload();
     await waitForBuild(page, oldBuild);
     await waitForInstallToEnd(page, served);
     assert.deepEqual(await cachesOf(page), [filesKept(site).name]);
     await page.reload();
     await waitForBuild(page, oldBuild);
     writeFileSync(program, whole);
     await page.reload();
     await waitForBuild(page, newBuild);
     await expectCache(page, filesKept(served.folder));
   }},
  {state: "stale", event: "offline", what: "the old build, whole, from the cache",
   async run({page, served}) {
     await cutNetwork(page, true);
     await page.reload();
     await waitForBuild(page, oldBuild);
     await cutNetwork(page, false);
   }},
];

// A page that reloads itself (a new build taking over, a cache dropped) while its icons
// load: Firefox reports each icon's request cut off on the way as the worker's error.
// What a test makes go wrong on purpose (a policy's refusal, a file missing) the browser
// reports too: expected names it.
async function closeReloadedPage(page, expected = /^$/) {
  const cutOff = /^Error: Failed to load ‘[^’]*\/icon[-\w]*\.(png|svg)’\. A ServiceWorker intercepted the request and encountered an unexpected error\.$/;
  assert.deepEqual(page.problems.filter((problem) => !cutOff.test(problem) &&
                                                     !expected.test(problem)), []);
  await page.close();
}

test(`${engine}: the offline worker in each state, against each thing that befalls it`,
     async (t) => {
  for (const cell of workerCells) {
    await t.test(`${cell.state}, ${cell.event}: ${cell.what}`, async () => {
      const entered = await enterState(cell.state);
      await cell.run(entered);
      await closeReloadedPage(entered.page, cell.expected);
      await entered.served.close();
    });
  }
});

// cp, scp and FTP write a site's files in name order, service-worker.js before the
// program; a program is half there while it is written. A student who comes back at
// each step has a whole build every time, the old one until the new one is all there.
test(`${engine}: a new build copied over the old file by file: a whole build at every visit`,
     async () => {
  const {page, served} = await enterState("active");
  const deployed = mkdtempSync(path.join(tmpdir(), "verse-drill-site-"));
  opened.push({close: async () => rmSync(deployed, {recursive: true, force: true})});
  cpSync(site, deployed, {recursive: true});
  served.folder = deployed;
  const build = buildAnew();
  const steps = [];
  for (const name of filesOf(build).sort()) {
    const bytes = readFileSync(path.join(build, name));
    if (name === "verse-drill.wasm")
      steps.push({name: `half of ${name}`, bytes: bytes.subarray(0, bytes.length >> 1)});
    steps.push({name, bytes});
  }
  const isWhole = () => filesOf(build).every((name) =>
      readFileSync(path.join(deployed, name)).equals(readFileSync(path.join(build, name))));
  let workerCopied = false;
  for (const step of steps) {
    writeFileSync(path.join(deployed, step.name.replace(/^half of /, "")), step.bytes);
    workerCopied ||= step.name === "service-worker.js";
    await page.reload();
    if (isWhole())  // the rest of the files are the same in both builds
      break;
    await waitForBuild(page, oldBuild);
    if (workerCopied)  // each visit tries the new worker, which keeps nothing yet
      await waitForInstallToEnd(page, served);
    assert.deepEqual(await cachesOf(page), [filesKept(site).name], `after ${step.name}`);
  }
  await waitForBuild(page, newBuild);
  await expectCache(page, filesKept(build));
  await closeReloadedPage(page);
});

// The caches of the earlier naming that are left, once one is, or at once if asTheyAre.
async function earlierCachesLeft(asTheyAre) {
  const left = (await caches.keys()).filter((name) => name.startsWith("verse-drill-"));
  return (asTheyAre || left.length === 1) && left;
}

// The caches belong to the origin: each copy's worker deletes only its own.
test(`${engine}: two copies of the site on one origin keep their own offline caches`,
     async () => {
  const served = await serveSite(site);
  opened.push(served);
  const smith = "/~smith/drill/", jones = "/~jones/drill/";
  served.copies = {[smith]: site, [jones]: site};
  const page = await browser.newPage();
  opened.push(page);
  page.served = served;
  for (const scope of [smith, jones]) {
    await page.goto(new URL(scope, served.base).href);
    await waitForBuild(page, oldBuild);
    await expectCache(page, filesKept(site, scope), scope);
  }
  // Caches named as before each copy had its own: a new build deletes only its copy's.
  const earlier = {"verse-drill-0123456789abcdef": jones, "verse-drill-fedcba9876543210": smith};
  await callInPage(page, async (earlier) => {
    for (const [name, scope] of Object.entries(earlier))
      await (await caches.open(name)).put(`${scope}index.html`, new Response("earlier"));
    return true;
  }, earlier);
  served.copies[jones] = buildAnew();
  await page.reload();
  await waitForBuild(page, oldBuild);  // from the cache, while the new build is kept
  await waitForBuild(page, newBuild);
  await expectCache(page, filesKept(served.copies[jones], jones), jones);
  assert.deepEqual(await cachesOf(page, smith), [filesKept(site, smith).name]);
  await waitInPage(page, "the earlier caches' deletion", earlierCachesLeft, false)
      .catch(() => {});  // let the comparison show what is left
  assert.deepEqual(await callInPage(page, earlierCachesLeft, true),
                   ["verse-drill-fedcba9876543210"]);
  await cutNetwork(page, true);
  await page.goto(new URL(smith, served.base).href);
  await waitForBuild(page, oldBuild);
  await cutNetwork(page, false);
  await closeReloadedPage(page);
});

// What the page says when it cannot load; the input stays off. No script of the page's
// runs when none arrives or the server's policy forbids them: the page's markup says so
// after a while. Opened as a file, the page cannot run its program in Chromium and WebKit,
// which fetch no file: address; Firefox runs it.
test(`${engine}: a page that cannot load says which file or what forbids it`, async (t) => {
  const scripts = ["drill-loading.js", "drill-offline.js", "drill-page.js", "verse-drill.js"];
  const unavailable = {status: 503, body: "Service Unavailable"};
  const rows = [
    {what: "drill-page.js answered 503", answers: {"drill-page.js": unavailable},
     said: /^The drill could not be loaded: the server answered 503 for drill-page\.js\. Reload/},
    {what: "verse-drill.wasm a filter's page", answers: {"verse-drill.wasm": filterPage},
     said: /^The drill could not be loaded: verse-drill\.wasm is damaged or belongs to another build/},
    {what: "every script answered 503",
     answers: Object.fromEntries(scripts.map((name) => [name, unavailable])),
     said: /^The drill has not started: its scripts did not arrive, or were not let run\./},
    {what: "the server's policy forbids scripts",
     headers: {"Content-Security-Policy": "script-src 'none'"},
     said: /^The drill has not started: its scripts did not arrive, or were not let run\./},
    {what: "the server's policy forbids WebAssembly",
     headers: {"Content-Security-Policy": "default-src 'self'"},
     said: /^The drill could not be loaded: the web server's Content-Security-Policy forbids what the drill needs/},
    {what: "a report-only policy, and the program answered 503",
     headers: {"Content-Security-Policy-Report-Only": "default-src 'none'"},
     answers: {"verse-drill.wasm": unavailable},
     said: /^The drill could not be loaded: the server answered 503 for verse-drill\.wasm\. Reload/},
    {what: "verse-drill.js sent as text/plain, not to be sniffed",
     types: {"verse-drill.js": "text/plain"}, headers: {"X-Content-Type-Options": "nosniff"},
     said: /^The drill could not be loaded: the server sends verse-drill\.js as text\/plain, which browsers do not run as a script/},
    {what: "opened as a file", file: true,
     said: /^The drill could not be loaded: this page was opened as a file, and this browser runs the drill only from a web server\./},
  ];
  for (const row of rows) {
    await t.test(row.what, async () => {
      const served = await serveSite(site);
      opened.push(served);
      Object.assign(served.answers, row.answers);
      Object.assign(served.headers, row.headers);
      Object.assign(served.types, row.types);
      const page = await browser.newPage();
      opened.push(page);
      await page.goto(row.file ? pathToFileURL(path.join(site, "index.html")).href : served.base);
      if (row.file && engine === "firefox") {
        await waitForFirstPrompt(page);
        await closePage(page);
        return;
      }
      // What a reader sees of the status: the text not hidden by the style.
      const state = await waitInPage(page, "the failure's message", (said) => {
        const status = document.getElementById("status");
        const shown = [...status.childNodes].filter((node) => node.nodeType === Node.TEXT_NODE ||
                                                              getComputedStyle(node).visibility === "visible")
                                            .map((node) => node.textContent).join("")
                                            .replace(/\s+/g, " ");
        return new RegExp(said).test(shown) &&
               {shown, disabled: document.getElementById("line").disabled &&
                                 document.getElementById("send").disabled};
      }, row.said.source);
      assert.equal(state.disabled, true, state.shown);
      await page.close();
      await served.close();
    });
  }
});

// Opens the site in a new page with its program held back until release() is called.
async function openPageWithProgramHeld() {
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

// While the program comes the page says it is loading, and nothing can be typed.
test(`${engine}: the page says it is loading until the program is there`, async () => {
  const {served, page, release} = await openPageWithProgramHeld();
  const loading = await waitInPage(page, "the page's scripts", () =>
      typeof explainLoadFailure === "function" && typeof start === "function" &&
      {status: document.getElementById("status").textContent,
       disabled: document.getElementById("line").disabled});
  assert.deepEqual(loading, {status: "The drill is loading.", disabled: true});
  release();
  await waitForFirstPrompt(page);
  assert.equal(await callInPage(page, () => document.getElementById("status").textContent), "");
  // The page asks for its program once, besides the worker's own request.
  const count = (names) => names.filter((name) => name === "verse-drill.wasm").length;
  assert.equal(count(served.requested) - count(served.askedAnew), 1);
  await closePage(page);
});

// Ending the run takes the End control at the top, then a yes; a tap that misses Send by a
// little ends nothing, Send keeps the focus in the input (a phone's keyboard stays up), and
// a line typed and not sent is never thrown away.
test(`${engine}: ending the run is asked first, away from Send, and keeps a typed line`,
     async (t) => {
  const screens = [{width: 320, height: 640}, {width: 360, height: 640}, {width: 390, height: 844},
                   {width: 412, height: 915}];
  for (const screen of screens) {
    await t.test(`${screen.width} x ${screen.height}`, async () => {
      const page = await openPage(screen);
      const state = () => callInPage(page, () => ({
        line: document.getElementById("line").value,
        asking: !document.getElementById("ending").hidden,
        yes: !document.getElementById("end-yes").hidden,
        ended: !document.getElementById("restart").hidden,
        focus: document.activeElement.id,
      }));
      await callInPage(page, () => {
        window.blurs = 0;
        document.getElementById("line").addEventListener("blur", () => ++window.blurs);
        return true;
      });
      await page.type("#line", answers[0]);
      await page.click("#send");
      await waitForTranscript(page, expectedTranscript([answers[0]], false));
      assert.deepEqual(await callInPage(page, () => [window.blurs, document.activeElement.id]),
                       [0, "line"], "Send took the focus from the input");
      await page.type("#line", "unsent");
      const boxes = await callInPage(page, () => {
        const box = (id) => document.getElementById(id).getBoundingClientRect().toJSON();
        return {send: box("send"), end: box("end"), width: innerWidth, height: innerHeight};
      });
      const {send, end} = boxes;
      const apart = Math.max(end.top - send.bottom, send.top - end.bottom,
                             end.left - send.right, send.left - end.right);
      assert.ok(apart >= 44, `End is ${apart} px from Send: ${JSON.stringify(boxes)}`);
      assert.ok(end.width >= 44 && end.height >= 44 && end.top >= 0 && end.bottom <= boxes.height,
                JSON.stringify(end));
      const beside = [[send.left - 10, send.top + send.height / 2],
                      [send.right + 10, send.top + send.height / 2],
                      [send.left + send.width / 2, send.top - 10],
                      [send.left + send.width / 2, send.bottom + 10]];
      for (const [x, y] of beside.filter(([x, y]) => x < boxes.width && y < boxes.height)) {
        await page.clickAt(x, y);
        const now = await state();
        assert.deepEqual([now.line, now.asking, now.ended], ["unsent", false, false],
                         `a tap at ${x}, ${y}`);
      }
      await page.click("#end");
      assert.deepEqual(await state(),
                       {line: "unsent", asking: true, yes: false, ended: false, focus: "end-no"});
      await page.click("#end-no");
      assert.deepEqual(await state(),
                       {line: "unsent", asking: false, yes: false, ended: false, focus: "line"});
      for (let count = 0; count < "unsent".length; ++count)
        await page.press("#line", "Backspace");
      await page.click("#end");
      assert.deepEqual(await state(),
                       {line: "", asking: true, yes: true, ended: false, focus: "end-no"});
      await page.click("#end-yes");
      await waitForEnd(page);
      await waitForTranscript(page, expectedTranscript([answers[0]], true));
      await closePage(page);
    });
  }
});

// A reload or a close mid-run asks first; the page itself does not move with a pull.
test(`${engine}: a reload or a close asks first once the run is under way`, async (t) => {
  const page = await openPage({width: 360, height: 640});
  const asks = () => callInPage(page, () => {
    const event = new Event("beforeunload", {cancelable: true});
    dispatchEvent(event);
    return event.defaultPrevented;
  });
  const rows = [
    {what: "at the first prompt", steps: async () => {}, asks: false},
    {what: "a line typed, not sent", steps: () => page.type("#line", "All"), asks: true},
    {what: "a line handed over", asks: true, steps: async () => {
      await page.press("#line", "Enter");
      await waitForTranscript(page, expectedTranscript(["All"], false));
    }},
    {what: "after the end of the run", asks: false, steps: async () => {
      await typeLines(page, ["quit"]);
      await waitForEnd(page);
    }},
  ];
  for (const row of rows) {
    await t.test(row.what, async () => {
      await row.steps();
      assert.equal(await asks(), row.asks);
    });
  }
  const pulls = await callInPage(page, () => [
    getComputedStyle(document.documentElement).overscrollBehaviorY,
    getComputedStyle(document.getElementById("transcript")).overscrollBehaviorY]);
  assert.deepEqual(pulls, ["none", "contain"]);
  await closePage(page);
  if (engine === "chromium") {
    // The browser's own question, as a close mid-run brings it.
    const again = await openPage();
    await typeLines(again, [answers[0]]);
    const asked = new Promise((resolve) => again.native.once("dialog", (d) => resolve(d.type())));
    await again.native.close({runBeforeUnload: true});
    assert.equal(await asked, "beforeunload");  // and dismissed: the page stays
    assert.deepEqual(again.problems.filter((p) => !p.startsWith("a dialog opened")), []);
    await callInPage(again, () => true);
    await again.native.close();
  }
});

// The input grows with its line: the longest answer is in view whole, wrapped.
test(`${engine}: the input shows the whole of the longest answer`, async (t) => {
  const longest = answers.reduce((a, b) => (b.length > a.length ? b : a));
  for (const screen of [{width: 320, height: 640}, {width: 414, height: 896}]) {
    await t.test(`${screen.width} x ${screen.height}`, async () => {
      const page = await openPage(screen);
      const measure = () => callInPage(page, () => {
        const line = document.getElementById("line");
        const box = line.getBoundingClientRect();
        return {hidden: line.scrollHeight - line.clientHeight,
                wide: line.scrollWidth - line.clientWidth,
                top: box.top, bottom: box.bottom, height: box.height, caret: line.selectionStart,
                length: line.value.length, viewport: innerHeight};
      });
      const empty = await measure();
      await page.type("#line", longest);
      const full = await measure();
      const shown = JSON.stringify(full);
      assert.equal(full.length, longest.length);
      assert.equal(full.caret, longest.length, shown);
      assert.ok(full.hidden <= 1 && full.wide <= 0, `part of the line is hidden: ${shown}`);
      assert.ok(full.height > empty.height, `the line does not wrap: ${shown}`);
      assert.ok(full.top >= 0 && full.bottom <= full.viewport, shown);
      await page.press("#line", "Enter");
      await waitForTranscript(page, expectedTranscript([longest], false));
      assert.equal((await measure()).height, empty.height);
      await closePage(page);
    });
  }
});

// However several lines come into the input at once, each is an answer of its own; what
// follows the last line break stays to be edited. An insert is a keyboard's commit (some
// phone clipboards paste so); a drop puts its text in and tells the input so, as here.
test(`${engine}: lines inserted or dropped at once are read one a prompt`, async (t) => {
  const pieces = [answers[0], answers[1], "wrong"];
  const rows = [
    {what: "an insert", put: (text) => document.execCommand("insertText", false, text)},
    {what: "a drop", put: (text) => {
      const line = document.getElementById("line");
      line.setRangeText(text, line.selectionStart, line.selectionEnd, "end");
      line.dispatchEvent(new InputEvent("input", {bubbles: true, inputType: "insertFromDrop"}));
      return true;
    }},
  ];
  for (const row of rows) {
    await t.test(row.what, async () => {
      const page = await openPage();
      await page.type("#line", "x");
      await page.press("#line", "Backspace");
      await callInPage(page, row.put, pieces.join("\n") + "\nqu");
      assert.equal(await callInPage(page, () => document.getElementById("line").value), "qu");
      await page.type("#line", "it");
      await page.press("#line", "Enter");
      await waitForTranscript(page, expectedTranscript([...pieces, "quit"], false));
      await closePage(page);
    });
  }
});

// A typed line is one answer whatever its length: the program keeps its first 1023
// characters, as at a terminal, and the page shows the whole line as typed.
test(`${engine}: a line of 70,000 characters is one answer`, async () => {
  const page = await openPage();
  const long = "x".repeat(70000);
  await page.type("#line", "xxxxx");
  await callInPage(page, (text) => document.execCommand("insertText", false, text), long.slice(5));
  await page.press("#line", "Enter");
  await typeLines(page, ["quit"]);
  await waitForEnd(page);
  await waitForTranscript(page, expectedTranscript([long, "quit"], false,
                                                   (line) => line.slice(0, 1000)));
  assert.equal((await transcriptOf(page)).split(dialogueText("incorrect")).length, 2);
  await closePage(page);
});

// Lines pasted at once are each heard, in order: an entry of the live region a read, which
// goes once heard (so reading the page meets it once), and none left when the run ends. The
// input is described by the prompt it answers; a typed line that looks like a marker is
// shown as typed and described as nothing.
test(`${engine}: lines pasted at once are heard one by one, and nothing is left to hear twice`,
     async () => {
  const page = await openPage();
  await callInPage(page, () => {
    window.heard = [];
    new MutationObserver((records) => {
      for (const record of records)
        window.heard.push(...[...record.addedNodes].map((node) => node.textContent));
    }).observe(document.getElementById("announcement"), {childList: true});
    return true;
  });
  const prompt = (text) => text.trimEnd().split("\n").pop();
  const described = () => callInPage(page, () => {
    const ids = document.getElementById("line").getAttribute("aria-describedby");
    return document.getElementById(ids).textContent;
  });
  assert.equal(await described(), prompt(firstPrompt));
  const pasted = ["--^", answers[0], "and is"];
  await pasteThroughClipboard(page, pasted.join("\n") + "\n");
  await waitForTranscript(page, expectedTranscript(pasted, false));
  const outputs = [];
  for (let count = 1; count <= pasted.length; ++count) {
    const before = runNative(pasted.slice(0, count - 1).map((l) => l + "\n").join(""));
    const now = runNative(pasted.slice(0, count).map((l) => l + "\n").join(""));
    outputs.push(now.slice(before.length));
  }
  const spoken = [
    outputs[0].replace(/^\^\n/, 'first wrong character: 1, a hyphen in "--^".\n'),
    outputs[1],
    outputs[2].replace(/^-{6}\^\n/, 'first wrong character: 7, the end of the line, after "is".\n'),
  ];
  assert.notEqual(spoken[0], outputs[0]);
  assert.notEqual(spoken[2], outputs[2]);
  await waitInPage(page, "the live region", () => window.heard.length >= 3);
  assert.deepEqual(await callInPage(page, () => window.heard), spoken);
  assert.equal(await described(), prompt(outputs[2]));
  const drawn = () =>
      [...document.querySelectorAll("#transcript [role=img]")].map((marker) => marker.textContent);
  const markers = await callInPage(page, drawn);
  assert.deepEqual(markers, ["^", "-".repeat(6) + "^"]);
  if (engine === "chromium") {
    // What assistive technology is given: a polite live region of additions, each entry a
    // read's output, in order.
    const session = await page.native.context().newCDPSession(page.native);
    const {nodes} = await session.send("Accessibility.getFullAXTree");
    const region = nodes.find((node) => node.properties?.some(
        (property) => property.name === "live" && property.value.value === "polite"));
    assert.ok(region, "no polite live region");
    const property = (name) => region.properties.find((p) => p.name === name)?.value.value;
    assert.equal(property("atomic"), false);
    assert.equal(property("relevant"), "additions");
    const entries = region.childIds.map((id) => nodes.find((node) => node.nodeId === id));
    const nodeOf = (id) => nodes.find((node) => node.nodeId === id);
    const texts = entries.map((entry) => entry.childIds.map((id) => nodeOf(id).name?.value ?? "")
                                             .join(""));
    // the banner's entry may still be there
    assert.deepEqual(texts.slice(-3).map((t) => t.replace(/\s+/g, " ").trim()),
                     spoken.map((t) => t.replace(/\s+/g, " ").trim()));
    await session.detach();
  }
  await typeLines(page, ["quit"]);
  await waitForEnd(page);
  await waitInPage(page, "the live region emptied", () =>
      document.getElementById("announcement").childNodes.length === 0);
  assert.equal(await described(), "");
  await closePage(page);
});

// Copying the transcript gives exactly what the program wrote and the lines it read, across
// its blocks; and the caret stands under the first wrong character all along.
test(`${engine}: the transcript copies whole, and every caret is in place, in a long run`,
     async () => {
  const page = await openPage({width: 360, height: 640});
  const wrong = answers[0].replace("God", "god");
  const lines = [];
  for (let count = 0; count < 60; ++count)
    lines.push(count % 12 === 0 ? wrong : "?");
  await typeLines(page, lines);
  const expected = expectedTranscript(lines, false);
  await waitForTranscript(page, expected);
  await callInPage(page, () => {
    const range = document.createRange();
    range.selectNodeContents(document.getElementById("transcript"));
    getSelection().removeAllRanges();
    getSelection().addRange(range);
    return true;
  });
  await page.pressWithControl("#transcript", "c");
  await callInPage(page, () => {
    const area = document.createElement("textarea");
    area.id = "pasted";
    document.body.append(area);
    return true;
  });
  await page.pressWithControl("#pasted", "v");
  assert.equal(await callInPage(page, () => document.getElementById("pasted").value), expected);
  await callInPage(page, () => document.getElementById("pasted").remove() ?? true);
  const markers = await callInPage(page, measureMarkers);
  assert.equal(markers.length, 5);
  for (const [index, marker] of markers.entries()) {
    const where = `marker ${index + 1}: ${JSON.stringify(marker)}`;
    assert.ok(Math.abs(marker.caret.left - marker.marked.left) < 1, where);
    assert.ok(marker.caret.top > marker.marked.top, where);
  }
  await closePage(page);
});

// A short screen with large text (a phone with its keyboard up) keeps the prompt and the
// input in view together.
test(`${engine}: on a short screen with large text the prompt and the input stay in view`,
     async (t) => {
  const screens = [{width: 320, height: 310, text: "200%"},
                   {width: 863, height: 170, text: "150%"}];
  for (const screen of screens) {
    await t.test(`${screen.width} x ${screen.height}, text at ${screen.text}`, async () => {
      const page = await openPage({width: screen.width, height: screen.height});
      await callInPage(page, (size) => document.documentElement.style.fontSize = size, screen.text);
      for (const lines of [[], ["All scripture is given by inspiration of god,"]]) {
        await typeLines(page, lines);
        await waitForTranscript(page, expectedTranscript(lines, false));
        const view = await callInPage(page, () => {
          const transcript = document.getElementById("transcript");
          transcript.scrollTop = transcript.scrollHeight;
          const last = transcript.lastElementChild.lastElementChild.lastChild;
          const text = last.data;
          const range = document.createRange();
          range.setStart(last, text.lastIndexOf("\n", text.length - 2) + 1);
          range.setEnd(last, text.length - 1);
          const box = (node) => node.getBoundingClientRect();
          const shown = box(transcript);
          const top = shown.top + transcript.clientTop;
          return {prompt: box(range).toJSON(), line: box(document.getElementById("line")).toJSON(),
                  top, bottom: top + transcript.clientHeight,
                  height: innerHeight, text: range.toString()};
        });
        const shown = JSON.stringify(view);
        assert.ok(view.text.startsWith(dialogueText("prompt").split("{")[0]), shown);
        assert.ok(view.prompt.top >= view.top - 1 && view.prompt.bottom <= view.bottom + 1,
                  `the prompt is cut off: ${shown}`);
        assert.ok(view.line.top >= 0 && view.line.bottom <= view.height,
                  `the input is out of view: ${shown}`);
      }
      await closePage(page);
    });
  }
});

// The whole dialogue prints, without the form; it is marked as text no page translation
// may rewrite. Chromium prints to PDF, read back with pdftotext where poppler-utils is.
test(`${engine}: the whole dialogue prints, and no translation touches it`, async () => {
  const page = await openPage();
  const lines = [...answers.slice(0, 12), "help", "All scripture"];
  await typeLines(page, lines);
  const expected = expectedTranscript(lines, false);
  await waitForTranscript(page, expected);
  assert.deepEqual(await callInPage(page, () => ["transcript", "announcement", "asked"].map(
                       (id) => document.getElementById(id).getAttribute("translate"))),
                   ["no", "no", "no"]);
  if (engine !== "chromium")
    return closePage(page);
  await page.native.emulateMedia({media: "print"});
  const printed = await callInPage(page, () => {
    const transcript = document.getElementById("transcript");
    return {form: getComputedStyle(document.getElementById("entry")).display,
            end: getComputedStyle(document.getElementById("end")).display,
            clipped: transcript.scrollHeight - transcript.clientHeight};
  });
  assert.deepEqual(printed, {form: "none", end: "none", clipped: 0});
  const pdftotext = spawnSync("sh", ["-c", "command -v pdftotext"], {encoding: "utf8"});
  if (pdftotext.status === 0) {
    const folder = mkdtempSync(path.join(tmpdir(), "verse-drill-print-"));
    try {
      writeFileSync(path.join(folder, "page.pdf"), await page.native.pdf());
      const read = spawnSync(pdftotext.stdout.trim(), [path.join(folder, "page.pdf"), "-"],
                             {encoding: "utf8"});
      assert.equal(read.status, 0, read.stderr);
      const squeezed = (text) => text.replace(/\s+/g, "");
      assert.equal(squeezed(read.stdout), squeezed("verse-drill" + expected));
    } finally {
      rmSync(folder, {recursive: true, force: true});
    }
  }
  await page.native.emulateMedia({media: null});
  await closePage(page);
});

// Where the prompt's rows are against the transcript's box, the transcript scrolled as
// the page left it, and how tall the input is.
function measurePromptInView() {
  const transcript = document.getElementById("transcript");
  const last = transcript.lastElementChild.lastElementChild.lastChild;
  const text = last.data;
  const range = document.createRange();
  range.setStart(last, text.lastIndexOf("\n", text.length - 2) + 1);
  range.setEnd(last, text.length - 1);
  const prompt = range.getBoundingClientRect();
  const top = transcript.getBoundingClientRect().top + transcript.clientTop;
  return {text: range.toString(), top: prompt.top, bottom: prompt.bottom, boxTop: top,
          boxBottom: top + transcript.clientHeight,
          line: document.getElementById("line").getBoundingClientRect().height};
}

// Each keystroke measures the input's line with its height let go for a moment; the
// prompt that the line answers stays inside the transcript's box all the while, as the
// input grows row by row.
test(`${engine}: the prompt stays in view while an answer that wraps is typed`, async (t) => {
  const long = answers.reduce((a, b) => (b.length > a.length ? b : a));
  for (const screen of [{width: 390, height: 600}, {width: 360, height: 640}]) {
    await t.test(`${screen.width} x ${screen.height}`, async () => {
      const page = await openPage(screen);
      const before = ["All scripture is given by inspiration of god,", answers[0]];
      await typeLines(page, before);
      await waitForTranscript(page, expectedTranscript(before, false));
      const first = await callInPage(page, measurePromptInView);
      assert.ok(first.text.startsWith(dialogueText("prompt").split("{")[0]), first.text);
      let view = first;
      for (const [index, character] of [...long].entries()) {
        await page.type("#line", character);
        view = await callInPage(page, measurePromptInView);
        assert.ok(view.top >= view.boxTop - 1 && view.bottom <= view.boxBottom + 1,
                  `after ${index + 1} characters the prompt is cut off: ${JSON.stringify(view)}`);
      }
      assert.ok(view.line > first.line, `the input did not grow: ${JSON.stringify(view)}`);
      await closePage(page);
    });
  }
});

// Two taps on Send close together are one tap twice: the second, on the emptied input,
// sends nothing, which the line typed next shows (the program reads it as the answer to
// the same prompt). Both taps come from one script, so that nothing can come between
// them. An empty answer meant as one goes, by Enter or by Send after a pause, which the
// page's clock measures.
test(`${engine}: a double tap on Send sends the line once; an empty answer still goes`,
     async (t) => {
  const tapSend = (page, times) => callInPage(page, (times) => {
    for (let count = 0; count < times; ++count)
      document.getElementById("send").click();
    window.tappedAt = performance.now();
    return true;
  }, times);
  const rows = [
    {what: "two taps at once", lines: [answers[0], "quit"],
     steps: (page) => tapSend(page, 2)},
    {what: "a tap, then Enter in the empty input", lines: [answers[0], "", "quit"],
     steps: async (page) => {
       await tapSend(page, 1);
       await page.press("#line", "Enter");
     }},
    {what: "a tap, a pause, then a tap on the empty input", lines: [answers[0], "", "quit"],
     steps: async (page) => {
       await tapSend(page, 1);
       await waitInPage(page, "a pause of a second", () => performance.now() - window.tappedAt > 1000);
       await tapSend(page, 1);
     }},
  ];
  for (const row of rows) {
    await t.test(row.what, async () => {
      const page = await openPage({width: 360, height: 640});
      await page.type("#line", answers[0]);
      await row.steps(page);
      await typeLines(page, ["quit"]);
      await waitForTranscript(page, expectedTranscript(row.lines, false));
      assert.equal(await callInPage(page, () => document.activeElement.id), "restart");
      await closePage(page);
    });
  }
});

// The program trims an answer's white space before it judges it, and its marker counts
// from the trimmed text: the marker's words name the character it counts to.
test(`${engine}: the marker's words name the character it marks after leading blanks or a tab`,
     async (t) => {
  const rows = [
    {typed: "  All scripture is given by inspiration of god,",
     said: 'first wrong character: 42, "g" in "god,"'},
    {typed: " all scripture is given by inspiration of God,",
     said: 'first wrong character: 1, "a" in "all"'},
    {typed: "\tAll scripture is given by inspiration of God.",
     said: 'first wrong character: 45, a full stop in "God."'},
  ];
  for (const row of rows) {
    await t.test(JSON.stringify(row.typed), async () => {
      const page = await openPage();
      await callInPage(page, (text) => {
        document.getElementById("line").focus();
        return document.execCommand("insertText", false, text);
      }, row.typed);
      await page.press("#line", "Enter");
      await waitForTranscript(page, expectedTranscript([row.typed], false));
      assert.equal(await callInPage(page, () =>
          document.querySelector("#transcript span[role=img]").getAttribute("aria-label")),
          row.said);
      await closePage(page);
    });
  }
});

// What a reader sees of the status, once it tells a failure (or the failure said
// matches): the text not hidden by the style.
function visibleStatus(said = "could not be loaded:|has not started") {
  const status = document.getElementById("status");
  if (status === null)
    return false;
  const shown = [...status.childNodes].filter((node) => node.nodeType === Node.TEXT_NODE ||
                                                        getComputedStyle(node).visibility === "visible")
                                      .map((node) => node.textContent).join("").replace(/\s+/g, " ");
  return new RegExp(said).test(shown) && shown;
}

// A school's learning platform may show the drill in a frame that sandboxes it. The
// server's sandbox policy puts the same flags on the page itself, which the driver can
// then reach as a page of its own. Without allow-same-origin the page is of an origin of
// its own: it keeps no offline copy, and reads its program only where the server lets
// any origin do so; without allow-forms, Send still sends. WebKit takes the page's own
// policy's 'self' to match nothing in a page of an origin of its own, so none of the
// page's scripts runs there (nor its style sheet, so the markup's two notices both show),
// and the markup's notice says what can forbid them.
test(`${engine}: a page in a sandbox runs where it can, and says what the sandbox keeps from it`,
     async (t) => {
  const noScripts = /The drill has not started: its scripts did not arrive, or were not let run\. .*a frame that shows the page in a sandbox without allow-same-origin/;
  const rows = [
    {what: "scripts allowed, the program open to any origin",
     headers: {"Content-Security-Policy": "sandbox allow-scripts",
               "Access-Control-Allow-Origin": "*"},
     said: engine === "webkit" ? noScripts : null,
     note: /^This copy of the drill will not work offline: the page that shows it in a frame sandboxes it without allow-same-origin\.$/},
    {what: "scripts allowed", headers: {"Content-Security-Policy": "sandbox allow-scripts"},
     said: engine === "webkit" ? noScripts : /^The drill could not be loaded: the page that shows the drill in a frame sandboxes it without allow-same-origin/},
    {what: "scripts and the same origin allowed, no forms",
     headers: {"Content-Security-Policy": "sandbox allow-scripts allow-same-origin"}},
  ];
  // The same flags as a frame's sandbox attribute, the page in a frame of another origin.
  const inFrames = rows.map((row) => {
    const {"Content-Security-Policy": policy, ...headers} = row.headers;
    return {...row, what: `${row.what}, in a frame`, headers,
            sandbox: policy.replace(/^sandbox ?/, "")};
  });
  for (const row of [...rows, ...inFrames]) {
    await t.test(row.what, async () => {
      const served = await serveSite(site);
      opened.push(served);
      Object.assign(served.headers, row.headers);
      if (row.said) {
        const page = await browser.newPage({sandbox: row.sandbox});
        opened.push(page);
        await page.goto(served.base);
        const status = await waitInPage(page, "the failure's message", visibleStatus,
                                        row.said.source);
        assert.match(status, row.said);
        await page.close();
        return;
      }
      const page = await openPage({sandbox: row.sandbox}, served);
      await page.type("#line", answers[0]);
      await page.click("#send");
      await typeLines(page, ["quit"]);
      await waitForTranscript(page, expectedTranscript([answers[0], "quit"], false));
      if (row.note) {
        const note = await waitInPage(page, "the note on the offline copy", () =>
            !document.getElementById("offline-note").hidden &&
            document.getElementById("offline-note").textContent);
        assert.match(note, row.note);
      }
      await closePage(page);
    });
  }
});

// The address of this machine that is not its loopback: a page from there is not a
// secure context, as a school's server over plain http is not.
function findOutwardAddress() {
  for (const addresses of Object.values(networkInterfaces())) {
    const outward = addresses.find((address) => address.family === "IPv4" && !address.internal);
    if (outward)
      return outward.address;
  }
  return null;
}

// Where the worker cannot keep the site, the drill works, the page says once and quietly
// why it will not work offline, and the next visit does not fetch the site again for the
// worker; once the wait is over and the server mended, the copy is kept.
test(`${engine}: a copy for offline visits that cannot be kept is told, and tried again later`,
     async (t) => {
  const rewritten = (name, change) => (folder) => {
    const file = path.join(folder, name);
    writeFileSync(file, change(readFileSync(file, "utf8")));
  };
  const rows = [
    {what: "text files rewritten with CR LF",
     change: rewritten("drill-page.css", (text) => text.replace(/\n/g, "\r\n")),
     said: /^This copy of the drill will not work offline: drill-page\.css on the server is not the file this build made/},
    {what: "a filter's notice put into the page",
     change: rewritten("index.html", (text) => text.replace("<body>", "<body><p>Checked by the school's filter</p>")),
     said: /^This copy of the drill will not work offline: index\.html on the server is not the file this build made/},
    {what: "no manifest on the server",
     answers: {"verse-drill.webmanifest": {status: 404, body: "Not Found"}},
     said: /^This copy of the drill will not work offline: the server answered 404 for verse-drill\.webmanifest\.$/},
  ];
  for (const row of rows) {
    await t.test(row.what, async () => {
      const served = await serveSite(site);
      opened.push(served);
      if (row.change) {
        const folder = mkdtempSync(path.join(tmpdir(), "verse-drill-site-"));
        opened.push({close: async () => rmSync(folder, {recursive: true, force: true})});
        cpSync(site, folder, {recursive: true});
        row.change(folder);
        served.folder = folder;
      }
      Object.assign(served.answers, row.answers);
      const page = await openPage({}, served);
      const note = await waitInPage(page, "the note on the offline copy", () =>
          !document.getElementById("offline-note").hidden &&
          document.getElementById("offline-note").textContent);
      assert.match(note, row.said);
      await waitInPage(page, "the end of the install", async () =>
                       !(await navigator.serviceWorker.getRegistration())?.installing);
      served.askedAnew.length = 0;
      served.requested.length = 0;
      await page.reload();
      await waitForFirstPrompt(page);
      await waitForOfflineCopyPutOff(page);
      assert.deepEqual(siteFilesAskedAnew(served), []);
      const twice = served.requested.filter((name, index, all) => all.indexOf(name) !== index);
      assert.deepEqual(twice, [], "files fetched twice on the visit after");
      assert.equal(await callInPage(page, () => document.getElementById("offline-note").hidden),
                   true, "told again");
      served.folder = site;
      served.answers = {};
      await endTheWaitForRetry(page);
      await page.reload();
      await waitForFirstPrompt(page);
      await expectCache(page, filesKept(site));
      await closeReloadedPage(page, /404|Not Found|manifest/i);
    });
  }
  // Where the engine enforces Trusted Types, the worker's address comes from a policy of
  // the page's own; a server that allows no policy keeps the page from making the worker.
  const trustedTypesRows = [
    {what: "a server that demands Trusted Types",
     policy: "require-trusted-types-for 'script'", kept: true},
    {what: "a server whose Trusted Types allow no policy",
     policy: "require-trusted-types-for 'script'; trusted-types 'none'", kept: false},
  ];
  for (const row of trustedTypesRows) {
    await t.test(row.what, async () => {
      const served = await serveSite(site);
      opened.push(served);
      served.headers["Content-Security-Policy"] = row.policy;
      const page = await openPage({}, served);
      const enforced = await callInPage(page, () => typeof trustedTypes !== "undefined");
      if (row.kept || !enforced) {
        await expectCache(page, filesKept(site));
      } else {
        const note = await waitInPage(page, "the note on the offline copy", () =>
            !document.getElementById("offline-note").hidden &&
            document.getElementById("offline-note").textContent);
        assert.match(note, /will not work offline: the server's Trusted Types policy lets the page make no worker\.$/);
      }
      await closeReloadedPage(page, /TrustedTypePolicy|Trusted Types/);
    });
  }
  // Only Chromium's driver can make the storage small (the DevTools protocol's quota).
  await t.test("a full storage", async (t) => {
    if (engine !== "chromium") {
      t.skip(`${engine}'s driver cannot set the storage's quota`);
      return;
    }
    const served = await serveSite(site);
    opened.push(served);
    const page = await browser.newPage();
    opened.push(page);
    page.served = served;
    const session = await page.native.context().newCDPSession(page.native);
    await session.send("Storage.overrideQuotaForOrigin",
                       {origin: new URL(served.base).origin, quotaSize: 4096});
    await page.goto(served.base);
    await waitForFirstPrompt(page);
    const note = await waitInPage(page, "the note on the offline copy", () =>
        !document.getElementById("offline-note").hidden &&
        document.getElementById("offline-note").textContent);
    assert.match(note, /^This copy of the drill will not work offline: this browser has no room left to keep it\.$/);
    await session.detach();
    await closeReloadedPage(page, /quota/i);
  });
  await t.test("plain http", async (t) => {
    const address = findOutwardAddress();
    if (address === null) {
      t.skip("this machine has no address but its loopback");
      return;
    }
    const served = await serveSite(site, {host: address});
    opened.push(served);
    const page = await openPage({}, served);
    const note = await waitInPage(page, "the note on the offline copy", () =>
        !document.getElementById("offline-note").hidden &&
        document.getElementById("offline-note").textContent);
    assert.match(note, /^This copy of the drill will not work offline: it comes over plain http/);
    await typeLines(page, ["quit"]);
    await waitForEnd(page);
    assert.ok(!served.requested.includes("service-worker.js"));
    await closePage(page);
  });
});

// A first visit over a slow link: the program is asked for once, the first prompt comes
// before the worker asks for anything (the worker is not even asked for until the page's
// own files have all come), and the page never says the drill has not started while its
// bytes still come, though the load takes longer than the markup's own notice waits.
test(`${engine}: on a slow link the first prompt comes first, and no stall is told`,
     async () => {
  const served = await serveSite(site);
  opened.push(served);
  served.rate = 6 * 1024;
  const page = await browser.newPage();
  opened.push(page);
  page.served = served;
  await page.goto(served.base);
  const said = [];
  for (const end = Date.now() + deadline;;) {
    const now = {
      status: await callInPage(page, visibleStatus).catch(() => false),
      prompted: await callInPage(page, (prompt) =>
          document.getElementById("transcript")?.textContent.endsWith(prompt) ?? false,
          firstPrompt).catch(() => false),
    };
    if (!said.includes(now.status))
      said.push(now.status);
    if (now.prompted)
      break;
    assert.ok(Date.now() < end, `waited ${deadline / 1000} s for the first prompt; the page said ${JSON.stringify(said)}`);
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
  assert.deepEqual(said.filter((status) => status !== false), [], "a failure was told");
  const pageFiles = ["index.html", "drill-loading.js", "drill-page.css", "verse-drill.js",
                     "drill-offline.js", "drill-page.js", "verse-drill.wasm"];
  await waitForServer("the worker's request", () => served.requested.includes("service-worker.js"));
  const before = served.events.slice(0, served.events.indexOf("asked service-worker.js"));
  assert.deepEqual(pageFiles.filter((name) => !before.includes(`sent ${name}`)), [],
                   "not sent whole before the worker was asked for");
  assert.equal(served.requested.filter((name) => name === "verse-drill.wasm").length -
               served.askedAnew.filter((name) => name === "verse-drill.wasm").length, 1);
  served.rate = null;
  await closeReloadedPage(page);
});

// The tab's title says the page's state, for a student with many tabs open; a running
// drill has the page's own title.
test(`${engine}: the title says whether the drill is loading, has failed or has ended`,
     async () => {
  const {page, release} = await openPageWithProgramHeld();
  await waitInPage(page, "the title while loading", () => document.title === "verse-drill (loading)");
  release();
  await waitForFirstPrompt(page);
  assert.equal(await callInPage(page, () => document.title), "verse-drill");
  await typeLines(page, ["quit"]);
  await waitForEnd(page);
  assert.equal(await callInPage(page, () => document.title), "verse-drill (ended)");
  await closePage(page);
  const failing = await serveSite(site);
  opened.push(failing);
  failing.answers["verse-drill.wasm"] = {status: 503, body: "Service Unavailable"};
  const failed = await browser.newPage();
  opened.push(failed);
  await failed.goto(failing.base);
  await waitInPage(failed, "the title of a failed load", () => document.title === "verse-drill (failed)");
  await failed.close();
});

// An input method's composition grows the input with the composed text, and its commit
// keeps it so. Only Chromium's driver composes (the DevTools protocol's IME calls);
// Firefox's and WebKit's drivers have no input method, so there this is skipped.
test(`${engine}: the input grows with the line an input method composes`, async (t) => {
  if (engine !== "chromium") {
    t.skip(`${engine}'s driver has no input method to compose with`);
    return;
  }
  const long = answers.reduce((a, b) => (b.length > a.length ? b : a));
  const page = await openPage({width: 360, height: 640});
  const session = await page.native.context().newCDPSession(page.native);
  const measure = () => callInPage(page, () => {
    const line = document.getElementById("line");
    return {height: line.getBoundingClientRect().height, value: line.value,
            hidden: line.scrollHeight - line.clientHeight};
  });
  const empty = await measure();
  await page.native.focus("#line");
  await session.send("Input.imeSetComposition",
                     {text: long, selectionStart: long.length, selectionEnd: long.length});
  const composing = await measure();
  assert.ok(composing.height > empty.height && composing.hidden <= 1,
            `the input did not grow while composing: ${JSON.stringify(composing)}`);
  await session.send("Input.insertText", {text: long});
  const committed = await measure();
  assert.equal(committed.value, long);
  assert.ok(committed.hidden <= 1 && committed.height >= composing.height, JSON.stringify(committed));
  await session.detach();
  await page.press("#line", "Enter");
  await waitForTranscript(page, expectedTranscript([long], false));
  await closePage(page);
});

// A link that has gone quiet, nothing arriving for a while, is told; once the bytes come
// again the drill starts and the notice goes.
test(`${engine}: a load that has gone quiet is told, and the drill starts when it goes on`,
     async () => {
  const {page, release} = await openPageWithProgramHeld();
  // The notice comes 12 s after the last byte, well within a wait's deadline.
  const status = await waitInPage(page, "the notice of a quiet link", visibleStatus,
                                  "has not started");
  assert.match(status, /^The drill has not started: nothing has come from the server for a while\./);
  release();
  await waitForFirstPrompt(page);
  assert.equal(await callInPage(page, () => document.getElementById("status").innerText), "");
  await closePage(page);
});
