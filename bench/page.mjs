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

/** Runs in the page before its scripts: notes when the list shows `count` rows, when the stage holds
    `count` creatures and when the frame after that has been made, in ms since the page's navigation
    began. It stops watching then, so that the page at rest runs without it. */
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
    const observer = new MutationObserver(() => {
      if (marks.render === undefined && rows.length === count) marks.render = performance.now();
      if (marks.stage === undefined && beings.length === count) {
        marks.stage = performance.now();
        observer.disconnect();
        // The stage's first frame has been made by the time the frame after it begins.
        requestAnimationFrame(() => requestAnimationFrame(() => { marks.painted = performance.now(); }));
      }
    });
    observer.observe(document.body, { childList: true, subtree: true });
  };
  document.addEventListener("DOMContentLoaded", watch);
}

async function open(products, reducedMotion) {
  const session = await openPage({
    answers: { getState: { result: stateOf(products) } }, mascots: MASCOTS, reducedMotion, goto: false,
  });
  await session.page.addInitScript(watchBuild, products.length);
  await session.page.goto(ROOT, { waitUntil: "commit" });
  await session.page.waitForFunction(() => window.__benchMarks.painted !== undefined, null,
                                     { timeout: BUILD_LIMIT_MS, polling: 100 });
  return session;
}

/** In ms: the first render (navigation start to the list's rows); the stage (rows to the last creature:
    the list's own first frame and its fitting to the window, loading the modules, the build); the
    build's own task (the one that put the creatures in, with the layouts it forced; 0 when under
    50 ms); and the stage's first frame (the last creature to the start of the frame after the one that
    shows them: that frame's style, layout, paint and layers, and whatever else the page runs then). */
async function buildTimes(count, reducedMotion) {
  const { page, close } = await open(catalogue(count), reducedMotion);
  try {
    const { render, stage, painted, tasks } = await page.evaluate(() => window.__benchMarks);
    const build = tasks.find(([start, duration]) => start <= stage && stage <= start + duration);
    return { render, stage: stage - render, build: build ? build[1] : 0, frame: painted - stage };
  } finally {
    await close();
  }
}

const AT_REST_METRICS = { TaskDuration: "busy", ScriptDuration: "script", RecalcStyleDuration: "style",
                          LayoutDuration: "layout", RecalcStyleCount: "style passes" };

/** Once the stage has settled, per second of wall time: the page's main-thread time and the parts of it
    spent in script, style and layout (ms), and how many style passes it ran (about one per frame that
    had something to change). */
async function busyPerSecond(count, reducedMotion) {
  const { page, close } = await open(catalogue(count), reducedMotion);
  try {
    await page.waitForTimeout(SETTLE_MS);
    const cdp = await page.context().newCDPSession(page);
    await cdp.send("Performance.enable");
    const metrics = async () => Object.fromEntries((await cdp.send("Performance.getMetrics")).metrics.map((m) => [m.name, m.value]));
    const [m0, t0] = [await metrics(), Date.now()];
    await page.waitForTimeout(MEASURE_MS);
    const [m1, t1] = [await metrics(), Date.now()];
    const seconds = (t1 - t0) / 1000;
    return Object.fromEntries(Object.entries(AT_REST_METRICS).map(([name, label]) => {
      const spent = m1[name] - m0[name];
      return [label, (name.endsWith("Duration") ? spent * 1000 : spent) / seconds];
    }));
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
  console.log(`== first render and creature stage (median of ${REPEATS}; ms; ratio against reduced motion)`);
  console.log("  render: navigation to the list's rows; stage: rows to the last creature (the list's first frame,"
    + " loading the modules, the build);\n  build: the build's own task; frame: the stage's first frame, until the next one begins");
  const columns = ["render", "stage", "build", "frame"];
  console.log(`products ${columns.map((c) => `${c.padStart(9)}   reduced  ratio`).join(" ")}`);
  for (const count of SIZES) {
    const moving = await medianOf(() => buildTimes(count, "no-preference"));
    const still = await medianOf(() => buildTimes(count, "reduce"));
    const cells = columns.map((c) => {
      const [a, b] = [median(moving.map((r) => r[c])), median(still.map((r) => r[c]))];
      return `${ms(a)} ${ms(b)} ${ratio(a, b)}`;
    });
    console.log(`${String(count).padStart(8)} ${cells.join(" ")}`);
  }

  console.log(`== main thread at rest with ${AT_REST} products with mascot modules (median of ${REPEATS}; per s)`);
  const moving = await medianOf(() => busyPerSecond(AT_REST, "no-preference"));
  const still = await medianOf(() => busyPerSecond(AT_REST, "reduce"));
  for (const label of Object.values(AT_REST_METRICS)) {
    const [a, b] = [median(moving.map((r) => r[label])), median(still.map((r) => r[label]))];
    const unit = label === "style passes" ? "   " : " ms";
    console.log(`${label.padEnd(13)} moving ${ms(a)}${unit}   reduced motion ${ms(b)}${unit}   ratio ${ratio(a, b)}`);
  }
});
