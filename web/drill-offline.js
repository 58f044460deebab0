// The copy of the site that lets the drill open without a network. Its worker is
// registered once the drill has started (drill-page.js asks), so that the worker's own
// downloads never hold up the first prompt. Where no copy can be kept (plain http, a
// sandbox, site data blocked, a server whose files are not this build's, a full storage),
// the page says so, quietly, and why; a copy that failed is tried again only after a
// wait that grows with each failure, or as soon as a new build is on the server, so that
// a visit does not fetch the whole site twice. A new build that cannot be kept over a
// copy there is (the worker waits before it tries again) is said once in the same way.
"use strict";

const offlineRecordName = `verse-drill offline copy ${new URL("./", location.href).pathname}`;
const firstRetryWait = 10 * 60 * 1000;  // ms after a first failure, doubled at each next
const longestRetryWait = 7 * 24 * 60 * 60 * 1000;

// The note of a failed copy: the build that failed, how often, and when to try again.
function readOfflineRecord() {
  try {
    return JSON.parse(localStorage.getItem(offlineRecordName));
  } catch {
    return null;
  }
}

function writeOfflineRecord(record) {
  try {
    if (record === null)
      localStorage.removeItem(offlineRecordName);
    else
      localStorage.setItem(offlineRecordName, JSON.stringify(record));
  } catch {
    // site data blocked: every visit tries again
  }
}

function showOfflineNote(text) {
  const note = document.getElementById("offline-note");
  if (!note.hidden)
    return;
  note.textContent = text;
  note.hidden = false;
}

function tellNoOfflineCopy(why) {
  showOfflineNote(`This copy of the drill will not work offline: ${why}.`);
}

// Why no copy can be kept here at all, "" where there is nothing to tell (a page opened
// as a file is offline already), or null.
function findWhyNoOfflineCopy(workers) {
  if (location.protocol === "file:")
    return "";
  if (isSandboxedApart())
    return "the page that shows it in a frame sandboxes it without allow-same-origin";
  if (!isSecureContext) {
    return "it comes over plain http, and browsers keep a site for offline use only " +
           "when it comes over https (or from this computer itself)";
  }
  if (workers === null)
    return "this browser keeps no copy of sites here (private browsing, or site data blocked)";
  return null;
}

// The build of the worker the server has now, or null when it gives none.
async function findServedBuild() {
  try {
    const response = await fetch("service-worker.js", {cache: "no-store"});
    const worker = response.ok ? await response.text() : "";
    return /const build = "(\w+)";/.exec(worker)?.[1] ?? null;
  } catch {
    return null;
  }
}

async function isRetryDue(record) {
  if (record === null || Date.now() >= record.retryAt)
    return true;
  const served = await findServedBuild();
  return served !== null && served !== record.build;
}

function noteFailure(build) {
  const failures = (readOfflineRecord()?.failures ?? 0) + 1;
  const wait = Math.min(longestRetryWait, firstRetryWait * 2 ** (failures - 1));
  writeOfflineRecord({build, failures, retryAt: Date.now() + wait});
}

// The worker's account of its failed install, as it tells it.
function describeInstallFailure(failure) {
  switch (failure.cause) {
    case "status":
      return `the server answered ${failure.status} for ${failure.file}`;
    case "other bytes":
      return `${failure.file} on the server is not the file this build made (rewritten ` +
             `on the way, by an upload tool or a filter, or part of another build)`;
    case "storage":
      return "this browser has no room left to keep it";
    case "network":
      return "its files did not all arrive";
    default:
      return failure.cause;
  }
}

// Why the browser would not take the worker at all.
async function describeRefusedWorker(error) {
  if (error.name === "SecurityError")
    return "this browser does not let the page keep site data here";
  try {
    const response = await fetch("service-worker.js", {cache: "no-store"});
    if (!response.ok)
      return `the server answered ${response.status} for service-worker.js`;
    const type = response.headers.get("Content-Type") ?? "no type";
    if (!/javascript|ecmascript/i.test(type))
      return `the server sends service-worker.js as ${type.split(";")[0]}, not as text/javascript`;
  } catch {
    // no answer: told as the browser tells it
  }
  return `the browser refused its worker (${error.message})`;
}

// A server that demands Trusted Types takes the worker's address only from a policy.
function findWorkerAddress() {
  const address = "service-worker.js";
  if (typeof trustedTypes === "undefined")
    return address;
  return trustedTypes.createPolicy("verse-drill-worker", {
    createScriptURL: (url) => (url === address ? url : ""),
  }).createScriptURL(address);
}

// The worker's word of a copy it could not keep. A first install's failure is noted
// here, for the wait before the next try; an update's, by the worker, which keeps the
// copy it has meanwhile (a link that dropped is not told: the next visit tries again).
function hearOfflineCopyFailed({offlineCopyFailed: failure, build, update}) {
  if (update) {
    if (failure.cause !== "network") {
      showOfflineNote(`The drill's new version could not be kept for offline use: ` +
                      `${describeInstallFailure(failure)}. This copy goes on with the ` +
                      `version it has.`);
    }
    return;
  }
  tellNoOfflineCopy(describeInstallFailure(failure));
  if (failure.cause !== "network")  // a link that dropped costs nothing to try again
    noteFailure(build);
}

async function registerOfflineCopy(workers) {
  const why = findWhyNoOfflineCopy(workers);
  if (why !== null) {
    if (why !== "")
      tellNoOfflineCopy(why);
    return;
  }
  workers.controller?.postMessage("keep the site");  // again, if it was dropped
  if (!(await isRetryDue(readOfflineRecord()))) {
    performance.mark("offline copy put off");  // what a test of the back-off waits for
    return;
  }
  let address;
  try {
    address = findWorkerAddress();
  } catch {
    tellNoOfflineCopy("the server's Trusted Types policy lets the page make no worker");
    noteFailure(await findServedBuild());
    return;
  }
  try {
    await workers.register(address);
  } catch (error) {
    tellNoOfflineCopy(await describeRefusedWorker(error));
    noteFailure(await findServedBuild());
    return;
  }
  await workers.ready;
  writeOfflineRecord(null);
}

// What the worker said before this script came.
if (typeof heardFailures === "object")
  heardFailures.splice(0).forEach(hearOfflineCopyFailed);
