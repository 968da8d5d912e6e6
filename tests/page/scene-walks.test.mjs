// How the creatures move: where they start, where their walks end, how a flyer beats its wings,
// and that under reduced motion nothing moves. Each run has its own seeded random source and the
// page's paused clock, so many walks are sampled the same way every time.
import { test } from "node:test";
import assert from "node:assert/strict";
import { creatureTimers, logOf, logsOf, openStage, product, walksOf } from "./scene-support.mjs";

const LIVE = ["a", "b", "c", "d", "e", "f"].map((id) => product(id));
const FIRE = 260;

/** Samples the walks of the live walkers over `seconds` of the page's clock, for each seed; then `onPage`. */
async function sampleWalks(products, seeds, seconds, onPage = async () => {}) {
  const starts = [];
  const walks = [];
  for (const seed of seeds) {
    const { page, problems, close } = await openStage(products, { seed });
    try {
      await page.clock.runFor(seconds * 1000);
      await onPage(page);
      for (const log of await logsOf(page, products.filter((p) => p.installed).map((p) => p.name))) {
        starts.push(log[0].x);
        walks.push(...walksOf(log));
      }
      assert.deepEqual(problems, []);
    } finally {
      await close();
    }
  }
  return { starts, walks };
}

/**
 * Each walk's target lies within its last 2px step: in (end - 2, end] going right, in [end, end + 2)
 * going left. So the ends show that every target lay in [lo, hi], at least 34 from the fire, and at
 * least 24 from where the walk began.
 */
function assertTargets(walks, lo, hi) {
  assert.ok(walks.length >= 60, `only ${walks.length} walks sampled`);
  for (const w of walks) {
    const where = `a walk from ${w.start} to ${w.end}`;
    if (w.dir > 0) {
      assert.ok(w.end - 2 < hi, `${where} went beyond ${hi}`);
      assert.ok(w.end - 2 < FIRE - 34 || w.end >= FIRE + 34, `${where} ended by the fire`);
    } else {
      assert.ok(w.end + 2 > lo, `${where} went below ${lo}`);
      assert.ok(w.end <= FIRE - 34 || w.end + 2 > FIRE + 34, `${where} ended by the fire`);
    }
    assert.ok(Math.abs(w.end - w.start) > 24 - 2, `${where} is shorter than 24`);
  }
  const ends = walks.map((w) => w.end);
  assert.ok(Math.max(...ends) > hi - 25 && Math.min(...ends) < lo + 25, "the walks don't reach across the free ground");
  assert.ok(ends.some((x) => x < FIRE) && ends.some((x) => x > FIRE));
}

test("with two ghosts on a 520 display: ghosts at 480 and 428, walkers start in 60..336 and walk in 30..376", async () => {
  const ghosts = [];
  const products = [...LIVE.slice(0, 3), product("g1", { installed: false }), ...LIVE.slice(3),
                    product("g2", { installed: false })];
  const { starts, walks } = await sampleWalks(products, [11, 12], 90, async (page) => {
    assert.equal(await page.$eval("#display", (d) => d.clientWidth), 520);
    for (const log of await logsOf(page, ["Name g1", "Name g2"])) ghosts.push(log.map((e) => e.x));
  });
  assert.deepEqual(ghosts, [[480], [428], [480], [428]]);
  for (const x of starts) assert.ok(x >= 60 && x <= 336, `a walker started at ${x}`);
  assertTargets(walks, 30, 376);
});

test("without ghosts a walker's targets lie in 30..490 and at least 34 from the fire", async () => {
  const { walks } = await sampleWalks(LIVE, [21, 22], 90);
  assertTargets(walks, 30, 490);
});

test("a flyer beats its wings 1, 2, 3 at 90 ms, blinks, and flies at heights 12..48 across the display", async () => {
  const { page, problems, close } = await openStage([product("m", { kind: "flyer" })], { seed: 3 });
  try {
    await page.clock.runFor(30000);
    const log = (await logOf(page, "Name m")).filter((e) => Number.isFinite(e.y)); // from its first full place on
    const frames = log.filter((e, i) => i === 0 || e.wing !== log[i - 1].wing);
    assert.equal(frames[0].wing, "1");
    assert.ok(frames.length > 300);
    for (let i = 1; i < frames.length; i++) {
      assert.equal(Number(frames[i].wing), Number(frames[i - 1].wing) % 3 + 1);
      assert.ok(Math.abs(frames[i].t - frames[i - 1].t - 90) < 1, `wing frame after ${frames[i].t - frames[i - 1].t} ms`);
    }
    const blinks = log.filter((e, i) => e.blink === "on" && log[i - 1]?.blink !== "on");
    assert.ok(blinks.length >= 4, `${blinks.length} blinks in 30 s`);
    const ys = log.map((e) => e.y);
    assert.ok(Math.min(...ys) >= 12 - 0.8 && Math.max(...ys) <= 48 + 0.8, `heights ${Math.min(...ys)}..${Math.max(...ys)}`);
    assert.ok(new Set(ys).size > 10, "the flyer doesn't change its height");
    const xs = log.map((e) => e.x);
    assert.ok(Math.min(...xs) >= 40 - 1.5 && Math.max(...xs) <= 480 + 1.5);
    assert.deepEqual(problems, []);
  } finally {
    await close();
  }
});

test("under reduced motion a flyer keeps its start height and wing 1, never blinks, and nothing runs a timer", async () => {
  const { page, problems, close } = await openStage([product("m", { kind: "flyer" }), product("w")],
                                                   { seed: 4, reducedMotion: "reduce" });
  try {
    const place = () => page.$eval(".being.fly", (b) => [b.style.left, b.style.top]);
    const start = await place();
    const top = parseFloat(start[1]);
    assert.ok(top >= 14 && top <= 44, `start height ${top}`);
    assert.deepEqual(await creatureTimers(page), []);
    await page.clock.runFor(20000);
    assert.deepEqual(await place(), start);
    const log = await logOf(page, "Name m");
    assert.deepEqual([...new Set(log.map((e) => `${e.wing}/${e.blink}`))], ["1/off"]);
    assert.equal(await page.$eval(".being.fly .inner", (i) => getComputedStyle(i).animationName), "none");
    assert.deepEqual(problems, []);
  } finally {
    await close();
  }
});
