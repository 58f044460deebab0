// What stops the drill from loading, told as it is: a file that did not arrive (this
// page's own script included), a server whose policy forbids what the drill needs, a page
// opened as a file, a frame that sandboxes it. A page that fails while this browser's copy
// of the site serves it drops that copy and loads once more from the network. This script
// runs first, as the page comes: it asks for the program at once, and while the drill
// loads it tells a link that has gone quiet from one that is only slow.
"use strict";

const blockedByPolicy = new Set();  // what the server's Content-Security-Policy refused
const loadedFromNetwork = new URLSearchParams(location.search).has("from-network");
const quietLimit = 12000;  // ms with nothing arriving before the page says so

let drillStarted = false;
let lastArrival = performance.now();
let arrivingProgram = null;  // the program's bytes asked for as the page came, until taken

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
// server's files are not from.
function isSandboxedApart() {
  return self.origin === "null";
}

// The program's bytes, each piece noted as it arrives; fails with the cause as
// explainLoadFailure takes it.
async function fetchProgramNoting() {
  let response;
  try {
    response = await fetch("verse-drill.wasm");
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

// Asks the worker that served this page to drop its copy of the site and loads the page
// again from the network, once; false when there is no such copy or it was tried.
function reloadFromNetwork() {
  const worker = findServiceWorkers()?.controller;
  if (!worker || loadedFromNetwork)
    return false;
  const channel = new MessageChannel();
  channel.port1.onmessage = () => location.replace(`${location.pathname}?from-network`);
  worker.postMessage("drop the cache", [channel.port2]);
  return true;
}

function sayLoadFailure(text) {
  document.getElementById("status").textContent = `The drill could not be loaded: ${text}`;
}

const askLater = "Reload the page in a few minutes; if this goes on, tell whoever runs the site.";

// What the server now answers for a file that did not arrive: nothing, a status, or a
// script sent as a type that a browser runs no script of.
async function sayWhyMissing(file) {
  try {
    const response = await fetch(file, {cache: "no-store"});
    if (!response.ok) {
      sayLoadFailure(`the server answered ${response.status} for ${file}. ${askLater}`);
      return;
    }
    const type = response.headers.get("Content-Type") ?? "no type";
    if (file.endsWith(".js") && !/javascript|ecmascript/i.test(type)) {
      sayLoadFailure(`the server sends ${file} as ${type.split(";")[0]}, which browsers do ` +
                     `not run as a script. Whoever runs the site must send .js files as ` +
                     `text/javascript.`);
      return;
    }
  } catch {
    // no answer at all
  }
  sayLoadFailure(`${file} did not arrive. Check the connection, then reload the page.`);
}

// Says why the drill could not be loaded and what to do; cause is "missing" (the file
// did not arrive), "damaged" (it is not a program this page can run), "blocked" (a policy
// refused it), "unsupported" (the browser runs no WebAssembly), or the server's status.
// Whatever the cause, a page that this browser's copy of the site served is loaded once
// from the network first: the copy may hold what the server has since mended.
function explainLoadFailure(file, cause) {
  if (location.protocol === "file:") {
    sayLoadFailure("this page was opened as a file, and this browser runs the drill only " +
                   "from a web server. Open the site's web address instead.");
  } else if (cause === "unsupported") {
    sayLoadFailure("this browser does not run WebAssembly. Open the page in one that does.");
  } else if (reloadFromNetwork()) {
    document.getElementById("status").textContent = "The drill is being loaded afresh.";
  } else if (blockedByPolicy.size > 0 || cause === "blocked") {
    const refused = blockedByPolicy.size > 0 ? [...blockedByPolicy].join(", ") : "WebAssembly";
    sayLoadFailure(`the web server's Content-Security-Policy forbids what the drill needs ` +
                   `(${refused}). Whoever runs the site must let the page's own policy stand.`);
  } else if (cause === "missing" && isSandboxedApart()) {
    sayLoadFailure("the page that shows the drill in a frame sandboxes it without " +
                   "allow-same-origin (or the server sends a sandbox policy), which keeps " +
                   "the drill from reading its own files. Whoever set up the frame can add " +
                   "allow-same-origin to its sandbox; or open the drill in a tab of its own.");
  } else if (cause === "damaged") {
    sayLoadFailure(`${file} is damaged or belongs to another build (the site may be in ` +
                   `the middle of an update). ${askLater}`);
  } else if (typeof cause === "number") {
    sayLoadFailure(`the server answered ${cause} for ${file}. ${askLater}`);
  } else {
    sayWhyMissing(file);
  }
}

if (location.protocol !== "file:" && typeof WebAssembly === "object") {
  arrivingProgram = fetchProgramNoting();
  arrivingProgram.catch(() => {});  // told when taken
}
watchTheLoad();
