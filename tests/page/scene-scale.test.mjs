// A stage of many creatures: building it lays the page out a fixed number of times, whatever the
// number of creatures, and moving them runs one timer per pace, not one per creature.
import { test } from "node:test";
import assert from "node:assert/strict";
import { creatureIntervals, openStage, product, refreshWith, standing } from "./scene-support.mjs";

/** Counts the page's layouts as the browser reports them. */
async function layoutCounter(page) {
  const cdp = await page.context().newCDPSession(page);
  await cdp.send("Performance.enable");
  return async () => (await cdp.send("Performance.getMetrics")).metrics.find((m) => m.name === "LayoutCount").value;
}

const many = (count, over) => Array.from({ length: count }, (_, i) => product(`p${i}`, over(i)));

test("building a stage of 150 creatures lays the page out a few times, not once or twice per creature", async () => {
  // Still creatures (images, ghosts): the whole build runs in one task, so every layout in it is forced.
  const still = many(150, (i) => ({ mascotModule: "", installed: i % 3 !== 0 }));
  const session = await openStage(still.slice(0, 3), { reducedMotion: "reduce" });
  const { page, problems, close } = session;
  try {
    const layouts = await layoutCounter(page);
    const before = await layouts();
    await refreshWith(session, still);
    await standing(page, 150);
    const spent = (await layouts()) - before;
    assert.ok(spent <= 12, `${spent} layouts for a stage of 150`);
    assert.deepEqual(problems, []);
  } finally {
    await close();
  }
});

/** Counts, from now on, the page's reads of element geometry: each one lays the page out when a write
    came before it. */
const countLayoutReads = (page) => page.evaluate(() => {
  window.__layoutReads = 0;
  if (window.__layoutReadsCounted) return;
  window.__layoutReadsCounted = true;
  const count = (proto, names) => {
    for (const name of names) {
      const d = Object.getOwnPropertyDescriptor(proto, name);
      const wrap = (real) => function (...args) { window.__layoutReads += 1; return real.apply(this, args); };
      Object.defineProperty(proto, name, d.get ? { ...d, get: wrap(d.get) } : { ...d, value: wrap(d.value) });
    }
  };
  count(HTMLElement.prototype, ["offsetWidth", "offsetHeight", "offsetLeft", "offsetTop"]);
  count(Element.prototype, ["clientWidth", "clientHeight", "scrollWidth", "scrollHeight", "getBoundingClientRect", "getClientRects"]);
  count(window, ["getComputedStyle"]);
});
const layoutReads = (page) => page.evaluate(() => window.__layoutReads);

test("40 moving creatures step on one shared timer per pace, read no geometry while stepping, and keep their bubbles on them", async () => {
  const live = many(40, (i) => (i % 2 ? { kind: "flyer" } : {}));
  const { page, problems, close } = await openStage(live, { seed: 7 });
  try {
    await page.clock.runFor(2000); // most are under way by now
    const moving = await page.evaluate(() => new Set(window.__sceneProbe.log().filter((e) => e.t > Date.now() - 300).map((e) => e.name)).size);
    assert.ok(moving > 20, `only ${moving} creatures moved`);
    assert.deepEqual((await creatureIntervals(page)).sort((a, b) => a - b), [90, 110]);

    await countLayoutReads(page);
    await page.clock.runFor(2000);
    assert.equal(await layoutReads(page), 0, "geometry read while the creatures stepped");
    assert.deepEqual((await creatureIntervals(page)).sort((a, b) => a - b), [90, 110]);

    // The bubbles were measured once, and still point at their creatures wherever they went (near an
    // edge of the display the tail stops 8px inside its bubble).
    const bubbles = await page.$$eval("#display .being", (list) => list.map((being) => {
      const say = being.nextElementSibling;
      const display = document.getElementById("display").getBoundingClientRect();
      const box = say.getBoundingClientRect();
      const body = being.getBoundingClientRect();
      const tail = say.querySelector(".tail-o").getBoundingClientRect();
      const aim = Math.min(Math.max(body.left + body.width / 2 - box.left, 8), box.width - 8);
      return { inside: box.left >= display.left + 1 && box.right <= display.right - 1,
               off: Math.abs(tail.left + tail.width / 2 - box.left - aim) };
    }));
    bubbles.forEach((b, i) => {
      assert.ok(b.inside, `bubble ${i} leaves the display`);
      assert.ok(b.off <= 0.5, `bubble ${i}: tail ${b.off}px beside where it should point`);
    });
    assert.deepEqual(problems, []);
  } finally {
    await close();
  }
});
