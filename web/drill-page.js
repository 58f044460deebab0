// The drill's page: it carries lines from the input to the program and the program's
// output to the transcript, as a terminal does; the dialogue itself is the program's.
"use strict";

const transcript = document.getElementById("transcript");
const statusLine = document.getElementById("status");
const entry = document.getElementById("entry");
const input = document.getElementById("line");
const endButton = document.getElementById("end");
const restartButton = document.getElementById("restart");
const encoder = new TextEncoder();

let run = null;  // the current run: its lines waiting, its read waiting, its decoder

// Shows text as text, never as markup.
function show(text) {
  if (text === "")
    return;
  transcript.appendChild(document.createTextNode(text));
  transcript.scrollTop = transcript.scrollHeight;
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
    show(line.echo);
  if (line.bytes.length > read.size) {  // the rest comes with the next read, as at a terminal
    run.lines.unshift({bytes: line.bytes.subarray(read.size), echo: null});
    read.resolve(line.bytes.subarray(0, read.size));
  } else {
    read.resolve(line.bytes);
  }
}

function addLine(text) {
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
  return new Promise((resolve) => {
    run.read = {resolve, size};
    handOver();
  });
}

function write(fileDescriptor, bytes) {
  show(run.decoder.decode(bytes, {stream: true}));
}

function finish() {
  show(run.decoder.decode());
  run = null;
  statusLine.textContent = "The run has ended.";
  input.disabled = true;
  endButton.disabled = true;
  restartButton.hidden = false;
  restartButton.focus();
}

function start() {
  transcript.textContent = "";
  statusLine.textContent = "";
  input.disabled = false;
  input.value = "";
  endButton.disabled = false;
  restartButton.hidden = true;
  run = {lines: [], read: null, decoder: new TextDecoder()};
  input.focus();
  createVerseDrill({
    verseDrillReadLine: readLine,
    verseDrillWrite: write,
    verseDrillEnded: finish,
    print: () => {},
    printErr: () => {},
  });
}

entry.addEventListener("submit", (event) => event.preventDefault());

input.addEventListener("keydown", (event) => {
  if (event.key === "Enter") {
    event.preventDefault();
    const text = input.value;
    input.value = "";
    addLine(text);
  } else if (event.key === "d" && event.ctrlKey && input.value === "") {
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

start();
