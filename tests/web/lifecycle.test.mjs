// The offline worker's life, as a table of its states against what befalls it: visits,
// updates, failed fetches, a cut network, deploys while pages load and run, back and
// forward, two copies of the site on one origin.
import assert from "node:assert/strict";
import {createHash} from "node:crypto";
import {cpSync, mkdtempSync, readFileSync, rmSync, statSync, writeFileSync} from "node:fs";
import {tmpdir} from "node:os";
import path from "node:path";
import {filesOf, serveSite} from "./site_server.mjs";
import {answers, browser, buildAnew, cachesOf, callInPage, closeReloadedPage, cutNetwork, deadline,
        endTheWaitForRetry, engine, enterState, expectCache, expectedTranscript, filesKept,
        filterPage, newBuild, oldBuild, opened, refusedByPolicy, site, siteFilesAskedAnew, test,
        typeLines, visibleStatus, waitForBuild, waitForEnd, waitForInstallToEnd,
        waitForOfflineCopyPutOff, waitForServer, waitForTranscript, waitInPage} from "./harness.mjs";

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
     // The page runs on the old build, whose copy stays kept while it does, and what it
     // asks for now is that build's: its program, asked for as the page names its files.
     assert.deepEqual((await cachesOf(page)).sort(),
                      [filesKept(site).name, filesKept(served.folder).name].sort());
     const asked = await callInPage(page, async () => {
       const named = new URL(document.querySelector("script[src*='drill-page.js']").src);
       named.pathname = named.pathname.replace(/drill-page\.js$/, "verse-drill.wasm");
       const bytes = await (await fetch(named)).arrayBuffer();
       return [...new Uint8Array(await crypto.subtle.digest("SHA-256", bytes))]
                  .map((byte) => byte.toString(16).padStart(2, "0")).join("");
     });
     assert.equal(asked, createHash("sha256")
                             .update(readFileSync(path.join(site, "verse-drill.wasm"))).digest("hex"),
                  "the program the page asked for is not its own build's");
     await page.type("#line", answers[0].slice(12));
     await page.press("#line", "Enter");
     await typeLines(page, ["quit"]);
     await waitForTranscript(page, expectedTranscript([answers[0], "quit"], false));
     await waitForEnd(page);
     await page.click("#restart");
     await waitForBuild(page, newBuild);
     await expectCache(page, filesKept(served.folder));  // no page runs on the old build now
   }},
  {state: "stale", event: "update", engines: ["chromium"],
   what: "taking over while the page loads: every file the page asks for is its own build's, " +
         "and the page then moves to the new build",
   async run({page, served}) {
     // The page is held at the start of its first script, by the DevTools protocol's
     // debugger (only Chromium's driver has one), while the new build's worker takes over:
     // the program, which that script asks for, is asked for after.
     const session = await page.native.context().newCDPSession(page.native);
     await session.send("Debugger.enable");
     const {breakpointId} = await session.send("Debugger.setBreakpointByUrl",
                                               {lineNumber: 0, urlRegex: "drill-loading\\.js"});
     const paused = new Promise((resolve) => session.once("Debugger.paused", resolve));
     let releaseInstall;
     const install = new Promise((resolve) => releaseInstall = resolve);
     served.hold = (name, anew) => name === "index.html" && anew ? install : null;
     await callInPage(page, () => {
       navigator.serviceWorker.getRegistration().then((registration) => registration.update());
       return true;
     });
     await waitForServer("the new worker's request for index.html",
                         () => served.askedAnew.includes("index.html"));
     await callInPage(page, () => {
       setTimeout(() => location.reload());
       return true;
     });
     await paused;
     releaseInstall();
     served.hold = null;
     // Another page of the site, in the same browser, sees the new worker take over.
     served.answers["away.html"] = {status: 200, body: '<!doctype html><title>away</title>' +
                                                       '<link rel="icon" href="data:,">'};
     const other = await page.native.context().newPage();
     await other.goto(new URL("away.html", served.base).href);
     await other.waitForFunction(async (name) => {
       const registration = await navigator.serviceWorker.getRegistration();
       return registration.installing === null && registration.waiting === null &&
              await caches.has(name);
     }, filesKept(served.folder).name, {timeout: deadline});
     await other.close();
     await session.send("Debugger.removeBreakpoint", {breakpointId});
     await session.send("Debugger.resume");
     await session.send("Debugger.disable");
     await session.detach();
     await waitForBuild(page, newBuild);
     await expectCache(page, filesKept(served.folder));
   }},
  {state: "active", event: "update",
   what: "a new build taking over while the page is in the back/forward cache: back, the " +
         "page moves to the new build",
   async run({page, served}) {
     served.answers["away.html"] = {status: 200, body: '<!doctype html><title>away</title>' +
                                                       '<link rel="icon" href="data:,"><p>Away.'};
     await callInPage(page, () => {
       setTimeout(() => location.assign("away.html"));
       return true;
     });
     await waitInPage(page, "the page away", () => document.title === "away");
     served.folder = buildAnew();
     await callInPage(page, async () => {
       await (await navigator.serviceWorker.getRegistration()).update();
       return true;
     });
     await waitInPage(page, "the new build's worker in charge", async (name) => {
       const registration = await navigator.serviceWorker.getRegistration();
       return registration.installing === null && registration.waiting === null &&
              await caches.has(name);
     }, filesKept(served.folder).name);
     await callInPage(page, () => {
       setTimeout(() => history.back());
       return true;
     });
     await waitForBuild(page, newBuild);
   }},
  {state: "active", event: "offline",
   what: "a passing failure to start (the browser short of memory): told, and the copy kept " +
         "for the next visit",
   async run({page, served}) {
     await cutNetwork(page, true);
     await typeLines(page, ["quit"]);
     await waitForEnd(page);
     await callInPage(page, () => {
       const instantiate = WebAssembly.instantiate;
       WebAssembly.instantiate = () => {
         WebAssembly.instantiate = instantiate;
         return Promise.reject(new RangeError("WebAssembly.instantiate(): Out of memory: " +
                                              "Cannot allocate Wasm memory for new instance"));
       };
       return true;
     });
     await page.click("#restart");
     const status = await waitInPage(page, "the failure's message", visibleStatus,
                                     "could not be loaded:");
     assert.match(status, /did not have the memory to start the drill/);
     assert.deepEqual(await cachesOf(page), [filesKept(site).name]);
     await page.reload();
     await waitForBuild(page, oldBuild);
     await cutNetwork(page, false);
   }},
  {state: "active", event: "offline",
   what: "a bad program in the cache with no network: told, the copy kept; mended once online",
   async run({page, served}) {
     await callInPage(page, async (name, body) => {
       await (await caches.open(name)).put("verse-drill.wasm", new Response(body));
       return true;
     }, filesKept(site).name, filterPage.body);
     await cutNetwork(page, true);
     await page.reload();
     const status = await waitInPage(page, "the failure's message", visibleStatus,
                                     "could not be loaded:");
     assert.match(status, /verse-drill\.wasm is damaged or belongs to another build/);
     assert.deepEqual(await cachesOf(page), [filesKept(site).name]);
     await cutNetwork(page, false);
     await page.reload();
     await waitForBuild(page, oldBuild);
     await expectCache(page, filesKept(site));
   }},
  {state: "stale", event: "failed fetch",
   what: "the new build's files rewritten on the way (CR LF): said once, the old build kept " +
         "whole, the next visit asks anew for no file but the one that failed; mended, the " +
         "new build at once",
   async run({page, served}) {
     const build = served.folder;
     const rewritten = mkdtempSync(path.join(tmpdir(), "verse-drill-site-"));
     opened.push({close: async () => rmSync(rewritten, {recursive: true, force: true})});
     cpSync(build, rewritten, {recursive: true});
     for (const name of filesOf(rewritten).filter((name) => /\.(html|js|css|webmanifest|svg)$/.test(name))) {
       const file = path.join(rewritten, name);
       writeFileSync(file, readFileSync(file, "utf8").replace(/\n/g, "\r\n"));
     }
     served.folder = rewritten;
     await page.reload();
     await waitForBuild(page, oldBuild);
     const note = await waitInPage(page, "the note on the new version", () =>
         !document.getElementById("offline-note").hidden &&
         document.getElementById("offline-note").textContent);
     assert.match(note, /^The drill's new version could not be kept for offline use: [-\w.]+ on the server is not the file this build made .*This copy goes on with the version it has\.$/);
     await waitForInstallToEnd(page, served);
     assert.deepEqual(await cachesOf(page), [filesKept(site).name]);
     // The browser checks for a new worker as a page is visited, but not at every visit
     // close after another: the check is asked for, as a later visit would make it.
     const checkForUpdate = () => callInPage(page, async () => {
       await (await navigator.serviceWorker.getRegistration()).update().catch(() => {});
       return true;
     });
     served.requested.length = 0;
     await page.reload();
     await waitForBuild(page, oldBuild);
     await checkForUpdate();
     await waitInPage(page, "the end of the update", async () => {
       const registration = await navigator.serviceWorker.getRegistration();
       return registration.installing === null && registration.waiting === null;
     });
     assert.ok(served.requested.includes("service-worker.js"), "no check for a new worker");
     // each check for a new worker asks again for the one file that failed, nothing else
     assert.ok(new Set(siteFilesAskedAnew(served)).size <= 1,
               `asked anew: ${siteFilesAskedAnew(served).join(", ")}`);
     assert.equal(await callInPage(page, () => document.getElementById("offline-note").hidden),
                  true, "told again");
     assert.deepEqual(await cachesOf(page), [filesKept(site).name]);
     served.folder = build;
     await checkForUpdate();
     await waitForBuild(page, newBuild);
     await expectCache(page, filesKept(build));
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

test(`${engine}: the offline worker in each state, against each thing that befalls it`,
     async (t) => {
  for (const cell of workerCells) {
    await t.test(`${cell.state}, ${cell.event}: ${cell.what}`, async (t) => {
      if (cell.engines && !cell.engines.includes(engine)) {
        t.skip(`${engine}'s driver cannot hold a page's script`);
        return;
      }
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
