// What the page says while it loads and when it cannot: the file that did not come and
// why, a policy that forbids it, a slow link and a quiet one, the tab's title.
import assert from "node:assert/strict";
import {readFileSync} from "node:fs";
import path from "node:path";
import {pathToFileURL} from "node:url";
import {serveSite} from "./site_server.mjs";
import {answers, browser, callInPage, closePage, closeReloadedPage, deadline, engine, filterPage,
        firstPrompt, opened, openPageWithProgramHeld, site, test, typeLines, visibleStatus,
        waitForEnd, waitForFirstPrompt, waitForServer, waitInPage} from "./harness.mjs";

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
      const shown = await waitInPage(page, "the failure's message", visibleStatus,
                                     row.said.source);
      const state = await callInPage(page, () => ({
        disabled: document.getElementById("line").disabled &&
                  document.getElementById("send").disabled}));
      assert.equal(state.disabled, true, shown);
      await page.close();
      await served.close();
    });
  }
});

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
  // A load that fails says so, whichever file failed: the program, or the script that
  // would tell the failure.
  const failures = [{name: "verse-drill.wasm", status: 503}, {name: "drill-page.js", status: 404},
                    {name: "drill-page.js", status: 503}];
  for (const {name, status} of failures) {
    const failing = await serveSite(site);
    opened.push(failing);
    failing.answers[name] = {status, body: "Not here"};
    const failed = await browser.newPage();
    opened.push(failed);
    await failed.goto(failing.base);
    await waitInPage(failed, `the title of a load that ${name} failed with ${status}`,
                     () => document.title === "verse-drill (failed)");
    await failed.close();
  }
});

// The page tells its state from its first bytes: on a slow link its markup's text is
// painted, saying the drill is loading, before the style sheet or any script has come,
// and the tab's title says so from the start. That text is in the page's first 14 KB, the
// first round trip of a new connection.
test(`${engine}: on a slow link the page says it is loading from its first bytes`, async () => {
  const markup = readFileSync(path.join(site, "index.html"));
  assert.ok(markup.indexOf("The drill is loading.") + 21 <= 14 * 1024);
  const served = await serveSite(site);
  opened.push(served);
  served.rate = 3 * 1024;
  const page = await browser.newPage();
  opened.push(page);
  page.served = served;
  await callInPage(page, (url) => {
    setTimeout(() => location.assign(url));
    return true;
  }, served.base);
  const titles = [];
  let paint = null;
  for (const end = Date.now() + deadline;;) {
    const now = await callInPage(page, (prompt) => {
      if (location.href === "about:blank")
        return null;
      const arrived = (file) => performance.getEntriesByType("resource").find((entry) =>
          new URL(entry.name).pathname.endsWith(`/${file}`))?.responseEnd ?? null;
      const painted = performance.getEntriesByName("first-contentful-paint")[0];
      return {title: document.title,
              paint: painted ? {at: painted.startTime, sheet: arrived("drill-page.css"),
                                script: arrived("drill-loading.js")}
                             : null,
              prompted: document.getElementById("transcript")?.textContent.endsWith(prompt) ??
                        false};
    }, firstPrompt).catch(() => null);
    if (now !== null && now.title !== "") {  // "" before the markup's title has come
      if (titles.at(-1) !== now.title)
        titles.push(now.title);
      paint ??= now.paint;
      if (now.prompted)
        break;
    }
    assert.ok(Date.now() < end, `waited ${deadline / 1000} s for the first prompt`);
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
  served.rate = null;
  assert.deepEqual(titles, ["verse-drill (loading)", "verse-drill"]);
  // WebKit paints no page before it has parsed it whole or met 200 characters of text
  // (its test of a page "visually non-empty"), which a page that says only that it is
  // loading never has: there the title alone tells it.
  if (engine !== "webkit") {
    assert.ok(paint !== null, "no first paint was reported");
    const before = (time) => time === null || paint.at < time;
    assert.ok(before(paint.sheet) && before(paint.script),
              `the first paint waited for the style sheet or the first script: ${JSON.stringify(paint)}`);
  }
  await closeReloadedPage(page);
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
