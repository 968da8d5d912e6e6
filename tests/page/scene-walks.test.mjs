// Where the walkers start and where their walks end. Each run has its own seeded random source and
// the page's paused clock, so many walks are sampled the same way every time.
import { test } from "node:test";
import assert from "node:assert/strict";
import { logsOf, openStage, product, walksOf } from "./scene-support.mjs";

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
