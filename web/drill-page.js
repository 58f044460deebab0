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
const endQuestion = document.getElementById("ending");
const endQuestionText = document.getElementById("ending-question");
const endYesButton = document.getElementById("end-yes");
const endNoButton = document.getElementById("end-no");
const askedNow = document.getElementById("asked");
const encoder = new TextEncoder();
const markerLine = /^-*\^\n/;  // the mismatch marker, which starts the output after a wrong answer
const lineBreaks = /\r\n|\r|\n/;
const readsInAGroup = 50;
const announcementLife = 7000;  // ms an update stays in the live region: time for any screen reader
const announcementHeard = 1000;  // ms by which a screen reader has taken an update in

let run = null;  // the current run: its lines waiting, its read waiting, its decoder, its output not yet shown
let program = null;  // the program's compiled WebAssembly, fetched once for every run of the page
let typed = false;  // whether a line has been handed over since the page was loaded
const announced = [];  // the live region's entries, oldest first, each with the time it came

const characterNames = {" ": "a blank", "\t": "a tab", ",": "a comma", ".": "a full stop",
                        ";": "a semicolon", ":": "a colon", "'": "an apostrophe",
                        "\"": "a quotation mark", "-": "a hyphen", "?": "a question mark",
                        "!": "an exclamation mark", "(": "an opening bracket",
                        ")": "a closing bracket"};

function nameCharacter(character) {
  if (characterNames[character])
    return characterNames[character];
  if (character.toLowerCase() !== character)
    return `capital "${character}"`;
  return `"${character}"`;
}

function findWordBefore(characters, end) {
  return characters.slice(0, end).join("").trimEnd().split(/\s+/).pop();
}

// Where the marked character stands in the answer, in words a listener can use: the
// character, and the word it is in or follows. The marker counts bytes, as the program does.
function placeMarkedCharacter(answer, position) {
  const before = new TextDecoder().decode(encoder.encode(answer).subarray(0, position - 1));
  const characters = [...answer];
  const index = [...before].length;
  if (index >= characters.length) {
    return characters.length === 0
               ? "the end of the line, which is empty"
               : `the end of the line, after "${findWordBefore(characters, index)}"`;
  }
  if (/\s/.test(characters[index])) {
    const after = findWordBefore(characters, index);
    return nameCharacter(characters[index]) +
           (after === "" ? " at the start of the line" : ` after "${after}"`);
  }
  let start = index, end = index + 1;
  while (start > 0 && !/\s/.test(characters[start - 1]))
    --start;
  while (end < characters.length && !/\s/.test(characters[end]))
    ++end;
  const word = characters.slice(start, end).join("");
  return word.length === 1 ? nameCharacter(word)
                           : `${nameCharacter(characters[index])} in "${word}"`;
}

// The program judges the line with white space trimmed from both ends (the six of ASCII,
// no more), and its marker counts from the trimmed text.
function trimAsTheProgramDoes(line) {
  return line.replace(/^[ \t\n\v\f\r]+|[ \t\n\v\f\r]+$/g, "");
}

// The marker's words: its number, as drawn, and where that is in the text it counts in.
function describeMarker(marker, answer) {
  const judged = trimAsTheProgramDoes(answer);
  return `first wrong character: ${marker.length}, ${placeMarkedCharacter(judged, marker.length)}`;
}

function keepNewestLineInView() {
  transcript.scrollTop = transcript.scrollHeight;
}

// Each read's output starts a block of its own, which the line then read ends, and the
// blocks are kept in groups: what is added is laid out with few others, so that an answer
// costs as little late in a long run as early.
function startTranscriptBlock() {
  let group = transcript.lastElementChild;
  if (group === null || group.childElementCount >= readsInAGroup) {
    group = document.createElement("span");
    group.className = "reads";
    transcript.append(group);
  }
  const block = document.createElement("span");
  block.className = "read";
  group.append(block);
  return block;
}

// Adds text to the transcript as text, never as markup.
function appendToTranscript(text) {
  (transcript.lastElementChild?.lastElementChild ?? startTranscriptBlock()).append(text);
  keepNewestLineInView();
}

// A read's output, in a block of its own; the program's marker that starts it gets its
// words for assistive technology, while its drawn text stays the program's own.
function appendOutputToTranscript(text, marker, described) {
  const block = startTranscriptBlock();
  if (marker !== null) {
    const drawn = document.createElement("span");
    drawn.setAttribute("role", "img");
    drawn.setAttribute("aria-label", described);
    drawn.textContent = marker.slice(0, -1);
    block.append(drawn);
    text = text.slice(marker.length - 1);
  }
  block.append(text);
  keepNewestLineInView();
}

// Each update is an entry of its own, so that updates close together are all heard, in
// order; an entry goes once it has been heard (when a later one comes, or after a while),
// so that reading the page meets it once, and the region stays small in a long run.
function announce(text) {
  const now = performance.now();
  while (announced.length > 0 && now - announced[0].time > announcementHeard)
    announced.shift().spoken.remove();
  const spoken = document.createElement("p");
  spoken.textContent = text;
  announcement.append(spoken);
  announced.push({spoken, time: now});
  setTimeout(() => spoken.remove(), announcementLife);
}

// The input is described by the prompt it answers: the output's last line.
function noteThePromptAsked(text) {
  const lines = text.split("\n").filter((line) => line.trim() !== "");
  askedNow.textContent = lines.length > 0 ? lines[lines.length - 1] : "";
}

// Shows what the program wrote since it last read, in one update, so that a screen reader
// hears the verdict and the prompt once and whole.
function showOutput() {
  const text = run.output;
  run.output = "";
  if (text === "")
    return;
  const marker = markerLine.exec(text)?.[0] ?? null;
  const described = marker === null ? "" : describeMarker(marker.slice(0, -1), run.lastLine ?? "");
  appendOutputToTranscript(text, marker, described);
  announce(marker === null ? text : `${described}.\n${text.slice(marker.length)}`);
  noteThePromptAsked(text);
  if (performance.getEntriesByName("first prompt").length === 0) {
    performance.mark("first prompt");
    // Only now is the site's copy for offline visits made, so that its downloads never
    // hold up the first prompt.
    if (typeof registerOfflineCopy === "function")
      registerOfflineCopy(workers);
    else if (typeof tellOfflineScriptMissing === "function")
      tellOfflineScriptMissing("drill-offline.js");
  }
}

// A line longer than a read is cut to fit, its newline kept, as a terminal cuts one: a
// typed line is one answer whatever its length.
function cutToRead(bytes, size) {
  if (bytes.length <= size)
    return bytes;
  const cut = bytes.slice(0, size);
  cut[size - 1] = 0x0a;
  return cut;
}

// Hands the next waiting line (or null for end of input) to a read that waits, echoing
// it where a terminal would: at the end of the transcript as it stands.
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
  appendToTranscript(line + "\n");
  run.lastLine = line;
  read.resolve(cutToRead(encoder.encode(line + "\n"), read.size));
}

function addLine(text) {
  typed = true;
  run.handedOver = true;
  run.lines.push(text);
  handOver();
}

function endInput() {
  if (run === null || run.lines.includes(null))
    return;
  closeEndQuestion();
  input.value = "";
  fitLineToItsText();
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
  if (!enabled)
    closeEndQuestion();
}

// The tab's title says the page's state, for a student with many tabs; a running drill
// has the page's own title, which the markup gives as loading.
const pageTitle = document.title.replace(/ \(loading\)$/, "");

function showRunInTitle(state) {
  document.title = state === "" ? pageTitle : `${pageTitle} (${state})`;
}

function finish() {
  run.output += run.decoder.decode();
  showOutput();
  run = null;
  askedNow.textContent = "";
  statusLine.textContent = "The run has ended.";
  showRunInTitle("ended");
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
  showRunInTitle("failed");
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

// Why a program that came could not be made to run: a policy, the browser's memory (a
// passing want, as an old tablet has under load: nothing wrong with the bytes), or bytes
// that are not a program.
function causeOfCompileFailure(error) {
  if (/Content.Security.Policy|CSP|unsafe-eval/i.test(String(error)))
    return "blocked";
  return error instanceof RangeError ? "memory" : "damaged";
}

// The program's bytes: those drill-loading.js asked for as the page came, once; later, or
// without that script, fetched here.
function fetchProgram() {
  const early = typeof takeArrivingProgram === "function" ? takeArrivingProgram() : null;
  const name = typeof nameOfOwnBuild === "function" ? nameOfOwnBuild("verse-drill.wasm")
                                                    : "verse-drill.wasm";
  return early ?? fetch(name)
                      .catch(() => Promise.reject({cause: "missing"}))
                      .then((response) => {
                        if (!response.ok)
                          throw {cause: response.status};
                        return response.arrayBuffer();
                      });
}

function compileProgram() {
  if (program === null) {
    program = fetchProgram()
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
  showRunInTitle("");
  enableInput(true);
  input.focus();
  if (typeof noteDrillStarted === "function")
    noteDrillStarted();
}

function start() {
  transcript.textContent = "";
  announcement.textContent = "";
  statusLine.textContent = "The drill is loading.";
  showRunInTitle("loading");
  input.value = "";
  clearWhatARunLeft();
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

// Offline visits: the worker keeps this build's files, and answers this page from them
// alone. A page whose build is no longer the one kept (drill-loading.js asks the worker)
// moves to the kept one at the first moment nothing is typed (nothing handed over,
// nothing in the input); one with something typed keeps its run, and its next new run
// is the kept build's.
const workers = typeof findServiceWorkers === "function" ? findServiceWorkers() : null;

function isAnythingTyped() {
  return typed || input.value !== "";
}

function isBuildGone() {
  return typeof buildGone === "boolean" && buildGone;
}

function moveWhenNothingIsTyped() {
  input.addEventListener("input", () => {
    if (isBuildGone() && !isAnythingTyped())
      location.reload();
  });
  restartButton.addEventListener("click", (event) => {
    if (!isBuildGone())
      return;
    event.stopImmediatePropagation();  // the new run is the kept build's
    location.reload();
  }, {capture: true});
}

// The typed line goes to the program whole, wherever the caret stands in it.
function handOverTypedLine() {
  if (run === null || input.disabled)
    return;
  const text = input.value;
  input.value = "";
  fitLineToItsText();
  addLine(text);
}

// The input grows with its line, so that the whole line is in view as it is typed. The
// line's height is measured with the input's height let go for a moment, which lets the
// transcript grow and cuts its scroll short; the transcript is put back where it was as
// seen from its end, so that the prompt the line answers stays in view.
function fitLineToItsText() {
  const fromEnd = transcript.scrollHeight - transcript.scrollTop - transcript.clientHeight;
  input.style.height = "auto";
  input.style.height = `${input.scrollHeight + input.offsetHeight - input.clientHeight}px`;
  transcript.scrollTop = transcript.scrollHeight - transcript.clientHeight - fromEnd;
}

function clearWhatARunLeft() {
  announced.length = 0;
  askedNow.textContent = "";
  closeEndQuestion();
  fitLineToItsText();
}

// Text that comes with line breaks, however it comes (pasted, dropped, a keyboard's
// commit), is lines, one answer each, as at a terminal; what follows the last break stays
// in the input, to be edited, the caret where it was.
function handOverArrivedLines() {
  const text = input.value;
  if (!lineBreaks.test(text)) {
    fitLineToItsText();
    return;
  }
  const caret = input.selectionEnd;
  const pieces = text.split(lineBreaks);
  const rest = pieces.pop();
  const restStart = text.length - rest.length;
  input.value = rest;
  const kept = Math.max(0, caret - restStart);
  input.setSelectionRange(kept, kept);
  fitLineToItsText();
  for (const piece of pieces)
    addLine(piece);
}

// A keyboard that gives its Enter as one line break, with no key event: the line goes
// whole, wherever the caret stood. (An insert of several lines can bring a break of this
// kind too, among others.)
function isEnterWithNoKey(event) {
  return (event.inputType === "insertLineBreak" || event.inputType === "insertParagraph") &&
         input.value.split(lineBreaks).length === 2;
}

// A run with a line handed over or typed would be lost by a reload or a close.
function isRunUnderway() {
  return run !== null && (run.handedOver === true || input.value !== "");
}

// Ending the run is asked first, away from Send; a line typed and not sent is never
// thrown away (as at a terminal, where Ctrl-D on a non-empty line ends nothing).
function askToEndTheRun() {
  if (run === null || input.disabled)
    return;
  const unsent = input.value !== "";
  endQuestionText.textContent =
      unsent ? "Your line is not sent yet: send it or clear it, then end the run."
             : "End the run here? A new run starts again from the first verse.";
  endYesButton.hidden = unsent;
  endQuestion.hidden = false;
  endNoButton.focus();
}

function closeEndQuestion() {
  endQuestion.hidden = true;
}

function goOnWithTheRun() {
  closeEndQuestion();
  input.focus();
}

function endTheRunAsAsked() {
  if (input.value !== "") {
    askToEndTheRun();
    return;
  }
  endInput();
}

// A line is handed over by Send, or by Enter, unless an input method's Enter confirms a
// word. Send is a plain button, not a form's submit, which a frame sandboxed without
// allow-forms would refuse. A second tap on Send with the input empty, close after the
// first, is the one tap twice (a double tap, a bounce): it sends nothing, where a
// deliberate empty answer, by Enter or by Send after a pause, goes as at a terminal.
const doubleTapGap = 500;  // ms
let lastSendAt = -Infinity;

entry.addEventListener("submit", (event) => event.preventDefault());

sendButton.addEventListener("click", () => {
  const now = performance.now();
  const tappedTwice = input.value === "" && now - lastSendAt < doubleTapGap;
  lastSendAt = now;
  if (!tappedTwice)
    handOverTypedLine();
  input.focus();
});

input.addEventListener("keydown", (event) => {
  if (event.isComposing || event.keyCode === 229)
    return;
  if (event.key === "Enter" && !event.altKey && !event.ctrlKey && !event.metaKey) {
    event.preventDefault();
    handOverTypedLine();
    return;
  }
  // Ctrl-D on an empty line, end of input at a terminal, is here also the browser's
  // bookmark key, the likeliest to be pressed by chance: it asks, as End the run does.
  const isD = event.key === "d" || event.key === "D";  // "D" with Caps Lock or Shift
  if (isD && event.ctrlKey && !event.altKey && !event.metaKey && input.value === "") {
    event.preventDefault();
    askToEndTheRun();
  }
});

// While an input method composes, the input grows with the composed text; its line
// breaks are taken once the composition is committed.
input.addEventListener("input", (event) => {
  if (event.isComposing) {
    fitLineToItsText();
    return;
  }
  if (isEnterWithNoKey(event)) {
    input.value = input.value.replace(lineBreaks, "");
    handOverTypedLine();
    return;
  }
  handOverArrivedLines();
});
input.addEventListener("compositionend", handOverArrivedLines);
input.addEventListener("focus", closeEndQuestion);
addEventListener("resize", fitLineToItsText);

// Send takes no focus from the input, so that a phone's keyboard stays up between answers.
sendButton.addEventListener("mousedown", (event) => event.preventDefault());

endButton.addEventListener("click", askToEndTheRun);
endYesButton.addEventListener("click", endTheRunAsAsked);
endNoButton.addEventListener("click", goOnWithTheRun);
endQuestion.addEventListener("keydown", (event) => {
  if (event.key === "Escape")
    goOnWithTheRun();
});

addEventListener("beforeunload", (event) => {
  if (isRunUnderway()) {
    event.preventDefault();
    event.returnValue = "The run would be lost.";
  }
});

// Copying from the transcript gives exactly what the program wrote and the lines it read:
// the text itself, with no break added between one read's block and the next.
document.addEventListener("copy", (event) => {
  const selection = document.getSelection();
  if (selection === null || selection.rangeCount === 0 || selection.isCollapsed)
    return;
  const ranges = [];
  for (let index = 0; index < selection.rangeCount; ++index)
    ranges.push(selection.getRangeAt(index));
  if (!ranges.every((range) => transcript.contains(range.commonAncestorContainer)))
    return;
  event.preventDefault();
  event.clipboardData.setData("text/plain", ranges.map((range) => range.toString()).join(""));
});

restartButton.addEventListener("click", start);
// The on-screen keyboard, a turned phone or a button shown shrinks the transcript; its
// newest line stays in view.
new ResizeObserver(keepNewestLineInView).observe(transcript);

moveWhenNothingIsTyped();
start();
