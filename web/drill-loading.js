// What stops the drill from loading, told as it is: a file that did not arrive (this
// page's own script included), a server whose policy forbids what the drill needs, a page
// opened as a file, a frame that sandboxes it. A page that fails while this browser's copy
// of the site serves it has that copy checked: bytes shown bad are put right, or the copy
// is dropped and the page loaded once more from the network; a failure that is not about
// the bytes is told as it is. This script runs first, as the page comes: it asks for the
// program at once, tells the worker which build the page runs on (a page whose build is
// no longer kept moves to the kept one as soon as nothing is typed), and while the drill
// loads it tells a link that has gone quiet from one that is only slow.
"use strict";

const blockedByPolicy = new Set();  // what the server's Content-Security-Policy refused
const loadedFromNetwork = new URLSearchParams(location.search).has("from-network");
const quietLimit = 12000;  // ms with nothing arriving before the page says so
const pageBuild = document.documentElement.dataset.build;
const siteTitle = document.title.replace(/ \(loading\)$/, "");  // the page's own title
const heardFailures = [];  // the worker's word of a copy not kept, until drill-offline.js hears it

let drillStarted = false;
let buildGone = false;  // whether this page's build is no longer the one kept
let lastArrival = performance.now();
let arrivingProgram = null;  // the program's bytes asked for as the page came, until taken

// A file of this page's own build: the worker answers it with that build's bytes or none.
function nameOfOwnBuild(file) {
  return pageBuild ? `${file}?build=${pageBuild}` : file;
}

// The query that asked for a load from the network goes, so that a reload is a visit.
if (loadedFromNetwork)
  history.replaceState(null, "", location.pathname);

// A report-only policy refuses nothing: only what was enforced is told.
document.addEventListener("securitypolicyviolation", (event) => {
  if (event.disposition !== "report")
    blockedByPolicy.add(event.effectiveDirective || event.violatedDirective);
});

// A script's failure to arrive is told to its element, never bubbled: caught on the way.
addEventListener("error", (event) => {
  const element = event.target;
  if (!(element instanceof HTMLScriptElement))
    return;
  const file = new URL(element.src).pathname.split("/").pop();
  if (file === "drill-page.js")  // the page that would tell it is that script
    explainLoadFailure(file, "missing");
}, true);

// The browser's service workers for this page, or null where it has none or may not use
// them: asking throws in a frame sandboxed without allow-same-origin.
function findServiceWorkers() {
  try {
    return navigator.serviceWorker ?? null;
  } catch {
    return null;
  }
}

// A page sandboxed without allow-same-origin has an origin of its own, which its own
// server's files are not from (and which its own policy's 'self' may not match).
function isSandboxedApart() {
  return self.origin === "null";
}

// The tab's title says the page's state from the page's first bytes: "(loading)" in the
// markup, then nothing, "(failed)" or "(ended)".
function showStateInTitle(state) {
  document.title = state === "" ? siteTitle : `${siteTitle} (${state})`;
}

// The page moves to the build kept at the first moment nothing is typed: at once if the
// drill has not started, else once the input is empty and nothing was handed over, or
// when a new run is asked for (drill-page.js asks isAnythingTyped).
function moveToKeptBuild() {
  buildGone = true;
  if (typeof isAnythingTyped !== "function" || !isAnythingTyped())
    location.reload();
}

// Tells the site's worker the build the page runs on; its answer is the build it keeps,
// which a page of another build moves to. Told at the page's start, at each change of
// worker, and when the page comes back from the back/forward cache.
async function tellWorkerTheBuild() {
  const workers = findServiceWorkers();
  if (workers === null || !pageBuild || isSandboxedApart())
    return;
  // The registration's worker now, which a page back from the back/forward cache may not
  // have as its controller.
  const registration = await workers.getRegistration().catch(() => null);
  const worker = registration?.active ?? workers.controller;
  if (!worker)
    return;
  const channel = new MessageChannel();
  channel.port1.onmessage = (event) => {
    const kept = event.data?.keeps;
    if (kept && kept !== pageBuild && !buildGone)
      moveToKeptBuild();
  };
  worker.postMessage({runsOn: pageBuild}, [channel.port2]);
}

// The worker's word of an offline copy it could not keep, heard from the page's start:
// an update that fails does so as the page loads.
function listenToTheWorker() {
  const workers = findServiceWorkers();
  if (workers === null)
    return;
  workers.addEventListener("controllerchange", tellWorkerTheBuild);
  workers.addEventListener("message", (event) => {
    if (!event.data?.offlineCopyFailed)
      return;
    if (typeof hearOfflineCopyFailed === "function")
      hearOfflineCopyFailed(event.data);
    else
      heardFailures.push(event.data);
  });
  workers.startMessages?.();
  addEventListener("pageshow", (event) => {
    if (event.persisted)
      tellWorkerTheBuild();
  });
  tellWorkerTheBuild();
}

// The program's bytes, each piece noted as it arrives; fails with the cause as
// explainLoadFailure takes it.
async function fetchProgramNoting() {
  let response;
  try {
    response = await fetch(nameOfOwnBuild("verse-drill.wasm"));
  } catch {
    throw {cause: "missing"};
  }
  if (!response.ok)
    throw {cause: response.status};
  if (!response.body)
    return response.arrayBuffer();
  const pieces = [];
  let length = 0;
  const reader = response.body.getReader();
  for (;;) {
    let read;
    try {
      read = await reader.read();
    } catch {
      throw {cause: "missing"};
    }
    if (read.done)
      break;
    lastArrival = performance.now();
    pieces.push(read.value);
    length += read.value.length;
  }
  const bytes = new Uint8Array(length);
  let at = 0;
  for (const piece of pieces) {
    bytes.set(piece, at);
    at += piece.length;
  }
  return bytes.buffer;
}

// The program asked for as the page came, handed to the one who starts it, once.
function takeArrivingProgram() {
  const taken = arrivingProgram;
  arrivingProgram = null;
  return taken;
}

function noteDrillStarted() {
  drillStarted = true;
}

const loadingText = "The drill is loading.";
const quietText = "The drill has not started: nothing has come from the server for a " +
                  "while. Check the connection; the page goes on waiting, or reload it.";

// While the drill loads, a link that has gone quiet is told, and told no more once bytes
// come again; the markup's own notice, for a page where no script runs, is not needed.
function watchTheLoad() {
  document.documentElement.classList.add("load-watched");
  new PerformanceObserver(() => lastArrival = performance.now()).observe(
      {type: "resource", buffered: true});
  const timer = setInterval(() => {
    const status = document.getElementById("status");
    if (drillStarted || status === null) {
      if (drillStarted)
        clearInterval(timer);
      return;
    }
    const shown = status.textContent;
    const loading = shown === loadingText || status.querySelector(".loading") !== null;
    const quiet = performance.now() - lastArrival > quietLimit;
    if (quiet && loading)
      status.textContent = quietText;
    else if (!quiet && shown === quietText)
      status.textContent = loadingText;
    else if (!loading && shown !== quietText)
      clearInterval(timer);  // the load failed, and the page says why
  }, 1000);
}

// Asks the worker that served this page to check its copy of the page's build after a
// failure of the given cause; its answer is what became of the copy, or null where no
// copy served the page (or the page came from the network after a check).
function checkTheCopy(cause) {
  const worker = findServiceWorkers()?.controller;
  if (!worker || loadedFromNetwork)
    return Promise.resolve(null);
  return new Promise((resolve) => {
    const channel = new MessageChannel();
    channel.port1.onmessage = (event) => resolve(event.data);
    worker.postMessage({check: cause, build: pageBuild}, [channel.port2]);
  });
}

function sayLoadFailure(text) {
  document.getElementById("status").textContent = `The drill could not be loaded: ${text}`;
  showStateInTitle("failed");
}

const askLater = "Reload the page in a few minutes; if this goes on, tell whoever runs the site.";

// What the server now answers for a file that did not arrive, in words (a status, or a
// script sent as a type that a browser runs no script of), and what to do; null when the
// server gives the file, or nothing at all.
async function askWhyMissing(file) {
  try {
    const response = await fetch(file, {cache: "no-store"});
    if (!response.ok)
      return {why: `the server answered ${response.status} for ${file}`, todo: askLater};
    const type = response.headers.get("Content-Type") ?? "no type";
    if (file.endsWith(".js") && !/javascript|ecmascript/i.test(type)) {
      return {why: `the server sends ${file} as ${type.split(";")[0]}, which browsers do ` +
                   `not run as a script`,
              todo: "Whoever runs the site must send .js files as text/javascript."};
    }
  } catch {
    // no answer at all
  }
  return null;
}

async function sayWhyMissing(file) {
  const found = await askWhyMissing(file);
  sayLoadFailure(found ? `${found.why}. ${found.todo}`
                       : `${file} did not arrive. Check the connection, then reload the page.`);
}

// A script of the offline copy that did not arrive: the drill runs, and the note says
// once why it will not work offline.
async function tellOfflineScriptMissing(file) {
  const note = document.getElementById("offline-note");
  if (location.protocol === "file:" || note === null || !note.hidden)
    return;
  const found = await askWhyMissing(file);
  note.textContent = `This copy of the drill will not work offline: ` +
                     `${found ? found.why : `${file} did not arrive`}.`;
  note.hidden = false;
}

// Says why the drill could not be loaded and what to do, the cause as it is.
function tellLoadFailure(file, cause) {
  if (blockedByPolicy.size > 0 || cause === "blocked") {
    const refused = blockedByPolicy.size > 0 ? [...blockedByPolicy].join(", ") : "WebAssembly";
    sayLoadFailure(`the web server's Content-Security-Policy forbids what the drill needs ` +
                   `(${refused}). Whoever runs the site must let the page's own policy stand.`);
  } else if (cause === "memory") {
    sayLoadFailure("the browser did not have the memory to start the drill just now. Close " +
                   "other tabs or apps, then reload the page.");
  } else if (cause === "damaged") {
    sayLoadFailure(`${file} is damaged or belongs to another build (the site may be in ` +
                   `the middle of an update). ${askLater}`);
  } else if (typeof cause === "number") {
    sayLoadFailure(`the server answered ${cause} for ${file}. ${askLater}`);
  } else {
    sayWhyMissing(file);
  }
}

// Says why the drill could not be loaded and what to do; cause is "missing" (the file
// did not arrive), "damaged" (it is not a program this page can run), "blocked" (a policy
// refused it), "memory" (the browser had no room to start it), "unsupported" (the
// browser runs no WebAssembly), or the server's status. A frame's sandbox is told before
// any policy, whichever directive the engine reports: a page of an origin of its own can
// reach none of its files. A page that this browser's copy of the site served has the
// copy checked first: bytes shown bad are mended (the page reloads) or, with the network
// there, dropped (the page loads once from the network); good bytes leave the cause to
// be told.
async function explainLoadFailure(file, cause) {
  if (location.protocol === "file:") {
    sayLoadFailure("this page was opened as a file, and this browser runs the drill only " +
                   "from a web server. Open the site's web address instead.");
    return;
  }
  if (cause === "unsupported") {
    sayLoadFailure("this browser does not run WebAssembly. Open the page in one that does.");
    return;
  }
  if (isSandboxedApart() && (cause === "missing" || cause === "blocked" ||
                             blockedByPolicy.size > 0)) {
    sayLoadFailure("the page that shows the drill in a frame sandboxes it without " +
                   "allow-same-origin (or the server sends a sandbox policy), which keeps " +
                   "the drill from reading its own files. Whoever set up the frame can add " +
                   "allow-same-origin to its sandbox; or open the drill in a tab of its own.");
    return;
  }
  const checked = await checkTheCopy(blockedByPolicy.size > 0 ? "blocked" : cause);
  if (checked === "mended" || checked === "moved") {
    document.getElementById("status").textContent = "The drill is being loaded afresh.";
    location.reload();
  } else if (checked === "dropped") {
    document.getElementById("status").textContent = "The drill is being loaded afresh.";
    location.replace(`${location.pathname}?from-network`);
  } else {
    tellLoadFailure(file, cause);
  }
}

// The markup's notice for a page where no script runs is not needed: this one runs.
document.addEventListener("readystatechange", () => {
  document.getElementById("not-started")?.remove();
}, {once: true});

if (location.protocol !== "file:" && typeof WebAssembly === "object") {
  arrivingProgram = fetchProgramNoting();
  arrivingProgram.catch(() => {});  // told when taken
}
listenToTheWorker();
watchTheLoad();
