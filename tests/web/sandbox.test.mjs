// The page in a sandbox, set by the server's policy or by a frame of another origin.
import assert from "node:assert/strict";
import {serveSite} from "./site_server.mjs";
import {answers, browser, closePage, engine, expectedTranscript, opened, openPage, site, test,
        typeLines, visibleStatus, waitForTranscript, waitInPage} from "./harness.mjs";

// A school's learning platform may show the drill in a frame that sandboxes it. The
// server's sandbox policy puts the same flags on the page itself, which the driver can
// then reach as a page of its own. Without allow-same-origin the page is of an origin of
// its own: it keeps no offline copy, and reads its program only where the server lets
// any origin do so; without allow-forms, Send still sends. Where the drill cannot run,
// the sandbox is what the page tells, whichever of its files the engine refuses and
// however it reports the refusal: WebKitGTK up to 2.50 takes the page's own policy's
// 'self' to match nothing in a page of an origin of its own, so none of the page's
// scripts runs (nor its style sheet: the markup's notices both show, and tell the
// sandbox); 2.54 runs the scripts and refuses the program's fetch as the policy's
// connect-src, which a server's policy can refuse as well. The page never blames the
// server's policy there.
test(`${engine}: a page in a sandbox runs where it can, and says what the sandbox keeps from it`,
     async (t) => {
  // Told by the page's script, or, where no script of the page runs, by its markup.
  const byScript = /^The drill could not be loaded: the page that shows the drill in a frame sandboxes it without allow-same-origin/;
  const byMarkup = /The drill has not started: its scripts did not arrive, or were not let run\. .*a frame that shows the page in a sandbox without allow-same-origin/;
  const toldSandbox = new RegExp(`${byScript.source}|${byMarkup.source}`);
  const rows = [
    {what: "scripts allowed, the program open to any origin",
     headers: {"Content-Security-Policy": "sandbox allow-scripts",
               "Access-Control-Allow-Origin": "*"},
     said: engine === "webkit" ? toldSandbox : null,  // WebKit matches 'self' to nothing here
     note: /^This copy of the drill will not work offline: the page that shows it in a frame sandboxes it without allow-same-origin\.$/},
    {what: "scripts allowed", headers: {"Content-Security-Policy": "sandbox allow-scripts"},
     said: toldSandbox},
    {what: "scripts allowed, and the page's connections refused by a policy as well",
     headers: {"Content-Security-Policy": "sandbox allow-scripts; connect-src 'none'"},
     said: toldSandbox},
    {what: "scripts and the same origin allowed, no forms",
     headers: {"Content-Security-Policy": "sandbox allow-scripts allow-same-origin"}},
  ];
  // The same flags as a frame's sandbox attribute, the page in a frame of another origin;
  // the rest of the policy is still the server's.
  const inFrames = rows.map((row) => {
    const {"Content-Security-Policy": policy, ...headers} = row.headers;
    const [flags, ...rest] = policy.split("; ");
    if (rest.length > 0)
      headers["Content-Security-Policy"] = rest.join("; ");
    return {...row, what: `${row.what}, in a frame`, headers,
            sandbox: flags.replace(/^sandbox ?/, "")};
  });
  for (const row of [...rows, ...inFrames]) {
    await t.test(row.what, async () => {
      const served = await serveSite(site);
      opened.push(served);
      Object.assign(served.headers, row.headers);
      if (row.said) {
        const page = await browser.newPage({sandbox: row.sandbox});
        opened.push(page);
        await page.goto(served.base);
        const status = await waitInPage(page, "the failure's message", visibleStatus);
        assert.match(status, row.said);
        assert.doesNotMatch(status, /Content-Security-Policy/);
        await page.close();
        return;
      }
      const page = await openPage({sandbox: row.sandbox}, served);
      await page.type("#line", answers[0]);
      await page.click("#send");
      await typeLines(page, ["quit"]);
      await waitForTranscript(page, expectedTranscript([answers[0], "quit"], false));
      if (row.note) {
        const note = await waitInPage(page, "the note on the offline copy", () =>
            !document.getElementById("offline-note").hidden &&
            document.getElementById("offline-note").textContent);
        assert.match(note, row.note);
      }
      await closePage(page);
    });
  }
});
