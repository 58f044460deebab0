// What stops the drill from loading, told as it is: a file that did not arrive (this
// page's own script included), a server whose policy forbids what the drill needs, a page
// opened as a file. A page that fails while this browser's copy of the site serves it
// drops that copy and loads once more from the network.
"use strict";

const blockedByPolicy = new Set();  // what the server's Content-Security-Policy refused
const loadedFromNetwork = new URLSearchParams(location.search).has("from-network");

// The query that asked for a load from the network goes, so that a reload is a visit.
if (loadedFromNetwork)
  history.replaceState(null, "", location.pathname);

document.addEventListener("securitypolicyviolation", (event) => {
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

// Asks the worker that served this page to drop its copy of the site and loads the page
// again from the network, once; false when there is no such copy or it was tried.
function reloadFromNetwork() {
  const worker = navigator.serviceWorker?.controller;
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

// What the server now answers for a file that did not arrive.
async function sayWhyMissing(file) {
  try {
    const response = await fetch(file, {cache: "no-store"});
    if (!response.ok) {
      sayLoadFailure(`the server answered ${response.status} for ${file}. ${askLater}`);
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
function explainLoadFailure(file, cause) {
  if (location.protocol === "file:") {
    sayLoadFailure("this page was opened as a file, and this browser runs the drill only " +
                   "from a web server. Open the site's web address instead.");
  } else if (blockedByPolicy.size > 0 || cause === "blocked") {
    const refused = blockedByPolicy.size > 0 ? [...blockedByPolicy].join(", ") : "WebAssembly";
    sayLoadFailure(`the web server's Content-Security-Policy forbids what the drill needs ` +
                   `(${refused}). Whoever runs the site must let the page's own policy stand.`);
  } else if (cause === "unsupported") {
    sayLoadFailure("this browser does not run WebAssembly. Open the page in one that does.");
  } else if (reloadFromNetwork()) {
    document.getElementById("status").textContent = "The drill is being loaded afresh.";
  } else if (cause === "damaged") {
    sayLoadFailure(`${file} is damaged or belongs to another build (the site may be in ` +
                   `the middle of an update). ${askLater}`);
  } else if (typeof cause === "number") {
    sayLoadFailure(`the server answered ${cause} for ${file}. ${askLater}`);
  } else {
    sayWhyMissing(file);
  }
}
