// The three browser engines behind one small interface, so that the page's tests and the
// benchmark run the same steps in each: Chromium through playwright-core, Firefox
// through puppeteer-core over WebDriver BiDi, WebKit through selenium-webdriver and
// WebKitGTK's own WebDriver (WebKitWebDriver with its MiniBrowser, under xvfb-run).
// Each browser is found on the PATH or named by a variable: CHROMIUM, FIREFOX,
// WEBKIT_WEBDRIVER and WEBKIT_MINIBROWSER.
import {spawn, spawnSync} from "node:child_process";
import {readdirSync, readFileSync} from "node:fs";
import {createRequire} from "node:module";
import {createServer as createHttpServer} from "node:http";
import {createServer} from "node:net";
import path from "node:path";

// Only a hang takes this long, on a machine however slow or crowded (three browsers side by
// side on two busy cores take a new build's worker in up to half a minute).
export const deadline = 60000;

// A browser's own crash, as its driver reports it (WebKitGTK's page process can die under
// load: its driver then reports a result it could not parse, or a session deleted). Nothing
// more comes from that page: a wait gives up at once.
export const isBrowserCrash = (error) =>
    /Could not parse|page crash|NoSuchSession/.test(
        `${error?.name} ${error?.message} ${error?.cause?.message}`);

// Ended from outside (node's test runner at its timeout sends SIGTERM), the run still ends its
// browsers and their drivers, which the "exit" handlers below do.
process.once("SIGTERM", () => process.exit(143));

// The tests' packages live outside the source tree, in the folder that
// VERSE_DRILL_TEST_PACKAGES names (tests/web/install-packages.sh fills it).
const packages = process.env.VERSE_DRILL_TEST_PACKAGES;
function packageRequire() {
  if (!packages)
    throw new Error("VERSE_DRILL_TEST_PACKAGES names no folder of the tests' npm packages");
  return createRequire(path.join(path.resolve(packages), "package.json"));
}
export const requirePackage = (name) => packageRequire()(name);
export const resolvePackage = (name) => packageRequire().resolve(name);

function findOnPath(variable, names) {
  if (process.env[variable])
    return process.env[variable];
  for (const name of names) {
    const found = spawnSync("sh", ["-c", 'command -v "$1"', "sh", name], {encoding: "utf8"});
    if (found.status === 0)
      return found.stdout.trim();
  }
  throw new Error(`no ${names.join(" or ")} on the PATH, and ${variable} is not set`);
}

// Each engine's page: an expression evaluated in the page (by the driver, which the
// page's policy does not bind), keys typed into a field, a click, and the network cut.
// A page in a frame takes the focus from a tap: its input is tapped once it is on, and
// not at all when its load failed.
async function tapInputOnceOn(evaluate, tap) {
  const state = `(() => {
    const line = document.getElementById("line");
    if (!line.disabled)
      return "on";
    return /could not|has not/.test(document.getElementById("status").textContent) ? "failed"
                                                                                    : "loading";
  })()`;
  for (const end = Date.now() + deadline; Date.now() < end;) {
    const now = await evaluate(state).catch(() => "loading");
    if (now === "on")
      await tap();
    if (now !== "loading")
      return;
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
}

// What Playwright's and Puppeteer's pages do alike: script errors, console errors and
// dialogs gathered as problems, and the steps both drivers take the same way. A page
// opened with sandbox (the flags of a frame's sandbox attribute) is shown in a frame of a
// page of another origin, as a learning platform embeds it, and every step acts in it.
function pageSteps(page, {width, height, sandbox}) {
  const problems = [];
  page.on("pageerror", (error) => problems.push(String(error)));
  page.on("console", (message) => {
    if (message.type() === "error")
      problems.push(message.text());
  });
  page.on("dialog", (dialog) => {
    problems.push("a dialog opened: " + dialog.message());
    dialog.dismiss();
  });
  let frame = null, address = null;
  const inPage = () => frame ?? page;
  const goto = async (url) => {
    if (sandbox === undefined)
      return page.goto(url);
    address = url;
    await page.goto(`${await frameHolder()}?${new URLSearchParams({url, width, height, sandbox})}`);
    frame = page.frames().find((each) => each !== page.mainFrame());
    await tapInputOnceOn((expression) => frame.evaluate(expression), () => frame.click("#line"));
  };
  return {
    problems,
    goto,
    reload: () => sandbox === undefined ? page.reload() : goto(address),
    evaluate: (expression) => inPage().evaluate(expression),
    type: async (selector, text) => {
      await inPage().focus(selector);
      await page.keyboard.type(text);
    },
    click: (selector) => inPage().click(selector),
    clickAt: (x, y) => page.mouse.click(x, y),  // a tap at a place of the screen
    native: page,  // the driver's own page, for what one engine alone can do
  };
}

async function launchChromium() {
  const {chromium} = requirePackage("playwright-core");
  const browser = await chromium.launch({
    executablePath: findOnPath("CHROMIUM", ["chromium", "chromium-browser"]),
    args: ["--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
           "--disable-component-update", "--disable-sync"],
  });
  return {
    async newPage({width = 1280, height = 800, dark = false, sandbox} = {}) {
      const context = await browser.newContext(
          {viewport: {width, height}, colorScheme: dark ? "dark" : "light"});
      const page = await context.newPage();
      const steps = pageSteps(page, {width, height, sandbox});
      const inPage = () => sandbox === undefined ? page : page.frames().at(-1);
      return {
        ...steps,
        press: (selector, key) => inPage().press(selector, key),
        pressWithControl: (selector, key) => inPage().press(selector, `Control+${key}`),
        setOffline: (offline) => context.setOffline(offline),
        close: () => context.close(),
      };
    },
    close: () => browser.close(),
  };
}

async function launchFirefox({dark = false} = {}) {
  const puppeteer = requirePackage("puppeteer-core");
  const browser = await puppeteer.launch({
    browser: "firefox",
    executablePath: findOnPath("FIREFOX", ["firefox-esr", "firefox"]),
    headless: true,
    // Firefox over BiDi takes no colour scheme per page: the whole browser is set.
    extraPrefsFirefox: {"layout.css.prefers-color-scheme.content-override": dark ? 0 : 1},
  });
  return {
    async newPage({width = 1280, height = 800, sandbox} = {}) {
      const context = await browser.createBrowserContext();
      const page = await context.newPage();
      await page.setViewport({width, height});
      const inPage = () => sandbox === undefined ? page : page.frames().at(-1);
      return {
        ...pageSteps(page, {width, height, sandbox}),
        press: async (selector, key) => {
          await inPage().focus(selector);
          await page.keyboard.press(key);
        },
        pressWithControl: async (selector, key) => {
          await inPage().focus(selector);
          await page.keyboard.down("Control");
          await page.keyboard.press(key);
          await page.keyboard.up("Control");
        },
        setOffline: (offline) => page.setOfflineMode(offline),
        close: () => context.close(),
      };
    },
    close: () => browser.close(),
  };
}

function findFreePort() {
  return new Promise((resolve, reject) => {
    const probe = createServer();
    probe.on("error", reject);
    probe.listen(0, "127.0.0.1", () => {
      const {port} = probe.address();
      probe.close(() => resolve(port));
    });
  });
}

async function waitForDriver(url, driver) {
  const end = Date.now() + deadline;
  for (;;) {
    if (driver.exitCode !== null)
      throw new Error(`WebKitWebDriver ended with status ${driver.exitCode}`);
    try {
      if ((await fetch(url + "/status")).ok)
        return;
    } catch {
      // not listening yet
    }
    if (Date.now() > end)
      throw new Error("WebKitWebDriver did not start listening");
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
}

// A page of one frame of the size asked for, from a server on an origin of its own.
let holder = null;
function frameHolder() {
  holder ??= new Promise((resolve) => {
    const server = createHttpServer((request, response) => {
      const asked = new URL(request.url, "http://x").searchParams;
      const attribute = (name) => (asked.get(name) ?? "").replace(/[^\w:/.?=& -]/g, "");
      if (!asked.has("url")) {
        response.writeHead(404).end();
        return;
      }
      const sandbox = asked.has("sandbox") ? ` sandbox="${attribute("sandbox")}"` : "";
      response.writeHead(200, {"Content-Type": "text/html"});
      response.end(`<!doctype html><title>screen</title><link rel="icon" href="data:,">` +
                   `<body style="margin:0">` +
                   `<iframe src="${attribute("url")}" width="${attribute("width")}"` +
                   ` height="${attribute("height")}" style="border:0;display:block"` +
                   ` title="page"${sandbox}></iframe>`);
    });
    server.unref();
    server.listen(0, "127.0.0.1", () => resolve(`http://127.0.0.1:${server.address().port}/`));
  });
  return holder;
}

// The processes whose parent is pid, as /proc tells them.
function childrenOf(pid) {
  const children = [];
  for (const entry of readdirSync("/proc")) {
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, "utf8");
      if (Number(stat.slice(stat.lastIndexOf(")") + 2).split(" ")[1]) === pid)
        children.push(Number(entry));
    } catch {
      // not a process, or gone
    }
  }
  return children;
}

// WebKit has no per-page context over WebDriver: one window serves every page, each
// page on an origin of its own, so that no page sees another's worker or cache.
async function startWebKitSession(Builder) {
  const port = await findFreePort();
  const server = spawn(findOnPath("WEBKIT_WEBDRIVER", ["WebKitWebDriver"]), [`--port=${port}`],
                       {stdio: ["ignore", "ignore", "inherit"]});
  // A browser whose session broke is not ended by its driver: it is ended with the driver.
  const stopServer = () => {
    if (server.exitCode !== null || server.signalCode !== null)
      return;  // its number may be another's now
    for (const pid of [...childrenOf(server.pid), server.pid]) {
      try {
        process.kill(pid, "SIGKILL");
      } catch {
        // gone already
      }
    }
  };
  process.once("exit", stopServer);
  try {
    await waitForDriver(`http://127.0.0.1:${port}`, server);
    const driver = await new Builder()
                       .usingServer(`http://127.0.0.1:${port}`)
                       .withCapabilities({
                         browserName: "MiniBrowser",
                         "webkitgtk:browserOptions": {
                           binary: findOnPath("WEBKIT_MINIBROWSER", ["MiniBrowser"]),
                           args: ["--automation"],
                         },
                       })
                       .build();
    return {
      driver,
      async stop() {
        try {
          await driver.quit();
        } finally {
          stopServer();
        }
      },
    };
  } catch (error) {
    stopServer();
    throw error;
  }
}

async function launchWebKit() {
  const {Builder, By, Key, Origin} = requirePackage("selenium-webdriver");
  let session = await startWebKitSession(Builder);
  // The page a test left (one that failed, say) is left for a blank one first. A browser
  // that no longer answers (its page's process gone) would fail every test after the one
  // it failed: it is started afresh, and says so.
  const freshDriver = async () => {
    try {
      await session.driver.switchTo().defaultContent();
      await session.driver.get("about:blank");
    } catch (error) {
      console.error(`# WebKit no longer answered (${error}): started afresh`);
      await session.stop().catch(() => {});
      session = await startWebKitSession(Builder);
    }
    return session.driver;
  };
  const keys = {Enter: Key.ENTER, Backspace: Key.BACK_SPACE};
  return {
    async newPage({width = 1280, height = 800, sandbox} = {}) {
      const driver = await freshDriver();
      const evaluate = async (expression) => {
        const result = await driver.executeAsyncScript(
            `const done = arguments[arguments.length - 1];
             Promise.resolve().then(() => (${expression}))
                 .then((value) => done({value}), (error) => done({error: String(error)}));`);
        if (result && "error" in result)
          throw new Error(result.error);
        return result?.value;
      };
      // The window's own bars take some of its size: the page gets what is asked for.
      await driver.manage().window().setRect({width, height});
      let inner;
      for (let tries = 0; tries < 3; ++tries) {
        inner = await driver.executeScript("return [innerWidth, innerHeight]");
        if (inner[0] === width && inner[1] === height)
          break;
        const rect = await driver.manage().window().getRect();
        await driver.manage().window().setRect(
            {width: rect.width + width - inner[0], height: rect.height + height - inner[1]});
      }
      // MiniBrowser's window is never narrower than its toolbar (about 450 px): a narrower
      // screen is a frame of that size in it, which the page lays out as a screen.
      const framed = inner[0] !== width || inner[1] !== height || sandbox !== undefined;
      const goto = async (url) => {
        if (!framed)
          return driver.get(url);
        const asked = {url, width, height, ...(sandbox === undefined ? {} : {sandbox})};
        await driver.get(`${await frameHolder()}?${new URLSearchParams(asked)}`);
        await driver.wait(async () => {
          await driver.switchTo().defaultContent();
          await driver.switchTo().frame(0);
          return driver.executeScript(
              "return location.href === arguments[0] && document.readyState === 'complete'", url);
        }, deadline);
        // A page in a frame that is not focused cannot take the focus; a tap gives it.
        if (sandbox === undefined)
          await driver.findElement(By.css("#line")).click();
        else
          await tapInputOnceOn(evaluate, () => driver.findElement(By.css("#line")).click());
      };
      let address = null;
      return {
        goto: async (url) => {
          address = url;
          await goto(url);
        },
        reload: () => framed ? goto(address) : driver.navigate().refresh(),
        problems: [],  // WebDriver classic reports no page errors
        evaluate,
        type: (selector, text) => driver.findElement(By.css(selector)).sendKeys(text),
        press: (selector, key) => driver.findElement(By.css(selector)).sendKeys(keys[key] ?? key),
        pressWithControl: async (selector, key) => {
          // focused, not clicked, so that a selection in it stays
          await driver.executeScript("document.querySelector(arguments[0]).focus()", selector);
          await driver.actions().keyDown(Key.CONTROL).sendKeys(key).keyUp(Key.CONTROL).perform();
        },
        click: (selector) => driver.findElement(By.css(selector)).click(),
        clickAt: (x, y) => driver.actions()
                               .move({x: Math.round(x), y: Math.round(y), origin: Origin.VIEWPORT})
                               .click()
                               .perform(),
        setOffline: null,  // WebDriver classic cannot cut the network: the test's server does
        close: () => driver.get("about:blank"),
      };
    },
    close: () => session.stop(),
  };
}

export const engines = {chromium: launchChromium, firefox: launchFirefox, webkit: launchWebKit};

export function launchEngine(name, options) {
  const launch = engines[name];
  if (!launch)
    throw new Error(`no engine ${name}: one of ${Object.keys(engines).join(", ")}`);
  return launch(options);
}

// Evaluates fn(...args) in the page; fn is a plain function, args plain data.
export function callInPage(page, fn, ...args) {
  return page.evaluate(`(${fn})(...${JSON.stringify(args)})`);
}

// Waits until fn(...args) in the page gives a true value, and returns it. A page that
// is being loaded anew answers nothing for a moment.
export async function waitInPage(page, what, fn, ...args) {
  const end = Date.now() + deadline;
  for (;;) {
    let failure = null;
    try {
      const value = await callInPage(page, fn, ...args);
      if (value)
        return value;
    } catch (error) {
      if (isBrowserCrash(error))
        throw error;
      failure = error;
    }
    if (Date.now() > end)
      throw new Error(`waited ${deadline / 1000} s for ${what}` + (failure ? `: ${failure}` : ""));
    await new Promise((resolve) => setTimeout(resolve, 20));
  }
}
