// The page laid out: the caret under the first wrong character at every width, the
// input showing its whole line, the prompt in view on short screens and while a long
// answer is typed, the transcript copied and printed whole.
import assert from "node:assert/strict";
import {spawnSync} from "node:child_process";
import {mkdtempSync, rmSync, writeFileSync} from "node:fs";
import {tmpdir} from "node:os";
import path from "node:path";
import {answers, callInPage, closePage, dialogueText, engine, expectedTranscript, measureMarkers,
        openPage, test, typeLines, waitForTranscript} from "./harness.mjs";

function measureLayout() {
  const transcript = document.getElementById("transcript");
  const targets =
      [...document.querySelectorAll("#line, #entry button:not([hidden]), #end:not([hidden])")];
  return {
    pageWidth: document.documentElement.scrollWidth,
    height: innerHeight,
    width: innerWidth,
    newestInView: transcript.scrollTop + transcript.clientHeight >= transcript.scrollHeight - 1,
    targets: targets.map((node) => {
      const box = node.getBoundingClientRect();
      return {id: node.id, width: box.width, height: box.height, top: box.top, bottom: box.bottom};
    }),
    transcriptFont: parseFloat(getComputedStyle(transcript).fontSize),
    rootFont: parseFloat(getComputedStyle(document.documentElement).fontSize),
  };
}

// Phone screens upright and on their side, a tablet, a desktop; a 640 px window at 200%
// zoom lays out as the 320 px screen does. Large text is the browser's font size doubled.
test(`${engine}: the caret stands under the first wrong character at every width`,
     async (t) => {
  const answer = answers[0];
  const wrongAt = (index) => answer.slice(0, index) + "#" + answer.slice(index + 1);
  const screens = [
    {width: 320, height: 640, wraps: true},
    {width: 360, height: 640, wraps: true},
    {width: 360, height: 640, wraps: true, largeText: true},
    {width: 414, height: 896},
    {width: 740, height: 360},
    {width: 768, height: 1024},
    {width: 1280, height: 800},
  ];
  for (const screen of screens) {
    const what = `${screen.width} x ${screen.height}${screen.largeText ? ", large text" : ""}`;
    await t.test(what, async () => {
      const page = await openPage({width: screen.width, height: screen.height});
      if (screen.largeText)
        await callInPage(page, () => document.documentElement.style.fontSize = "200%");
      // A mistake on the answer's first row, one at its end (a later row where it
      // wraps), then enough lines to scroll.
      const lines = [wrongAt(4), wrongAt(answer.length - 1), "help", "help", "quit"];
      await typeLines(page, lines);
      await waitForTranscript(page, expectedTranscript(lines, false));
      const markers = await callInPage(page, measureMarkers);
      assert.equal(markers.length, 2);
      const lastWord = answer.split(" ").pop().slice(0, -1) + "#";
      assert.deepEqual(markers.map((m) => m.label),
                       ['first wrong character: 5, "#" in "#cripture"',
                        `first wrong character: ${answer.length}, "#" in "${lastWord}"`]);
      for (const [index, marker] of markers.entries()) {
        const where = `marker ${index + 1}: ${JSON.stringify(marker)}`;
        assert.ok(Math.abs(marker.caret.left - marker.marked.left) < 1, where);
        assert.ok(marker.caret.top > marker.marked.top, where);
      }
      const laterRow = markers[1].marked.top > markers[1].firstOfAnswer.top;
      if (screen.wraps)
        assert.ok(laterRow, `the answer does not wrap at ${what}`);
      const layout = await callInPage(page, measureLayout);
      assert.equal(layout.width, screen.width);
      assert.ok(layout.pageWidth <= screen.width, `the page is ${layout.pageWidth} px wide`);
      assert.ok(layout.newestInView, "the newest line is out of view");
      if (screen.largeText)
        assert.ok(layout.transcriptFont >= 0.9 * layout.rootFont, JSON.stringify(layout));
      for (const target of layout.targets) {
        const box = JSON.stringify(target);
        assert.ok(target.width >= 44 && target.height >= 44, `too small to touch: ${box}`);
        assert.ok(target.top >= 0 && target.bottom <= layout.height, `out of view: ${box}`);
      }
      await closePage(page);
    });
  }
});

// The input grows with its line: the longest answer is in view whole, wrapped.
test(`${engine}: the input shows the whole of the longest answer`, async (t) => {
  const longest = answers.reduce((a, b) => (b.length > a.length ? b : a));
  for (const screen of [{width: 320, height: 640}, {width: 414, height: 896}]) {
    await t.test(`${screen.width} x ${screen.height}`, async () => {
      const page = await openPage(screen);
      const measure = () => callInPage(page, () => {
        const line = document.getElementById("line");
        const box = line.getBoundingClientRect();
        return {hidden: line.scrollHeight - line.clientHeight,
                wide: line.scrollWidth - line.clientWidth,
                top: box.top, bottom: box.bottom, height: box.height, caret: line.selectionStart,
                length: line.value.length, viewport: innerHeight};
      });
      const empty = await measure();
      await page.type("#line", longest);
      const full = await measure();
      const shown = JSON.stringify(full);
      assert.equal(full.length, longest.length);
      assert.equal(full.caret, longest.length, shown);
      assert.ok(full.hidden <= 1 && full.wide <= 0, `part of the line is hidden: ${shown}`);
      assert.ok(full.height > empty.height, `the line does not wrap: ${shown}`);
      assert.ok(full.top >= 0 && full.bottom <= full.viewport, shown);
      await page.press("#line", "Enter");
      await waitForTranscript(page, expectedTranscript([longest], false));
      assert.equal((await measure()).height, empty.height);
      await closePage(page);
    });
  }
});

// Copying the transcript gives exactly what the program wrote and the lines it read, across
// its blocks; and the caret stands under the first wrong character all along.
test(`${engine}: the transcript copies whole, and every caret is in place, in a long run`,
     async () => {
  const page = await openPage({width: 360, height: 640});
  const wrong = answers[0].replace("God", "god");
  const lines = [];
  for (let count = 0; count < 60; ++count)
    lines.push(count % 12 === 0 ? wrong : "?");
  await typeLines(page, lines);
  const expected = expectedTranscript(lines, false);
  await waitForTranscript(page, expected);
  await callInPage(page, () => {
    const range = document.createRange();
    range.selectNodeContents(document.getElementById("transcript"));
    getSelection().removeAllRanges();
    getSelection().addRange(range);
    return true;
  });
  await page.pressWithControl("#transcript", "c");
  await callInPage(page, () => {
    const area = document.createElement("textarea");
    area.id = "pasted";
    document.body.append(area);
    return true;
  });
  await page.pressWithControl("#pasted", "v");
  assert.equal(await callInPage(page, () => document.getElementById("pasted").value), expected);
  await callInPage(page, () => document.getElementById("pasted").remove() ?? true);
  const markers = await callInPage(page, measureMarkers);
  assert.equal(markers.length, 5);
  for (const [index, marker] of markers.entries()) {
    const where = `marker ${index + 1}: ${JSON.stringify(marker)}`;
    assert.ok(Math.abs(marker.caret.left - marker.marked.left) < 1, where);
    assert.ok(marker.caret.top > marker.marked.top, where);
  }
  await closePage(page);
});

// A short screen with large text (a phone with its keyboard up) keeps the prompt and the
// input in view together.
test(`${engine}: on a short screen with large text the prompt and the input stay in view`,
     async (t) => {
  const screens = [{width: 320, height: 310, text: "200%"},
                   {width: 863, height: 170, text: "150%"}];
  for (const screen of screens) {
    await t.test(`${screen.width} x ${screen.height}, text at ${screen.text}`, async () => {
      const page = await openPage({width: screen.width, height: screen.height});
      await callInPage(page, (size) => document.documentElement.style.fontSize = size, screen.text);
      for (const lines of [[], ["All scripture is given by inspiration of god,"]]) {
        await typeLines(page, lines);
        await waitForTranscript(page, expectedTranscript(lines, false));
        const view = await callInPage(page, () => {
          const transcript = document.getElementById("transcript");
          transcript.scrollTop = transcript.scrollHeight;
          const last = transcript.lastElementChild.lastElementChild.lastChild;
          const text = last.data;
          const range = document.createRange();
          range.setStart(last, text.lastIndexOf("\n", text.length - 2) + 1);
          range.setEnd(last, text.length - 1);
          const box = (node) => node.getBoundingClientRect();
          const shown = box(transcript);
          const top = shown.top + transcript.clientTop;
          return {prompt: box(range).toJSON(), line: box(document.getElementById("line")).toJSON(),
                  top, bottom: top + transcript.clientHeight,
                  height: innerHeight, text: range.toString()};
        });
        const shown = JSON.stringify(view);
        assert.ok(view.text.startsWith(dialogueText("prompt").split("{")[0]), shown);
        assert.ok(view.prompt.top >= view.top - 1 && view.prompt.bottom <= view.bottom + 1,
                  `the prompt is cut off: ${shown}`);
        assert.ok(view.line.top >= 0 && view.line.bottom <= view.height,
                  `the input is out of view: ${shown}`);
      }
      await closePage(page);
    });
  }
});

// The whole dialogue prints, without the form; it is marked as text no page translation
// may rewrite. Chromium prints to PDF, read back with pdftotext where poppler-utils is.
test(`${engine}: the whole dialogue prints, and no translation touches it`, async () => {
  const page = await openPage();
  const lines = [...answers.slice(0, 12), "help", "All scripture"];
  await typeLines(page, lines);
  const expected = expectedTranscript(lines, false);
  await waitForTranscript(page, expected);
  assert.deepEqual(await callInPage(page, () => ["transcript", "announcement", "asked"].map(
                       (id) => document.getElementById(id).getAttribute("translate"))),
                   ["no", "no", "no"]);
  if (engine !== "chromium")
    return closePage(page);
  await page.native.emulateMedia({media: "print"});
  const printed = await callInPage(page, () => {
    const transcript = document.getElementById("transcript");
    return {form: getComputedStyle(document.getElementById("entry")).display,
            end: getComputedStyle(document.getElementById("end")).display,
            clipped: transcript.scrollHeight - transcript.clientHeight};
  });
  assert.deepEqual(printed, {form: "none", end: "none", clipped: 0});
  const pdftotext = spawnSync("sh", ["-c", "command -v pdftotext"], {encoding: "utf8"});
  if (pdftotext.status === 0) {
    const folder = mkdtempSync(path.join(tmpdir(), "verse-drill-print-"));
    try {
      writeFileSync(path.join(folder, "page.pdf"), await page.native.pdf());
      const read = spawnSync(pdftotext.stdout.trim(), [path.join(folder, "page.pdf"), "-"],
                             {encoding: "utf8"});
      assert.equal(read.status, 0, read.stderr);
      const squeezed = (text) => text.replace(/\s+/g, "");
      assert.equal(squeezed(read.stdout), squeezed("verse-drill" + expected));
    } finally {
      rmSync(folder, {recursive: true, force: true});
    }
  }
  await page.native.emulateMedia({media: null});
  await closePage(page);
});

// Where the prompt's rows are against the transcript's box, the transcript scrolled as
// the page left it, and how tall the input is.
function measurePromptInView() {
  const transcript = document.getElementById("transcript");
  const last = transcript.lastElementChild.lastElementChild.lastChild;
  const text = last.data;
  const range = document.createRange();
  range.setStart(last, text.lastIndexOf("\n", text.length - 2) + 1);
  range.setEnd(last, text.length - 1);
  const prompt = range.getBoundingClientRect();
  const top = transcript.getBoundingClientRect().top + transcript.clientTop;
  return {text: range.toString(), top: prompt.top, bottom: prompt.bottom, boxTop: top,
          boxBottom: top + transcript.clientHeight,
          line: document.getElementById("line").getBoundingClientRect().height};
}

// Each keystroke measures the input's line with its height let go for a moment; the
// prompt that the line answers stays inside the transcript's box all the while, as the
// input grows row by row.
test(`${engine}: the prompt stays in view while an answer that wraps is typed`, async (t) => {
  const long = answers.reduce((a, b) => (b.length > a.length ? b : a));
  for (const screen of [{width: 390, height: 600}, {width: 360, height: 640}]) {
    await t.test(`${screen.width} x ${screen.height}`, async () => {
      const page = await openPage(screen);
      const before = ["All scripture is given by inspiration of god,", answers[0]];
      await typeLines(page, before);
      await waitForTranscript(page, expectedTranscript(before, false));
      const first = await callInPage(page, measurePromptInView);
      assert.ok(first.text.startsWith(dialogueText("prompt").split("{")[0]), first.text);
      let view = first;
      for (const [index, character] of [...long].entries()) {
        await page.type("#line", character);
        view = await callInPage(page, measurePromptInView);
        assert.ok(view.top >= view.boxTop - 1 && view.bottom <= view.boxBottom + 1,
                  `after ${index + 1} characters the prompt is cut off: ${JSON.stringify(view)}`);
      }
      assert.ok(view.line > first.line, `the input did not grow: ${JSON.stringify(view)}`);
      await closePage(page);
    });
  }
});

// An input method's composition grows the input with the composed text, and its commit
// keeps it so. Only Chromium's driver composes (the DevTools protocol's IME calls);
// Firefox's and WebKit's drivers have no input method, so there this is skipped.
test(`${engine}: the input grows with the line an input method composes`, async (t) => {
  if (engine !== "chromium") {
    t.skip(`${engine}'s driver has no input method to compose with`);
    return;
  }
  const long = answers.reduce((a, b) => (b.length > a.length ? b : a));
  const page = await openPage({width: 360, height: 640});
  const session = await page.native.context().newCDPSession(page.native);
  const measure = () => callInPage(page, () => {
    const line = document.getElementById("line");
    return {height: line.getBoundingClientRect().height, value: line.value,
            hidden: line.scrollHeight - line.clientHeight};
  });
  const empty = await measure();
  await page.native.focus("#line");
  await session.send("Input.imeSetComposition",
                     {text: long, selectionStart: long.length, selectionEnd: long.length});
  const composing = await measure();
  assert.ok(composing.height > empty.height && composing.hidden <= 1,
            `the input did not grow while composing: ${JSON.stringify(composing)}`);
  await session.send("Input.insertText", {text: long});
  const committed = await measure();
  assert.equal(committed.value, long);
  assert.ok(committed.hidden <= 1 && committed.height >= composing.height, JSON.stringify(committed));
  await session.detach();
  await page.press("#line", "Enter");
  await waitForTranscript(page, expectedTranscript([long], false));
  await closePage(page);
});
