// The drill's page: it carries lines from the input to the program and the program's
// output to the transcript, as a terminal does; the dialogue itself is the program's.
"use strict";

const transcript = document.getElementById("transcript");
const announcement = document.getElementById("announcement");
const statusLine = document.getElementById("status");
const entry = document.getElementById("entry");
const input = document.getElementById("line");
const sendButton = document.getElementById("send");
const endButton = document.getElementById("end");
const restartButton = document.getElementById("restart");
const encoder = new TextEncoder();
const markerLine = /^(-*\^)$/m;  // the mismatch marker: a caret under the first wrong character

let run = null;  // the current run: its lines waiting, its read waiting, its decoder, its output not yet shown
let program = null;  // the program's compiled WebAssembly, fetched once for every run of the page
let typed = false;  // whether a line has been handed over since the page was loaded

function describeMarker(marker) {
  return `first wrong character: ${marker.length}`;
}

function keepNewestLineInView() {
  transcript.scrollTop = transcript.scrollHeight;
}

// Adds text to the transcript as text, never as markup; a marker gets its words for
// assistive technology, while its drawn text stays the program's own.
function appendToTranscript(text) {
  const pieces = text.split(markerLine);
  for (let index = 0; index < pieces.length; ++index) {
    if (index % 2 === 0) {
      if (pieces[index] !== "")
        transcript.append(pieces[index]);
      continue;
    }
    const marker = document.createElement("span");
    marker.setAttribute("role", "img");
    marker.setAttribute("aria-label", describeMarker(pieces[index]));
    marker.textContent = pieces[index];
    transcript.append(marker);
  }
  keepNewestLineInView();
}

// Shows what the program wrote since it last read, in one update, so that a screen reader
// hears the verdict and the prompt once and whole.
function showOutput() {
  const text = run.output;
  run.output = "";
  if (text === "")
    return;
  appendToTranscript(text);
  announcement.textContent =
      text.replace(new RegExp(markerLine.source, "gm"), (marker) => describeMarker(marker) + ".");
  if (performance.getEntriesByName("first prompt").length === 0)
    performance.mark("first prompt");
}

// Hands the next waiting line (bytes, or null for end of input) to a read that waits,
// echoing it where a terminal would: at the end of the transcript as it stands.
function handOver() {
  if (run === null || run.read === null || run.lines.length === 0)
    return;
  const read = run.read;
  const line = run.lines.shift();
  run.read = null;
  if (line === null) {
    read.resolve(new Uint8Array(0));
    return;
  }
  if (line.echo !== null)
    appendToTranscript(line.echo);
  if (line.bytes.length > read.size) {  // the rest comes with the next read, as at a terminal
    run.lines.unshift({bytes: line.bytes.subarray(read.size), echo: null});
    read.resolve(line.bytes.subarray(0, read.size));
  } else {
    read.resolve(line.bytes);
  }
}

function addLine(text) {
  typed = true;
  run.lines.push({bytes: encoder.encode(text + "\n"), echo: text + "\n"});
  handOver();
}

function endInput() {
  if (run === null || run.lines.includes(null))
    return;
  input.value = "";
  run.lines.push(null);
  handOver();
}

function readLine(size) {
  showOutput();
  return new Promise((resolve) => {
    run.read = {resolve, size};
    handOver();
  });
}

function write(fileDescriptor, bytes) {
  run.output += run.decoder.decode(bytes, {stream: true});
}

function enableInput(enabled) {
  input.disabled = !enabled;
  sendButton.disabled = !enabled;
  endButton.disabled = !enabled;
}

function finish() {
  run.output += run.decoder.decode();
  showOutput();
  run = null;
  statusLine.textContent = "The run has ended.";
  enableInput(false);
  sendButton.hidden = true;  // room for the one button that still does something
  endButton.hidden = true;
  restartButton.hidden = false;
  restartButton.focus();
}

// A program that could not be loaded leaves a message and no live input; one that failed
// while running can be started afresh.
function fail(message, canRestart) {
  if (run === null)
    return;
  run = null;
  statusLine.textContent = message;
  enableInput(false);
  restartButton.hidden = !canRestart;
}

// A load that failed says which file and why (drill-loading.js tells the cause and what
// to do); cause is as that script's explainLoadFailure takes it.
function failToLoad(file, cause) {
  if (run === null)
    return;
  fail("The drill could not be loaded. Reload the page.", false);
  if (typeof explainLoadFailure === "function")
    explainLoadFailure(file, cause);
}

// Why a program that came could not be made to run.
function causeOfCompileFailure(error) {
  return /Content.Security.Policy|CSP|unsafe-eval/i.test(String(error)) ? "blocked" : "damaged";
}

function compileProgram() {
  if (program === null) {
    program = fetch("verse-drill.wasm")
                  .catch(() => Promise.reject({cause: "missing"}))
                  .then((response) => {
                    if (!response.ok)
                      throw {cause: response.status};
                    return response.arrayBuffer();
                  })
                  .then((bytes) => WebAssembly.compile(bytes).catch((error) => {
                    throw {cause: causeOfCompileFailure(error)};
                  }));
    program.catch(() => program = null);
  }
  return program;
}

// The input is on once the program is there to read it.
function showLoaded() {
  statusLine.textContent = "";
  enableInput(true);
  input.focus();
}

function start() {
  transcript.textContent = "";
  announcement.textContent = "";
  statusLine.textContent = "The drill is loading.";
  input.value = "";
  sendButton.hidden = false;
  endButton.hidden = false;
  restartButton.hidden = true;
  run = {lines: [], read: null, decoder: new TextDecoder(), output: "", loaded: false};
  if (typeof WebAssembly !== "object") {
    failToLoad(null, "unsupported");
    return;
  }
  if (typeof createVerseDrill !== "function") {
    failToLoad("verse-drill.js", "missing");
    return;
  }
  const thisRun = run;
  createVerseDrill({
    verseDrillReadLine: readLine,
    verseDrillWrite: write,
    verseDrillEnded: finish,
    instantiateWasm(imports, receiveInstance) {
      compileProgram()
          .then((module) => WebAssembly.instantiate(module, imports).then((instance) => {
            thisRun.loaded = true;
            showLoaded();
            receiveInstance(instance, module);
          }, (error) => Promise.reject({cause: causeOfCompileFailure(error)})))
          .catch((error) => failToLoad("verse-drill.wasm", error.cause ?? "damaged"));
      return {};
    },
    onAbort(what) {
      if (run === thisRun && thisRun.loaded)
        fail(`The drill has failed (${what}). Start a new run to begin again.`, true);
    },
    print: () => {},
    printErr: () => {},
  }).catch(() => {
    if (run === thisRun && !thisRun.loaded)
      failToLoad("verse-drill.js", "damaged");
  });
}

// Offline visits: the worker keeps this build's files. A page that a newer build takes
// over before anything was typed (nothing handed over, nothing in the input) starts again
// from that build, never mixing the two; one with something typed keeps its run, and its
// next new run is the new build's.
function keepForOfflineVisits() {
  if (!("serviceWorker" in navigator) || location.protocol === "file:")
    return;
  const updating = navigator.serviceWorker.controller !== null;
  let newBuildWaiting = false;
  navigator.serviceWorker.addEventListener("controllerchange", () => {
    if (!updating)
      return;
    if (!typed && input.value === "")
      location.reload();
    newBuildWaiting = true;
  });
  restartButton.addEventListener("click", (event) => {
    if (!newBuildWaiting)
      return;
    event.stopImmediatePropagation();  // the new run is the new build's
    location.reload();
  }, {capture: true});
  navigator.serviceWorker.register("service-worker.js").catch(() => {});
}

// A line is handed over by the form's submit, which an input method's Enter does not
// trigger while it is composing.
entry.addEventListener("submit", (event) => {
  event.preventDefault();
  if (run === null || input.disabled)
    return;
  const text = input.value;
  input.value = "";
  addLine(text);
  input.focus();
});

input.addEventListener("keydown", (event) => {
  const isD = event.key === "d" || event.key === "D";  // "D" with Caps Lock or Shift
  if (isD && event.ctrlKey && !event.altKey && !event.metaKey && !event.isComposing &&
      input.value === "") {
    event.preventDefault();  // Ctrl-D on an empty line: end of input, as at a terminal
    endInput();
  }
});

// Lines pasted at once are handed over one a read; what follows the last line break
// stays in the input, to be edited.
input.addEventListener("paste", (event) => {
  const text = event.clipboardData.getData("text");
  if (!/[\r\n]/.test(text))
    return;
  event.preventDefault();
  const pieces = text.split(/\r\n|\r|\n/);
  const before = input.value.slice(0, input.selectionStart);
  const after = input.value.slice(input.selectionEnd);
  pieces[0] = before + pieces[0];
  const last = pieces.pop();
  input.value = last + after;
  input.setSelectionRange(last.length, last.length);
  for (const piece of pieces)
    addLine(piece);
});

endButton.addEventListener("click", () => {
  endInput();
  input.focus();
});
restartButton.addEventListener("click", start);
// The on-screen keyboard, a turned phone or a button shown shrinks the transcript; its
// newest line stays in view.
new ResizeObserver(keepNewestLineInView).observe(transcript);

keepForOfflineVisits();
start();
