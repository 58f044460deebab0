// The site kept for offline visits: a visit's copy serves the next one without a
// network, the site is small and installable, and a copy that cannot be kept is told
// once and tried again after a wait.
import assert from "node:assert/strict";
import {cpSync, mkdtempSync, readFileSync, rmSync, statSync, writeFileSync} from "node:fs";
import {networkInterfaces, tmpdir} from "node:os";
import path from "node:path";
import {filesOf, serveSite} from "./site_server.mjs";
import {answers, browser, callInPage, closePage, closeReloadedPage, cutNetwork, endTheWaitForRetry,
        engine, expectCache, expectedTranscript, filesKept, opened, openPage, site,
        siteFilesAskedAnew, test, typeLines, waitForCache, waitForEnd, waitForFirstPrompt,
        waitForOfflineCopyPutOff, waitForTranscript, waitInPage, writeBuild} from "./harness.mjs";

test(`${engine}: after one visit the page works offline, and a new build replaces it whole`,
     async () => {
  const page = await openPage();
  const first = filesKept(site);
  assert.deepEqual(first.kept, filesOf(site).filter((name) => name !== "service-worker.js"));
  await expectCache(page, first);

  await cutNetwork(page, true);
  await page.reload();
  await waitForFirstPrompt(page);
  assert.equal(await callInPage(page, () => navigator.serviceWorker.controller !== null), true);
  await typeLines(page, [...answers, "n"]);
  await waitForTranscript(page, expectedTranscript([...answers, "n"], false));
  // Only the browser's own check for a new worker may knock, and only where the server
  // plays the cut network.
  const asked = page.served.askedWhileOffline.filter((name) => name !== "service-worker.js");
  assert.deepEqual(asked, [], "requests while offline");
  await cutNetwork(page, false);

  // A rebuilt site, one page file changed, its worker written by the build's own script.
  const rebuilt = mkdtempSync(path.join(tmpdir(), "verse-drill-site-"));
  try {
    cpSync(site, rebuilt, {recursive: true});
    writeBuild(rebuilt, "verse-drill, rebuilt");
    const second = filesKept(rebuilt);
    assert.notEqual(second.name, first.name);
    page.served.folder = rebuilt;
    page.served.requested.length = 0;
    await page.reload();
    await waitInPage(page, "the rebuilt page", () => document.title === "verse-drill, rebuilt");
    await waitForFirstPrompt(page);
    await expectCache(page, second);  // the old cache is gone
    assert.deepEqual(page.served.requested.filter((name) => !second.kept.includes(name) &&
                                                            name !== "service-worker.js"), []);
    await closePage(page);
  } finally {
    // A request still on its way (WebKit's check for a new worker) finds the first site.
    page.served.folder = site;
    rmSync(rebuilt, {recursive: true, force: true});
  }
});

test(`${engine}: the site is small and the page asks for nothing but the site's files`,
     async () => {
  const files = filesOf(site);
  const size = files.reduce((sum, name) => sum + statSync(path.join(site, name)).size, 0);
  console.log(`site: ${files.length} files, ${size} bytes`);
  assert.ok(size <= 100 * 1024, `the site's files take ${size} bytes`);
  const page = await openPage();
  await typeLines(page, ["quit"]);
  await waitForEnd(page);
  await waitForCache(page);
  for (const name of page.served.requested)
    assert.ok(files.includes(name), `the page asked for ${name}`);
  assert.ok(page.served.requested.includes("service-worker.js"));
  assert.equal(await callInPage(page, () => document.cookie), "");
  assert.equal(await callInPage(page, () => localStorage.length + sessionStorage.length), 0);
  await closePage(page);
});

// The manifest names what an installed page needs, and every icon it lists is one the
// engine decodes, at the size it is listed at.
test(`${engine}: the page can be installed: its manifest and its icons`, async () => {
  const page = await openPage();
  const found = await callInPage(page, async () => {
    const link = document.querySelector("link[rel=manifest]");
    const manifest = await (await fetch(link.href)).json();
    const icons = [];
    for (const icon of manifest.icons) {
      const image = new Image();
      image.src = new URL(icon.src, link.href).href;
      await image.decode();
      icons.push({src: icon.src, sizes: icon.sizes,
                  decoded: image.naturalWidth > 0 && image.naturalHeight > 0,
                  width: image.naturalWidth});
    }
    // the file it names, its build's name aside
    const touchIcon = new URL(document.querySelector("link[rel=apple-touch-icon]").href)
                          .pathname.split("/").pop();
    return {manifest, icons, touchIcon};
  });
  const {manifest} = found;
  for (const field of ["name", "short_name", "start_url", "display", "theme_color",
                       "background_color"])
    assert.ok(manifest[field], `the manifest has no ${field}`);
  assert.equal(manifest.display, "standalone");
  for (const icon of found.icons) {
    assert.ok(icon.decoded, `${icon.src} is not decoded`);
    if (icon.sizes !== "any")
      assert.equal(`${icon.width}x${icon.width}`, icon.sizes);
  }
  assert.ok(found.icons.some((icon) => icon.sizes === "512x512"));
  assert.ok(found.icons.some((icon) => icon.src === found.touchIcon));  // WebKit's home screen
  await closePage(page);
});

// The address of this machine that is not its loopback: a page from there is not a
// secure context, as a school's server over plain http is not.
function findOutwardAddress() {
  for (const addresses of Object.values(networkInterfaces())) {
    const outward = addresses.find((address) => address.family === "IPv4" && !address.internal);
    if (outward)
      return outward.address;
  }
  return null;
}

// Where the worker cannot keep the site, the drill works, the page says once and quietly
// why it will not work offline, and the next visit does not fetch the site again for the
// worker; once the wait is over and the server mended, the copy is kept.
test(`${engine}: a copy for offline visits that cannot be kept is told, and tried again later`,
     async (t) => {
  const rewritten = (name, change) => (folder) => {
    const file = path.join(folder, name);
    writeFileSync(file, change(readFileSync(file, "utf8")));
  };
  const rows = [
    {what: "text files rewritten with CR LF",
     change: rewritten("drill-page.css", (text) => text.replace(/\n/g, "\r\n")),
     said: /^This copy of the drill will not work offline: drill-page\.css on the server is not the file this build made/},
    {what: "a filter's notice put into the page",
     change: rewritten("index.html", (text) => text.replace("<body>", "<body><p>Checked by the school's filter</p>")),
     said: /^This copy of the drill will not work offline: index\.html on the server is not the file this build made/},
    {what: "no manifest on the server",
     answers: {"verse-drill.webmanifest": {status: 404, body: "Not Found"}},
     said: /^This copy of the drill will not work offline: the server answered 404 for verse-drill\.webmanifest\.$/},
  ];
  for (const row of rows) {
    await t.test(row.what, async () => {
      const served = await serveSite(site);
      opened.push(served);
      if (row.change) {
        const folder = mkdtempSync(path.join(tmpdir(), "verse-drill-site-"));
        opened.push({close: async () => rmSync(folder, {recursive: true, force: true})});
        cpSync(site, folder, {recursive: true});
        row.change(folder);
        served.folder = folder;
      }
      Object.assign(served.answers, row.answers);
      const page = await openPage({}, served);
      const note = await waitInPage(page, "the note on the offline copy", () =>
          !document.getElementById("offline-note").hidden &&
          document.getElementById("offline-note").textContent);
      assert.match(note, row.said);
      await waitInPage(page, "the end of the install", async () =>
                       !(await navigator.serviceWorker.getRegistration())?.installing);
      served.askedAnew.length = 0;
      served.requested.length = 0;
      await page.reload();
      await waitForFirstPrompt(page);
      await waitForOfflineCopyPutOff(page);
      assert.deepEqual(siteFilesAskedAnew(served), []);
      const twice = served.requested.filter((name, index, all) => all.indexOf(name) !== index);
      assert.deepEqual(twice, [], "files fetched twice on the visit after");
      assert.equal(await callInPage(page, () => document.getElementById("offline-note").hidden),
                   true, "told again");
      served.folder = site;
      served.answers = {};
      await endTheWaitForRetry(page);
      await page.reload();
      await waitForFirstPrompt(page);
      await expectCache(page, filesKept(site));
      await closeReloadedPage(page, /404|Not Found|manifest/i);
    });
  }
  // The script that keeps the copy did not come, or came as a type no browser runs: the
  // drill runs without it, and says so; the server mended, the next visit keeps the copy.
  const scriptRows = [
    {what: "drill-offline.js answered 404",
     answers: {"drill-offline.js": {status: 404, body: "Not Found"}},
     said: /^This copy of the drill will not work offline: the server answered 404 for drill-offline\.js\.$/},
    {what: "drill-offline.js sent as text/plain, not to be sniffed",
     types: {"drill-offline.js": "text/plain"}, headers: {"X-Content-Type-Options": "nosniff"},
     said: /^This copy of the drill will not work offline: the server sends drill-offline\.js as text\/plain, which browsers do not run as a script\.$/},
  ];
  for (const row of scriptRows) {
    await t.test(row.what, async () => {
      const served = await serveSite(site);
      opened.push(served);
      Object.assign(served.answers, row.answers);
      Object.assign(served.types, row.types);
      Object.assign(served.headers, row.headers);
      const page = await openPage({}, served);
      const note = await waitInPage(page, "the note on the offline copy", () =>
          !document.getElementById("offline-note").hidden &&
          document.getElementById("offline-note").textContent);
      assert.match(note, row.said);
      assert.equal(await callInPage(page, async () =>
                       (await navigator.serviceWorker.getRegistration()) === undefined), true);
      served.answers = {};
      served.types = {};
      served.headers = {};
      await page.reload();
      await waitForFirstPrompt(page);
      await expectCache(page, filesKept(site));
      await closeReloadedPage(page, /404|Not Found|drill-offline\.js|MIME|nosniff/i);
    });
  }
  // Where the engine enforces Trusted Types, the worker's address comes from a policy of
  // the page's own; a server that allows no policy keeps the page from making the worker.
  const trustedTypesRows = [
    {what: "a server that demands Trusted Types",
     policy: "require-trusted-types-for 'script'", kept: true},
    {what: "a server whose Trusted Types allow no policy",
     policy: "require-trusted-types-for 'script'; trusted-types 'none'", kept: false},
  ];
  for (const row of trustedTypesRows) {
    await t.test(row.what, async () => {
      const served = await serveSite(site);
      opened.push(served);
      served.headers["Content-Security-Policy"] = row.policy;
      const page = await openPage({}, served);
      const enforced = await callInPage(page, () => typeof trustedTypes !== "undefined");
      if (row.kept || !enforced) {
        await expectCache(page, filesKept(site));
      } else {
        const note = await waitInPage(page, "the note on the offline copy", () =>
            !document.getElementById("offline-note").hidden &&
            document.getElementById("offline-note").textContent);
        assert.match(note, /will not work offline: the server's Trusted Types policy lets the page make no worker\.$/);
      }
      await closeReloadedPage(page, /TrustedTypePolicy|Trusted Types/);
    });
  }
  // Only Chromium's driver can make the storage small (the DevTools protocol's quota).
  await t.test("a full storage", async (t) => {
    if (engine !== "chromium") {
      t.skip(`${engine}'s driver cannot set the storage's quota`);
      return;
    }
    const served = await serveSite(site);
    opened.push(served);
    const page = await browser.newPage();
    opened.push(page);
    page.served = served;
    const session = await page.native.context().newCDPSession(page.native);
    await session.send("Storage.overrideQuotaForOrigin",
                       {origin: new URL(served.base).origin, quotaSize: 4096});
    await page.goto(served.base);
    await waitForFirstPrompt(page);
    const note = await waitInPage(page, "the note on the offline copy", () =>
        !document.getElementById("offline-note").hidden &&
        document.getElementById("offline-note").textContent);
    assert.match(note, /^This copy of the drill will not work offline: this browser has no room left to keep it\.$/);
    await session.detach();
    await closeReloadedPage(page, /quota/i);
  });
  await t.test("plain http", async (t) => {
    const address = findOutwardAddress();
    if (address === null) {
      t.skip("this machine has no address but its loopback");
      return;
    }
    const served = await serveSite(site, {host: address});
    opened.push(served);
    const page = await openPage({}, served);
    const note = await waitInPage(page, "the note on the offline copy", () =>
        !document.getElementById("offline-note").hidden &&
        document.getElementById("offline-note").textContent);
    assert.match(note, /^This copy of the drill will not work offline: it comes over plain http/);
    await typeLines(page, ["quit"]);
    await waitForEnd(page);
    assert.ok(!served.requested.includes("service-worker.js"));
    await closePage(page);
  });
});
