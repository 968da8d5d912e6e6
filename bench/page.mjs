// The page in Chromium with many products: how long the first render and the creature stage take
// to build with 3, 300 and 3,000 products, and how much of the main thread the page takes per second
// at rest with 300 moving creatures. Each figure stands beside the same page under reduced motion
// (no creature moves, no animation runs) and is printed as a ratio against it.
// Usage: node --test-reporter=dot bench/page.mjs   (BENCH_SIZES=3,300,3000 and BENCH_REPEATS=3 by default)
// (PLUGDOCK_PAGE_DIR: the built page files; else the page is built afresh. It runs as one node test
// so that the page tests' harness closes its browser after it.)
import { test } from "node:test";
import { openPage, ROOT } from "../tests/page/harness.mjs";
import { MASCOTS, product, stateOf } from "../tests/page/scene-support.mjs";

const SIZES = (process.env.BENCH_SIZES || "3,300,3000").split(",").map(Number);
const AT_REST = 300;
const REPEATS = Number(process.env.BENCH_REPEATS || 3);
const SETTLE_MS = 2000;
const MEASURE_MS = 5000;
const BUILD_LIMIT_MS = 600000;

/** `count` installed products, walkers and flyers in turn, each with its mascot module. */
const catalogue = (count) => Array.from({ length: count }, (_, i) => product(`p${i}`, { kind: i % 2 ? "flyer" : "walker" }));

/** Runs in the page before its scripts: notes when the list shows `count` rows and the stage
    `count` creatures, in ms since the page's navigation began. */
function watchBuild(count) {
  const marks = { tasks: [] };
  window.__benchMarks = marks;
  // Tasks of 50 ms or more: the stage's own building shows as one of them once it takes that long.
  new PerformanceObserver((list) => {
    for (const e of list.getEntries()) marks.tasks.push([e.startTime, e.duration]);
  }).observe({ type: "longtask", buffered: true });
  const watch = () => {
    const list = document.getElementById("list");
    const display = document.getElementById("display");
    if (!list || !display) return;
    const rows = list.getElementsByClassName("prow");
    const beings = display.getElementsByClassName("being");
    new MutationObserver(() => {
      if (marks.render === undefined && rows.length === count) marks.render = performance.now();
      if (marks.stage === undefined && beings.length === count) marks.stage = performance.now();
    }).observe(document.body, { childList: true, subtree: true });
  };
  document.addEventListener("DOMContentLoaded", watch);
}

async function open(products, reducedMotion) {
  const session = await openPage({
    answers: { getState: { result: stateOf(products) } }, mascots: MASCOTS, reducedMotion, goto: false,
  });
  await session.page.addInitScript(watchBuild, products.length);
  await session.page.goto(ROOT, { waitUntil: "commit" });
  await session.page.waitForFunction(() => window.__benchMarks.stage !== undefined, null,
                                     { timeout: BUILD_LIMIT_MS, polling: 100 });
  return session;
}

/** First render (navigation start to the list's rows), stage build (rows to the last creature, with
    loading the modules) and the longest task in it (the creatures' making; 0 when under 50 ms), ms. */
async function buildTimes(count, reducedMotion) {
  const { page, close } = await open(catalogue(count), reducedMotion);
  try {
    const { render, stage, tasks } = await page.evaluate(() => window.__benchMarks);
    const inStage = tasks.filter(([start]) => start >= render - 1 && start <= stage).map(([, duration]) => duration);
    return { render, stage: stage - render, task: Math.max(0, ...inStage) };
  } finally {
    await close();
  }
}

/** Main-thread time of the page per second of wall time, ms, once the stage has settled. */
async function busyPerSecond(count, reducedMotion) {
  const { page, close } = await open(catalogue(count), reducedMotion);
  try {
    await page.waitForTimeout(SETTLE_MS);
    const cdp = await page.context().newCDPSession(page);
    await cdp.send("Performance.enable");
    const busy = async () => (await cdp.send("Performance.getMetrics")).metrics.find((m) => m.name === "TaskDuration").value;
    const [b0, t0] = [await busy(), Date.now()];
    await page.waitForTimeout(MEASURE_MS);
    const [b1, t1] = [await busy(), Date.now()];
    return ((b1 - b0) * 1000) / ((t1 - t0) / 1000);
  } finally {
    await close();
  }
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

async function medianOf(measure) {
  const runs = [];
  for (let i = 0; i < REPEATS; i++) runs.push(await measure());
  return runs;
}

const ms = (v) => v.toFixed(1).padStart(9);
const ratio = (a, b) => (b > 0 ? (a / b).toFixed(2) : "-").padStart(6);

test("page benchmark", { timeout: 3600000 }, async () => {
  console.log(`== first render and stage build (median of ${REPEATS}; ms; ratio against reduced motion)`);
  console.log("products    render   reduced  ratio     stage   reduced  ratio   longest task  reduced  ratio");
  for (const count of SIZES) {
    const moving = await medianOf(() => buildTimes(count, "no-preference"));
    const still = await medianOf(() => buildTimes(count, "reduce"));
    const render = [median(moving.map((r) => r.render)), median(still.map((r) => r.render))];
    const stage = [median(moving.map((r) => r.stage)), median(still.map((r) => r.stage))];
    const task = [median(moving.map((r) => r.task)), median(still.map((r) => r.task))];
    console.log(`${String(count).padStart(8)} ${ms(render[0])} ${ms(render[1])} ${ratio(render[0], render[1])}`
      + ` ${ms(stage[0])} ${ms(stage[1])} ${ratio(stage[0], stage[1])}    ${ms(task[0])} ${ms(task[1])} ${ratio(task[0], task[1])}`);
  }

  console.log(`== main thread at rest with ${AT_REST} products with mascot modules (median of ${REPEATS}; ms per s)`);
  const moving = median(await medianOf(() => busyPerSecond(AT_REST, "no-preference")));
  const still = median(await medianOf(() => busyPerSecond(AT_REST, "reduce")));
  console.log(`moving ${ms(moving)}   reduced motion ${ms(still)}   ratio ${ratio(moving, still)}`);
});
