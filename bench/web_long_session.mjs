// The web page in a long session: the cost of one wrong answer at the start and after
// 2,000 of them, in each engine named, at a phone's width (360 px). An answer's cost is
// the time from its hand-over to the transcript laid out with the verdict and the next
// prompt in it.
//   node web_long_session.mjs ANSWERS ENGINE...   (VERSE_DRILL_SITE, VERSE_DRILL_TEST_PACKAGES)
import {callInPage, launchEngine, waitInPage} from "../tests/web/engines.mjs";
import {serveSite} from "../tests/web/site_server.mjs";

const site = process.env.VERSE_DRILL_SITE;
const [answers, ...engineNames] = process.argv.slice(2);
const sample = 20;  // answers timed at each end, of which the middle half's mean is told
const batch = 100;  // answers given in one call into the page, well within a driver's limit

// Hands over count wrong answers one after another, each after the page has drawn the
// last; returns each one's cost in milliseconds.
async function answerInPage(count) {
  const send = document.getElementById("send");
  const field = document.getElementById("line");
  const transcript = document.getElementById("transcript");
  // One channel for every wait: in WebKit each new channel costs more than the last.
  const channel = new MessageChannel();
  let wake = null;
  channel.port1.onmessage = () => wake();
  const afterTasks = () => new Promise((resolve) => {
    wake = resolve;
    channel.port2.postMessage(0);
  });
  const afterDrawing = () => new Promise((resolve) => requestAnimationFrame(() => resolve()))
                                 .then(afterTasks);
  const costs = [];
  for (let index = 0; index < count; ++index) {
    await afterDrawing();
    field.value = "All scripture is given by inspiration of god,";
    const start = performance.now();
    send.click();
    await afterTasks();  // the program has judged the line and waits for the next
    transcript.getBoundingClientRect();
    void transcript.scrollHeight;
    costs.push(performance.now() - start);
  }
  channel.port1.close();
  return costs;
}

// Robust against a collection of garbage, and finer than a clock that counts whole
// milliseconds (WebKit's, Firefox's)
function middleMean(times) {
  const sorted = times.slice().sort((a, b) => a - b);
  const middle = sorted.slice(Math.floor(sorted.length / 4), Math.ceil(sorted.length * 3 / 4));
  return middle.reduce((sum, time) => sum + time, 0) / middle.length;
}

async function measure(engine) {
  const browser = await launchEngine(engine);
  try {
    const served = await serveSite(site);
    const page = await browser.newPage({width: 360, height: 640});
    await page.goto(served.base);
    await waitInPage(page, "the first prompt",
                     () => performance.getEntriesByName("first prompt").length > 0);
    // The worker keeps the site once the drill has started: its downloads are let end
    // before the first answers are timed.
    await waitInPage(page, "the worker",
                     async () => Boolean((await navigator.serviceWorker.getRegistration())?.active));
    const costs = [];
    while (costs.length < Number(answers))
      costs.push(...await callInPage(page, answerInPage,
                                     Math.min(batch, Number(answers) - costs.length)));
    // Every answer judged: a marker each, or the figures measure nothing.
    const judged = await callInPage(page, () =>
        document.querySelectorAll("#transcript span[role=img]").length);
    if (judged !== costs.length)
      throw new Error(`${engine}: ${judged} answers judged of ${costs.length} sent`);
    const first = middleMean(costs.slice(0, sample));
    const last = middleMean(costs.slice(-sample));
    console.log(`${engine}: one wrong answer, at the start ${first.toFixed(1)} ms, ` +
                `at answer ${costs.length - sample / 2} ${last.toFixed(1)} ms ` +
                `(${(last / first).toFixed(1)} times)`);
    await page.close();
    await served.close();
  } finally {
    await browser.close();
  }
}

for (const engine of engineNames)
  await measure(engine);
