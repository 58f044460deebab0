// The web page in headless Chromium: lines typed into the page give the transcript that
// the native program gives for the same lines, each line echoed where a terminal echoes
// it. The native program (VERSE_DRILL_PROGRAM) is the reference; the site is VERSE_DRILL_SITE.
import {test, before, after} from "node:test";
import assert from "node:assert/strict";
import {spawnSync} from "node:child_process";
import {createServer} from "node:http";
import {readFileSync, readdirSync, statSync} from "node:fs";
import {createRequire} from "node:module";
import path from "node:path";
import {chromium} from "playwright-core";

const program = process.env.VERSE_DRILL_PROGRAM;
const site = process.env.VERSE_DRILL_SITE;
const require = createRequire(import.meta.url);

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
// rest being thrown away, so only that character is fed.
function expectedTranscript(lines, ended) {
  let fed = "", shown = "", outputShown = 0;
  for (let count = 0;; ++count) {
    const output = runNative(fed);
    const goesOn = count < lines.length && runNative(fed + "\u00a7\n") !== output;
    // Input ending at the question writes a newline that the next line comes before.
    const atQuestion = output.endsWith("(Y/N)? \n");
    const beforeRead = atQuestion && (goesOn || !ended) ? output.slice(0, -1) : output;
    shown += beforeRead.slice(outputShown);
    outputShown = beforeRead.length;
    if (!goesOn)
      return shown;
    shown += lines[count] + "\n";
    fed += atQuestion ? lines[count].slice(0, 1) || "\n" : lines[count] + "\n";
  }
}

// The right answers, learnt from the program itself: each wrong answer is told the text.
function learnAnswers() {
  const answers = [];
  for (let row = 0; row < 25; ++row) {
    const output = runNative(answers.map((a) => a + "\n").join("") + "\n");
    const match = /reads;\n"(.*)"\nTry again!\n\n[^"]*$/s.exec(output);
    assert.ok(match, `no text told for row ${row}`);
    answers.push(match[1]);
  }
  return answers;
}

const types = {".html": "text/html", ".js": "text/javascript", ".css": "text/css",
               ".wasm": "application/wasm"};
const siteFiles = readdirSync(site).filter((name) => statSync(path.join(site, name)).isFile());
const requested = [];
let server, browser, base, answers;

before(async () => {
  answers = learnAnswers();
  server = createServer((request, response) => {
    const name = decodeURIComponent(new URL(request.url, "http://x").pathname).slice(1) ||
                 "index.html";
    requested.push(name);
    if (!siteFiles.includes(name)) {
      response.writeHead(404).end();
      return;
    }
    response.writeHead(200, {"Content-Type": types[path.extname(name)] ?? "text/plain"});
    response.end(readFileSync(path.join(site, name)));
  });
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  base = `http://127.0.0.1:${server.address().port}/`;
  browser = await chromium.launch({
    executablePath: process.env.CHROMIUM || "/usr/bin/chromium",
    args: ["--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
           "--disable-component-update", "--disable-sync"],
  });
});

after(async () => {
  await browser?.close();
  server?.close();
});

// Opens the page; every error on it and every policy violation fails the test.
async function openPage(options = {}) {
  const context = await browser.newContext(options);
  const page = await context.newPage();
  page.problems = [];
  page.on("pageerror", (error) => page.problems.push(String(error)));
  page.on("console", (message) => {
    if (message.type() === "error")
      page.problems.push(message.text());
  });
  page.on("dialog", (dialog) => {
    page.problems.push("a dialog opened: " + dialog.message());
    dialog.dismiss();
  });
  await page.goto(base);
  return page;
}

async function transcriptOf(page) {
  return page.locator("#transcript").evaluate((node) => node.textContent);
}

async function typeLines(page, lines) {
  for (const line of lines) {
    await page.fill("#line", line);
    await page.press("#line", "Enter");
  }
}

async function waitForTranscript(page, expected) {
  try {
    await page.waitForFunction(
        (text) => document.getElementById("transcript").textContent === text, expected,
        {timeout: 20000});
  } catch {
    // Let the comparison show the difference.
  }
  assert.equal(await transcriptOf(page), expected);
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

test("lines typed into the page give the native program's dialogue", async (t) => {
  for (const c of cases()) {
    await t.test(c.what, async () => {
      const page = await openPage();
      await typeLines(page, c.lines);
      if (c.end)
        await page.click("#end");
      await waitForTranscript(page, expectedTranscript(c.lines, c.end === true));
      await page.waitForSelector("#restart:not([hidden])");
      assert.deepEqual(page.problems, []);
      await page.context().close();
    });
  }
});

test("lines pasted at once are read one a prompt, each echoed above its verdict", async () => {
  const page = await openPage();
  const pasted = [answers[0], answers[1], "wrong"];
  await page.locator("#line").focus();
  await page.evaluate((text) => {
    const data = new DataTransfer();
    data.setData("text/plain", text);
    document.getElementById("line").dispatchEvent(
        new ClipboardEvent("paste", {clipboardData: data, bubbles: true, cancelable: true}));
  }, pasted.join("\n") + "\nqu");
  assert.equal(await page.inputValue("#line"), "qu");  // the last piece stays to be edited
  await page.type("#line", "it");
  await page.press("#line", "Enter");
  await waitForTranscript(page, expectedTranscript([...pasted, "quit"], false));
  await page.context().close();
});

test("Ctrl-D in the empty line ends the input, as at a terminal", async () => {
  const page = await openPage();
  await typeLines(page, [answers[0]]);
  await page.locator("#line").focus();
  await page.keyboard.press("Control+d");
  await waitForTranscript(page, expectedTranscript([answers[0]], true));
  await page.context().close();
});

test("what is typed is shown as text, never as markup", async () => {
  const page = await openPage();
  const markup = "<img src=x onerror=alert(1)>";
  await typeLines(page, [markup, "goto " + markup, "quit"]);
  await waitForTranscript(page, expectedTranscript([markup, "goto " + markup, "quit"], false));
  assert.equal(await page.locator("#transcript img").count(), 0);
  assert.deepEqual(page.problems, []);
  await page.context().close();
});

test("the ended page starts a new run from the banner", async () => {
  const page = await openPage();
  await typeLines(page, [answers[0], "quit"]);
  await page.waitForSelector("#restart:not([hidden])");
  assert.equal(await page.evaluate(() => document.activeElement.id), "restart");
  await page.click("#restart");
  await waitForTranscript(page, runNative(""));
  assert.equal(await page.evaluate(() => document.activeElement.id), "line");
  await typeLines(page, ["quit"]);
  await page.waitForSelector("#restart:not([hidden])");
  await page.context().close();
});

test("the site is small, fetches only its own files, and shows the first prompt at once",
     async () => {
  const size = siteFiles.reduce((sum, name) => sum + statSync(path.join(site, name)).size, 0);
  console.log(`site: ${siteFiles.length} files, ${size} bytes`);
  assert.ok(size <= 100 * 1024, `the site's files take ${size} bytes`);
  requested.length = 0;
  const page = await openPage();
  const firstPrompt = runNative("").split("\n\n").pop();
  await page.waitForFunction(
      (text) => document.getElementById("transcript").textContent.endsWith(text), firstPrompt,
      {polling: 1});
  const shownAfter = await page.evaluate(() => performance.now());
  console.log(`first prompt on the screen ${shownAfter.toFixed(0)} ms after the page's start`);
  assert.ok(shownAfter < 500, `the first prompt came after ${shownAfter} ms`);
  for (const name of requested)
    assert.ok(siteFiles.includes(name), `the page asked for ${name}`);
  assert.deepEqual(page.problems, []);
  await page.context().close();
});

test("axe finds no violation, and a narrow phone screen wraps and keeps the input in view",
     async () => {
  // axe is injected, which the page's own policy forbids: only this check bypasses it.
  const page = await openPage({bypassCSP: true, viewport: {width: 360, height: 640}});
  await typeLines(page, ["x".repeat(300), "help", "help", "help"]);
  await page.waitForFunction(() => document.getElementById("transcript").textContent
                                        .split("The following commands").length === 4);
  await page.addScriptTag({path: require.resolve("axe-core/axe.min.js")});
  const violations = await page.evaluate(async () => (await axe.run()).violations);
  assert.deepEqual(violations.map((v) => `${v.id}: ${v.help}`), []);
  const layout = await page.evaluate(() => {
    const box = document.getElementById("line").getBoundingClientRect();
    return {width: document.documentElement.scrollWidth, inputBottom: box.bottom,
            inputTop: box.top, height: innerHeight};
  });
  assert.ok(layout.width <= 360, `the page is ${layout.width} pixels wide`);
  assert.ok(layout.inputTop >= 0 && layout.inputBottom <= layout.height, "the input is out of view");
  await page.context().close();
});
