// The product list in Chromium with many products: its first build (a refresh that brings the
// products into an empty list) and its rebuild (the next refresh, same products, while their
// creatures walk), each split into the task that puts the rows in and the frame that first shows
// them. The references are in the same run: the rebuild against the first build (at most 1 when the
// rebuild costs what the build does), and the larger list against the smaller one (the ratio of the
// product counts when the cost grows linearly).
// Usage: node --test-reporter=dot bench/page-list.mjs   (BENCH_LIST_SIZES=3000,10000 and BENCH_REPEATS=3
// by default; PLUGDOCK_PAGE_DIR: the built page files, else the page is built afresh.)
import { test } from "node:test";
import { openPage, ROOT, waitInPage } from "../tests/page/harness.mjs";
import { MASCOTS, product, stateOf } from "../tests/page/scene-support.mjs";

const SIZES = (process.env.BENCH_LIST_SIZES || "3000,10000").split(",").map(Number);
const REPEATS = Number(process.env.BENCH_REPEATS || 3);
const LIMIT_MS = 900000;

const catalogue = (count) => Array.from({ length: count }, (_, i) => product(`p${i}`, { kind: i % 2 ? "flyer" : "walker" }));

/** Runs in the page before its scripts: keeps the long tasks (50 ms or more: anything shorter counts
    as nothing here), and offers `__benchRefresh(count)`, which refreshes as the window's focus does
    and measures the list's build. */
function instrument() {
  const tasks = [];
  window.__benchTasks = tasks;
  new PerformanceObserver((list) => {
    for (const e of list.getEntries()) tasks.push([e.startTime, e.duration]);
  }).observe({ type: "longtask", buffered: true });

  const nextTask = () => new Promise((resolve) => setTimeout(resolve, 10));
  // The time in the frame's callbacks: the callbacks' own argument is when the frame was due.
  const nextFrame = () => new Promise((resolve) => requestAnimationFrame(() => resolve(performance.now())));
  const taskAt = (t) => tasks.find(([start, duration]) => start <= t && t <= start + duration);

  /** build: the task that put the rows in (the host's answer, the refresh, any layout it forced);
      frame: the frame that showed them (its animation-frame callbacks, style, layout and paint are
      one task). In ms; 0 when under 50 ms. */
  window.__benchRefresh = (count) => new Promise((resolve) => {
    const list = document.getElementById("list");
    const head = list.querySelector(".plist-head");
    const rowsIn = () => list.querySelector(".plist-head") !== head && list.getElementsByClassName("prow").length === count;
    const observer = new MutationObserver(async () => {
      if (!rowsIn()) return;
      observer.disconnect();
      const built = performance.now();
      const drawn = await nextFrame();
      await nextFrame();
      // A task's entry comes some tasks after it, on a loaded machine seconds after; none by then
      // means that it was a short one.
      const since = performance.now();
      while (!(taskAt(built) && taskAt(drawn)) && performance.now() - since < 5000) await nextTask();
      resolve({ build: taskAt(built)?.[1] ?? 0, frame: taskAt(drawn)?.[1] ?? 0 });
    });
    observer.observe(list, { childList: true, subtree: true });
    window.dispatchEvent(new Event("focus"));
  });
}

/** One page: the first build and the rebuild of `count` products, and the page's longest task
    from its load until after the rebuild (the creature stage's build included). */
async function buildAndRebuild(count) {
  const empty = { result: stateOf([]) };
  const session = await openPage({
    answers: { getState: { sequence: [empty, empty, { result: stateOf(catalogue(count)) }] } }, mascots: MASCOTS, goto: false,
    reducedMotion: process.env.BENCH_MOTION || "no-preference",
  });
  try {
    const { page, host } = session;
    await page.addInitScript(instrument);
    await page.goto(ROOT, { waitUntil: "commit" });
    await host.waitForAnswer("getState", { count: 2 });
    await waitInPage(page, () => window.__vantoUiAlive === true, undefined, LIMIT_MS);
    const first = await page.evaluate((n) => window.__benchRefresh(n), count);
    await waitInPage(page, (n) => document.querySelectorAll("#display .being").length === n, count, LIMIT_MS);
    const again = await page.evaluate((n) => window.__benchRefresh(n), count);
    const longest = await page.evaluate(() => Math.max(0, ...window.__benchTasks.map(([, d]) => d)));
    return { build: first.build, frame: first.frame, rebuild: again.build, reframe: again.frame, longest };
  } finally {
    await session.close();
  }
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const ms = (v) => (v > 0 ? v.toFixed(0) : "<50").padStart(8);
const ratio = (a, b) => (b > 0 ? (a / b).toFixed(2) : "-").padStart(7);

test("list benchmark", { timeout: 4 * 3600000 }, async () => {
  console.log(`== the list: first build and rebuild (median of ${REPEATS}; ms, under 50 ms shows as <50)`);
  console.log("  build: the task that puts the rows in; frame: the frame that first shows them; list: both;"
    + "\n  ratio: the rebuild's list against the first build's; longest: the page's longest task, the stage's build included");
  console.log(`products    build    frame     list  rebuild    frame     list   ratio  longest`);
  const lists = [];
  for (const count of SIZES) {
    const runs = [];
    for (let i = 0; i < REPEATS; i++) runs.push(await buildAndRebuild(count));
    const pick = (f) => median(runs.map(f));
    const [build, frame, list] = [pick((r) => r.build), pick((r) => r.frame), pick((r) => r.build + r.frame)];
    const [rebuild, reframe, relist] = [pick((r) => r.rebuild), pick((r) => r.reframe), pick((r) => r.rebuild + r.reframe)];
    lists.push([count, list]);
    console.log(`${String(count).padStart(8)} ${ms(build)} ${ms(frame)} ${ms(list)} ${ms(rebuild)} ${ms(reframe)} ${ms(relist)} `
      + `${ratio(relist, list)} ${ms(pick((r) => r.longest))}`);
  }
  for (let i = 1; i < lists.length; i++) {
    const [[n0, a], [n1, b]] = [lists[i - 1], lists[i]];
    console.log(`first build, ${n1} against ${n0} products: ${ratio(b, a).trim()} (the product ratio is ${(n1 / n0).toFixed(2)})`);
  }
});
