// The dialogue typed into the page: lines typed, pasted, inserted and dropped give the
// native program's transcript; the page's own controls (End the run, Ctrl-D, Send, a new
// run, a reload mid-run) act as a terminal would.
import assert from "node:assert/strict";
import {answers, callInPage, closePage, dialogueText, endFromThePage, engine, expectedTranscript,
        opened, openPage, pasteThroughClipboard, runNative, test, transcriptOf, typeLines,
        waitForEnd, waitForTranscript, waitInPage} from "./harness.mjs";

function cases() {
  const pass = answers.slice();
  return [
    {what: "a whole pass, then n", lines: [...pass, "n"]},
    {what: "a wrong answer and its marker",
     lines: ["All scripture is given by inspiration of god,", answers[0], "quit"]},
    {what: "every command in mixed case",
     lines: [answers[0], "HeLp", "?", answers[1], "AgAiN", "gOtO lEcTuRe 3, VeRsE 1", "Quit"]},
    {what: "GOTO a label that is not there",
     lines: ["goto lecture 9, verse 9", "goto Lecture 4,verse 1"], end: true},
    {what: "the end-of-pass reply yes please",
     lines: [...pass, "yes please", answers[0], "QUIT"]},
    {what: "QUIT at once", lines: ["quit"]},
    {what: "end of input at the first prompt", lines: [], end: true},
    {what: "end of input at the end-of-pass question", lines: pass, end: true},
  ];
}

test(`${engine}: lines typed into the page give the native program's dialogue`, async (t) => {
  for (const c of cases()) {
    await t.test(c.what, async () => {
      const page = await openPage();
      await typeLines(page, c.lines);
      if (c.end)
        await endFromThePage(page);
      await waitForTranscript(page, expectedTranscript(c.lines, c.end === true));
      await waitForEnd(page);
      await closePage(page);
    });
  }
});

test(`${engine}: lines pasted at once are read one a prompt, each echoed above its verdict`,
     async () => {
  const page = await openPage();
  const pasted = [answers[0], answers[1], "wrong"];
  await pasteThroughClipboard(page, pasted.join("\n") + "\nqu");
  // the last piece stays to be edited
  assert.equal(await callInPage(page, () => document.getElementById("line").value), "qu");
  await page.type("#line", "it");
  await page.press("#line", "Enter");
  await waitForTranscript(page, expectedTranscript([...pasted, "quit"], false));
  await closePage(page);
});

function waitForEndQuestion(page) {
  return waitInPage(page, "the question to end the run", () =>
      !document.getElementById("ending").hidden && document.activeElement.id === "end-no");
}

// With Caps Lock on, Ctrl-D comes as the key "D" without Shift, which is what the
// drivers send for "D". Ctrl-D is also the browser's bookmark key, pressed by chance: in
// the empty line it asks, as End the run does, and ends the input only on a yes.
test(`${engine}: Ctrl-D in the empty line asks to end the input, Caps Lock on or off`,
     async (t) => {
  for (const key of ["d", "D"]) {
    await t.test(`Control and ${key}`, async () => {
      const page = await openPage();
      await typeLines(page, [answers[0]]);
      await page.type("#line", "x");
      await page.pressWithControl("#line", key);  // not in an empty line: nothing
      assert.equal(await callInPage(page, () => document.getElementById("ending").hidden), true);
      await page.press("#line", "Enter");
      await page.pressWithControl("#line", key);
      await waitForEndQuestion(page);
      await page.click("#end-no");
      await typeLines(page, ["y"]);
      await page.pressWithControl("#line", key);
      await waitForEndQuestion(page);
      await page.click("#end-yes");
      await waitForTranscript(page, expectedTranscript([answers[0], "x", "y"], true));
      await waitForEnd(page);
      await closePage(page);
    });
  }
});

// An input method's Enter that confirms a word comes as a keydown with isComposing while
// the composition lasts; no driver here composes, so the events are the input method's.
test(`${engine}: the Enter that ends an input method's composition hands over no line`,
     async () => {
  const page = await openPage();
  await page.type("#line", "wron");
  await callInPage(page, () => {
    const field = document.getElementById("line");
    field.dispatchEvent(new CompositionEvent("compositionstart", {bubbles: true, data: ""}));
    field.value += "g";
    field.dispatchEvent(new InputEvent("input", {bubbles: true, isComposing: true, data: "g"}));
    for (const type of ["keydown", "keypress", "keyup"]) {
      field.dispatchEvent(new KeyboardEvent(type, {key: "Enter", code: "Enter", keyCode: 229,
                                                   isComposing: true, bubbles: true,
                                                   cancelable: true}));
    }
    field.dispatchEvent(new CompositionEvent("compositionend", {bubbles: true, data: "g"}));
    return true;
  });
  assert.equal(await callInPage(page, () => document.getElementById("line").value), "wrong");
  await callInPage(page, () => document.getElementById("line").value = "");
  await typeLines(page, ["quit"]);
  await waitForTranscript(page, expectedTranscript(["quit"], false));
  await closePage(page);
});

test(`${engine}: what is typed is shown as text, never as markup`, async () => {
  const page = await openPage();
  const markup = "<img src=x onerror=alert(1)>";
  await typeLines(page, [markup, "goto " + markup, "quit"]);
  await waitForTranscript(page, expectedTranscript([markup, "goto " + markup, "quit"], false));
  assert.equal(await callInPage(page, () => document.querySelectorAll("#transcript img").length),
               0);
  await closePage(page);
});

test(`${engine}: the ended page starts a new run from the banner`, async () => {
  const page = await openPage();
  await typeLines(page, [answers[0], "quit"]);
  await waitForEnd(page);
  assert.equal(await callInPage(page, () => document.activeElement.id), "restart");
  await page.click("#restart");
  await waitForTranscript(page, runNative(""));
  assert.equal(await callInPage(page, () => document.activeElement.id), "line");
  await typeLines(page, ["quit"]);
  await waitForEnd(page);
  await closePage(page);
});

// Ending the run takes the End control at the top, then a yes; a tap that misses Send by a
// little ends nothing, Send keeps the focus in the input (a phone's keyboard stays up), and
// a line typed and not sent is never thrown away.
test(`${engine}: ending the run is asked first, away from Send, and keeps a typed line`,
     async (t) => {
  const screens = [{width: 320, height: 640}, {width: 360, height: 640}, {width: 390, height: 844},
                   {width: 412, height: 915}];
  for (const screen of screens) {
    await t.test(`${screen.width} x ${screen.height}`, async () => {
      const page = await openPage(screen);
      const state = () => callInPage(page, () => ({
        line: document.getElementById("line").value,
        asking: !document.getElementById("ending").hidden,
        yes: !document.getElementById("end-yes").hidden,
        ended: !document.getElementById("restart").hidden,
        focus: document.activeElement.id,
      }));
      await callInPage(page, () => {
        window.blurs = 0;
        document.getElementById("line").addEventListener("blur", () => ++window.blurs);
        return true;
      });
      await page.type("#line", answers[0]);
      await page.click("#send");
      await waitForTranscript(page, expectedTranscript([answers[0]], false));
      assert.deepEqual(await callInPage(page, () => [window.blurs, document.activeElement.id]),
                       [0, "line"], "Send took the focus from the input");
      await page.type("#line", "unsent");
      const boxes = await callInPage(page, () => {
        const box = (id) => document.getElementById(id).getBoundingClientRect().toJSON();
        return {send: box("send"), end: box("end"), width: innerWidth, height: innerHeight};
      });
      const {send, end} = boxes;
      const apart = Math.max(end.top - send.bottom, send.top - end.bottom,
                             end.left - send.right, send.left - end.right);
      assert.ok(apart >= 44, `End is ${apart} px from Send: ${JSON.stringify(boxes)}`);
      assert.ok(end.width >= 44 && end.height >= 44 && end.top >= 0 && end.bottom <= boxes.height,
                JSON.stringify(end));
      const beside = [[send.left - 10, send.top + send.height / 2],
                      [send.right + 10, send.top + send.height / 2],
                      [send.left + send.width / 2, send.top - 10],
                      [send.left + send.width / 2, send.bottom + 10]];
      for (const [x, y] of beside.filter(([x, y]) => x < boxes.width && y < boxes.height)) {
        await page.clickAt(x, y);
        const now = await state();
        assert.deepEqual([now.line, now.asking, now.ended], ["unsent", false, false],
                         `a tap at ${x}, ${y}`);
      }
      await page.click("#end");
      assert.deepEqual(await state(),
                       {line: "unsent", asking: true, yes: false, ended: false, focus: "end-no"});
      await page.click("#end-no");
      assert.deepEqual(await state(),
                       {line: "unsent", asking: false, yes: false, ended: false, focus: "line"});
      for (let count = 0; count < "unsent".length; ++count)
        await page.press("#line", "Backspace");
      await page.click("#end");
      assert.deepEqual(await state(),
                       {line: "", asking: true, yes: true, ended: false, focus: "end-no"});
      await page.click("#end-yes");
      await waitForEnd(page);
      await waitForTranscript(page, expectedTranscript([answers[0]], true));
      await closePage(page);
    });
  }
});

// A reload or a close mid-run asks first; the page itself does not move with a pull.
test(`${engine}: a reload or a close asks first once the run is under way`, async (t) => {
  const page = await openPage({width: 360, height: 640});
  const asks = () => callInPage(page, () => {
    const event = new Event("beforeunload", {cancelable: true});
    dispatchEvent(event);
    return event.defaultPrevented;
  });
  const rows = [
    {what: "at the first prompt", steps: async () => {}, asks: false},
    {what: "a line typed, not sent", steps: () => page.type("#line", "All"), asks: true},
    {what: "a line handed over", asks: true, steps: async () => {
      await page.press("#line", "Enter");
      await waitForTranscript(page, expectedTranscript(["All"], false));
    }},
    {what: "after the end of the run", asks: false, steps: async () => {
      await typeLines(page, ["quit"]);
      await waitForEnd(page);
    }},
  ];
  for (const row of rows) {
    await t.test(row.what, async () => {
      await row.steps();
      assert.equal(await asks(), row.asks);
    });
  }
  const pulls = await callInPage(page, () => [
    getComputedStyle(document.documentElement).overscrollBehaviorY,
    getComputedStyle(document.getElementById("transcript")).overscrollBehaviorY]);
  assert.deepEqual(pulls, ["none", "contain"]);
  await closePage(page);
  if (engine === "chromium") {
    // The browser's own question, as a close mid-run brings it.
    const again = await openPage();
    await typeLines(again, [answers[0]]);
    const asked = new Promise((resolve) => again.native.once("dialog", (d) => resolve(d.type())));
    await again.native.close({runBeforeUnload: true});
    assert.equal(await asked, "beforeunload");  // and dismissed: the page stays
    assert.deepEqual(again.problems.filter((p) => !p.startsWith("a dialog opened")), []);
    await callInPage(again, () => true);
    await again.native.close();
  }
});

// However several lines come into the input at once, each is an answer of its own; what
// follows the last line break stays to be edited. An insert is a keyboard's commit (some
// phone clipboards paste so); a drop puts its text in and tells the input so, as here.
test(`${engine}: lines inserted or dropped at once are read one a prompt`, async (t) => {
  const pieces = [answers[0], answers[1], "wrong"];
  const rows = [
    {what: "an insert", put: (text) => document.execCommand("insertText", false, text)},
    {what: "a drop", put: (text) => {
      const line = document.getElementById("line");
      line.setRangeText(text, line.selectionStart, line.selectionEnd, "end");
      line.dispatchEvent(new InputEvent("input", {bubbles: true, inputType: "insertFromDrop"}));
      return true;
    }},
  ];
  for (const row of rows) {
    await t.test(row.what, async () => {
      const page = await openPage();
      await page.type("#line", "x");
      await page.press("#line", "Backspace");
      await callInPage(page, row.put, pieces.join("\n") + "\nqu");
      assert.equal(await callInPage(page, () => document.getElementById("line").value), "qu");
      await page.type("#line", "it");
      await page.press("#line", "Enter");
      await waitForTranscript(page, expectedTranscript([...pieces, "quit"], false));
      await closePage(page);
    });
  }
});

// A typed line is one answer whatever its length: the program keeps its first 1023
// characters, as at a terminal, and the page shows the whole line as typed.
test(`${engine}: a line of 70,000 characters is one answer`, async () => {
  const page = await openPage();
  const long = "x".repeat(70000);
  await page.type("#line", "xxxxx");
  await callInPage(page, (text) => document.execCommand("insertText", false, text), long.slice(5));
  await page.press("#line", "Enter");
  await typeLines(page, ["quit"]);
  await waitForEnd(page);
  await waitForTranscript(page, expectedTranscript([long, "quit"], false,
                                                   (line) => line.slice(0, 1000)));
  assert.equal((await transcriptOf(page)).split(dialogueText("incorrect")).length, 2);
  await closePage(page);
});

// Two taps on Send close together are one tap twice: the second, on the emptied input,
// sends nothing, which the line typed next shows (the program reads it as the answer to
// the same prompt). Both taps come from one script, so that nothing can come between
// them. An empty answer meant as one goes, by Enter or by Send after a pause, which the
// page's clock measures.
test(`${engine}: a double tap on Send sends the line once; an empty answer still goes`,
     async (t) => {
  const tapSend = (page, times) => callInPage(page, (times) => {
    for (let count = 0; count < times; ++count)
      document.getElementById("send").click();
    window.tappedAt = performance.now();
    return true;
  }, times);
  const rows = [
    {what: "two taps at once", lines: [answers[0], "quit"],
     steps: (page) => tapSend(page, 2)},
    {what: "a tap, then Enter in the empty input", lines: [answers[0], "", "quit"],
     steps: async (page) => {
       await tapSend(page, 1);
       await page.press("#line", "Enter");
     }},
    {what: "a tap, a pause, then a tap on the empty input", lines: [answers[0], "", "quit"],
     steps: async (page) => {
       await tapSend(page, 1);
       await waitInPage(page, "a pause of a second", () => performance.now() - window.tappedAt > 1000);
       await tapSend(page, 1);
     }},
  ];
  for (const row of rows) {
    await t.test(row.what, async () => {
      const page = await openPage({width: 360, height: 640});
      await page.type("#line", answers[0]);
      await row.steps(page);
      await typeLines(page, ["quit"]);
      await waitForTranscript(page, expectedTranscript(row.lines, false));
      assert.equal(await callInPage(page, () => document.activeElement.id), "restart");
      await closePage(page);
    });
  }
});

// The program trims an answer's white space before it judges it, and its marker counts
// from the trimmed text: the marker's words name the character it counts to.
test(`${engine}: the marker's words name the character it marks after leading blanks or a tab`,
     async (t) => {
  const rows = [
    {typed: "  All scripture is given by inspiration of god,",
     said: 'first wrong character: 42, "g" in "god,"'},
    {typed: " all scripture is given by inspiration of God,",
     said: 'first wrong character: 1, "a" in "all"'},
    {typed: "\tAll scripture is given by inspiration of God.",
     said: 'first wrong character: 45, a full stop in "God."'},
  ];
  for (const row of rows) {
    await t.test(JSON.stringify(row.typed), async () => {
      const page = await openPage();
      await callInPage(page, (text) => {
        document.getElementById("line").focus();
        return document.execCommand("insertText", false, text);
      }, row.typed);
      await page.press("#line", "Enter");
      await waitForTranscript(page, expectedTranscript([row.typed], false));
      assert.equal(await callInPage(page, () =>
          document.querySelector("#transcript span[role=img]").getAttribute("aria-label")),
          row.said);
      await closePage(page);
    });
  }
});
