// The page for a screen reader and for axe: each read heard once, the marker in words,
// no violation in either scheme, an input that asks for no completion.
import assert from "node:assert/strict";
import {readFileSync} from "node:fs";
import {launchEngine, resolvePackage} from "./engines.mjs";
import {serveSite} from "./site_server.mjs";
import {answers, browser, callInPage, closePage, dialogueText, engine, expectedTranscript,
        firstPrompt, opened, openPage, pasteThroughClipboard, runNative, site, test, typeLines,
        waitForEnd, waitForFirstPrompt, waitForTranscript, waitInPage} from "./harness.mjs";

// One entry added to the live region a read, with the verdict and the prompt in it, the
// marker in words; the transcript itself is no live region, so it is not read again.
test(`${engine}: a screen reader hears each read's output once, the marker in words`,
     async () => {
  const page = await openPage();
  await callInPage(page, () => {
    const region = document.getElementById("announcement");
    window.heard = [];
    new MutationObserver((records) => {
      for (const record of records) {
        if (record.type !== "childList")
          window.heard.push("(a text change)");
        for (const node of record.addedNodes)
          window.heard.push(node.textContent);
      }
    }).observe(region, {childList: true, characterData: true, subtree: true});
    return true;
  });
  const lines = ["All scripture is given by inspiration of god,", "help", answers[0]];
  const spoken = [];
  for (let count = 1; count <= lines.length; ++count) {
    const before = runNative(lines.slice(0, count - 1).map((l) => l + "\n").join(""));
    const now = runNative(lines.slice(0, count).map((l) => l + "\n").join(""));
    spoken.push(now.slice(before.length)
                    .replace(/^-{41}\^$/m, 'first wrong character: 42, "g" in "god,".'));
  }
  assert.ok(spoken[0].startsWith(`first wrong character: 42, "g" in "god,".\n${dialogueText("incorrect")}\n`),
            spoken[0]);
  for (let count = 1; count <= lines.length; ++count) {
    await typeLines(page, [lines[count - 1]]);
    await waitForTranscript(page, expectedTranscript(lines.slice(0, count), false));
    await waitInPage(page, "the live region", (length) => window.heard.length >= length, count);
  }
  assert.deepEqual(await callInPage(page, () => window.heard), spoken);
  const view = await callInPage(page, () => {
    const transcript = document.getElementById("transcript");
    const marker = transcript.querySelector("span[role=img]");
    return {marker: marker.textContent, label: marker.getAttribute("aria-label"),
            live: transcript.getAttribute("aria-live"), role: transcript.getAttribute("role")};
  });
  assert.deepEqual(view, {marker: "-".repeat(41) + "^",
                          label: 'first wrong character: 42, "g" in "god,"',
                          live: null, role: "region"});
  await closePage(page);
});

// axe is evaluated by the driver, which the page's policy does not bind.
async function findViolations(page) {
  const axe = readFileSync(resolvePackage("axe-core/axe.min.js"), "utf8");
  await page.evaluate(`(() => { ${axe}\n; return typeof window.axe; })()`);
  return callInPage(page, async () => (await window.axe.run()).violations.map(
                              (v) => `${v.id}: ${v.help} (${v.nodes.map((n) => n.target)})`));
}

// WebKit's WebDriver has no way to ask for the dark scheme, so WebKit checks the light one.
test(`${engine}: axe finds no violation, in the light scheme and the dark`, async (t) => {
  const schemes = engine === "webkit" ? [false] : [false, true];
  for (const dark of schemes) {
    await t.test(dark ? "dark" : "light", async () => {
      // Firefox takes its scheme for the whole browser: a second one, dark, is launched.
      const own = engine === "firefox" && dark ? await launchEngine(engine, {dark}) : null;
      if (own)
        opened.push(own);
      const served = await serveSite(site);
      opened.push(served);
      const page = await (own ?? browser).newPage({width: 360, height: 640, dark});
      opened.push(page);
      await page.goto(served.base);
      await waitForFirstPrompt(page);
      assert.equal(await callInPage(page, () => matchMedia("(prefers-color-scheme: dark)").matches),
                   dark);
      await typeLines(page, ["x".repeat(300), "help", "quit"]);
      await waitForEnd(page);
      assert.deepEqual(await findViolations(page), []);
      await closePage(page);
      await own?.close();
    });
  }
});

// Each engine honours what it knows of these; none may be left on.
test(`${engine}: the input asks for no completion, correction or capitals`, async () => {
  const page = await openPage();
  const field = await callInPage(page, () => {
    const line = document.getElementById("line");
    const attributes = {};
    for (const name of ["autocomplete", "autocorrect", "autocapitalize", "spellcheck",
                        "writingsuggestions"])
      attributes[name] = line.getAttribute(name);
    return {attributes, spellcheck: line.spellcheck,
            autocapitalize: "autocapitalize" in line ? line.autocapitalize : "none"};
  });
  assert.deepEqual(field, {
    attributes: {autocomplete: "off", autocorrect: "off", autocapitalize: "none",
                 spellcheck: "false", writingsuggestions: "false"},
    spellcheck: false, autocapitalize: "none"});
  await closePage(page);
});

// Lines pasted at once are each heard, in order: an entry of the live region a read, which
// goes once heard (so reading the page meets it once), and none left when the run ends. The
// input is described by the prompt it answers; a typed line that looks like a marker is
// shown as typed and described as nothing.
test(`${engine}: lines pasted at once are heard one by one, and nothing is left to hear twice`,
     async () => {
  const page = await openPage();
  await callInPage(page, () => {
    window.heard = [];
    new MutationObserver((records) => {
      for (const record of records)
        window.heard.push(...[...record.addedNodes].map((node) => node.textContent));
    }).observe(document.getElementById("announcement"), {childList: true});
    return true;
  });
  const prompt = (text) => text.trimEnd().split("\n").pop();
  const described = () => callInPage(page, () => {
    const ids = document.getElementById("line").getAttribute("aria-describedby");
    return document.getElementById(ids).textContent;
  });
  assert.equal(await described(), prompt(firstPrompt));
  const pasted = ["--^", answers[0], "and is"];
  await pasteThroughClipboard(page, pasted.join("\n") + "\n");
  await waitForTranscript(page, expectedTranscript(pasted, false));
  const outputs = [];
  for (let count = 1; count <= pasted.length; ++count) {
    const before = runNative(pasted.slice(0, count - 1).map((l) => l + "\n").join(""));
    const now = runNative(pasted.slice(0, count).map((l) => l + "\n").join(""));
    outputs.push(now.slice(before.length));
  }
  const spoken = [
    outputs[0].replace(/^\^\n/, 'first wrong character: 1, a hyphen in "--^".\n'),
    outputs[1],
    outputs[2].replace(/^-{6}\^\n/, 'first wrong character: 7, the end of the line, after "is".\n'),
  ];
  assert.notEqual(spoken[0], outputs[0]);
  assert.notEqual(spoken[2], outputs[2]);
  await waitInPage(page, "the live region", () => window.heard.length >= 3);
  assert.deepEqual(await callInPage(page, () => window.heard), spoken);
  assert.equal(await described(), prompt(outputs[2]));
  const drawn = () =>
      [...document.querySelectorAll("#transcript [role=img]")].map((marker) => marker.textContent);
  const markers = await callInPage(page, drawn);
  assert.deepEqual(markers, ["^", "-".repeat(6) + "^"]);
  if (engine === "chromium") {
    // What assistive technology is given: a polite live region of additions, each entry a
    // read's output, in order.
    const session = await page.native.context().newCDPSession(page.native);
    const {nodes} = await session.send("Accessibility.getFullAXTree");
    const region = nodes.find((node) => node.properties?.some(
        (property) => property.name === "live" && property.value.value === "polite"));
    assert.ok(region, "no polite live region");
    const property = (name) => region.properties.find((p) => p.name === name)?.value.value;
    assert.equal(property("atomic"), false);
    assert.equal(property("relevant"), "additions");
    const entries = region.childIds.map((id) => nodes.find((node) => node.nodeId === id));
    const nodeOf = (id) => nodes.find((node) => node.nodeId === id);
    const texts = entries.map((entry) => entry.childIds.map((id) => nodeOf(id).name?.value ?? "")
                                             .join(""));
    // the banner's entry may still be there
    assert.deepEqual(texts.slice(-3).map((t) => t.replace(/\s+/g, " ").trim()),
                     spoken.map((t) => t.replace(/\s+/g, " ").trim()));
    await session.detach();
  }
  await typeLines(page, ["quit"]);
  await waitForEnd(page);
  await waitInPage(page, "the live region emptied", () =>
      document.getElementById("announcement").childNodes.length === 0);
  assert.equal(await described(), "");
  await closePage(page);
});
