// A stage of many creatures: building it lays the page out a fixed number of times, whatever the
// number of creatures, and moving them runs one timer per pace, not one per creature, animates a few
// troupes of bodies, not each body on its own, and swaps in the few pictures each creature keeps
// instead of parsing or copying markup on every step.
import { test } from "node:test";
import assert from "node:assert/strict";
import { waitInPage } from "./harness.mjs";
import { TICK, creatureIntervals, openStage, product, refreshWith, standing } from "./scene-support.mjs";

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

/** Runs in the page before its scripts: where a creature's bubble and spot stand against the creature. */
function aimBubbles() {
  window.__bubbleAim = (being) => {
    const say = window.__partOf(being, "say");
    const spot = window.__partOf(being, "spot");
    const stage = document.getElementById("display");
    const display = stage.getBoundingClientRect();
    const box = say.getBoundingClientRect();
    const body = being.getBoundingClientRect();
    // Where the creature stands, without its troupe's hover of a pixel or so, which the bubble doesn't follow.
    const hover = being.parentElement.getBoundingClientRect().left - (display.left + stage.clientLeft);
    const centre = body.left - hover + body.width / 2;
    const tail = say.querySelector(".tail-o").getBoundingClientRect();
    const aim = Math.min(Math.max(centre - box.left, 8), box.width - 8);
    const spotBox = spot?.getBoundingClientRect();
    return {
      shown: say.classList.contains("on"),
      inside: box.left >= display.left + 1 && box.right <= display.right - 1,
      off: Math.abs(tail.left + tail.width / 2 - box.left - aim),
      spotOff: spot?.classList.contains("on") ? Math.abs(spotBox.left + spotBox.width / 2 - centre) : null,
      below: being.classList.contains("fly") ? parseFloat(say.style.top) - parseFloat(being.style.top) : null,
      left: being.style.left,
    };
  };
}

test("40 moving creatures step on one shared timer per pace, read no geometry while stepping, and keep their bubbles on them", async () => {
  const live = many(40, (i) => (i % 2 ? { kind: "flyer" } : {}));
  const { page, problems, close } = await openStage(live, { seed: 7, before: ({ page: p }) => p.addInitScript(aimBubbles) });
  try {
    await page.clock.runFor(2000); // most are under way by now
    const moving = await page.evaluate(() => new Set(window.__sceneProbe.log().filter((e) => e.t > Date.now() - 300).map((e) => e.name)).size);
    assert.ok(moving > 20, `only ${moving} creatures moved`);
    assert.deepEqual((await creatureIntervals(page)).sort((a, b) => a - b), [90, 110]);

    await countLayoutReads(page);
    await page.clock.runFor(2000);
    assert.equal(await layoutReads(page), 0, "geometry read while the creatures stepped");
    assert.deepEqual((await creatureIntervals(page)).sort((a, b) => a - b), [90, 110]);

    // Each bubble, shown now after its creature went wherever it went while the bubble was hidden,
    // points at its creature (near an edge of the display the tail stops 8px inside its bubble).
    const bubbles = await page.$$eval("#display .being", (list) => list.map((being) => {
      being.dispatchEvent(new PointerEvent("pointerenter"));
      const aim = window.__bubbleAim(being);
      being.dispatchEvent(new PointerEvent("pointerleave"));
      return aim;
    }));
    bubbles.forEach((b, i) => {
      assert.ok(b.shown, `bubble ${i} doesn't show`);
      assert.ok(b.inside, `bubble ${i} leaves the display`);
      assert.ok(b.off <= 0.5, `bubble ${i}: tail ${b.off}px beside where it should point`);
    });
    assert.deepEqual(problems, []);
  } finally {
    await close();
  }
});

/** Runs in the page before its scripts: counts the markup parsed as SVG, the pictures copied, and the
    pictures put into creatures' inner boxes. */
function countPictures() {
  const counts = { parsed: 0, copied: 0, shown: 0 };
  window.__pictureCounts = counts;
  const parse = DOMParser.prototype.parseFromString;
  DOMParser.prototype.parseFromString = function (...args) {
    if (args[1] === "image/svg+xml") counts.parsed += 1;
    return parse.apply(this, args);
  };
  const clone = Node.prototype.cloneNode;
  Node.prototype.cloneNode = function (...args) {
    if (this.localName === "svg") counts.copied += 1;
    return clone.apply(this, args);
  };
  const replace = Element.prototype.replaceChildren;
  Element.prototype.replaceChildren = function (...nodes) {
    if (this.classList.contains("inner") && nodes.length) counts.shown += 1;
    return replace.apply(this, nodes);
  };
  // or unhidden, when the creature keeps its pictures in its inner box
  const hidden = Object.getOwnPropertyDescriptor(HTMLElement.prototype, "hidden");
  Object.defineProperty(HTMLElement.prototype, "hidden", {
    ...hidden,
    set(value) {
      if (!value && this.parentElement?.classList.contains("inner")) counts.shown += 1;
      hidden.set.call(this, value);
    },
  });
}

test("90 creatures bob and hover in a few troupes, one per motion and phase, not each body on its own", async () => {
  const kinds = ["walker", "flyer", "ghost"];
  const stage = many(90, (i) => (kinds[i % 3] === "ghost" ? { installed: false } : { kind: kinds[i % 3] }));
  const { page, problems, close } = await openStage(stage);
  try {
    const seen = await page.evaluate(() => {
      const display = document.getElementById("display");
      const moving = document.getAnimations().filter((a) => display.contains(a.effect.target)
        && ["scene-bob", "scene-hover"].includes(a.animationName));
      const bodies = [...display.querySelectorAll(".being")];
      return {
        animations: moving.length,
        onCreatures: moving.filter((a) => bodies.some((b) => b.contains(a.effect.target))).length,
        motions: [...new Set(bodies.map((b) => `${b.className} ${getComputedStyle(b.parentElement).animationName}`))].sort(),
      };
    });
    // 17 phases of the bob and 9 of the hover at most, whatever the number of creatures.
    assert.ok(seen.animations <= 17 + 9, `${seen.animations} animations for 60 moving creatures`);
    assert.equal(seen.onCreatures, 0, "a creature animates on its own");
    assert.deepEqual(seen.motions, ["being fly scene-hover", "being ghost none", "being scene-bob"]);
    assert.deepEqual(problems, []);
  } finally {
    await close();
  }
});

test("moving creatures swap in pictures they keep: each picture parsed once per module and copied once per creature", async () => {
  const count = 20;
  const live = many(count, (i) => (i % 2 ? { kind: "flyer" } : {}));
  const { page, problems, close } = await openStage(live, { seed: 3, before: ({ page: p }) => p.addInitScript(countPictures) });
  try {
    await page.clock.runFor(12000);
    const counts = await page.evaluate(() => ({ ...window.__pictureCounts }));
    // Both sample modules draw 3 poses or wing frames, each with and without the blink.
    const distinct = 6;
    assert.ok(counts.shown > 20 * count, `only ${counts.shown} pictures shown`);
    assert.ok(counts.parsed <= 2 * distinct, `${counts.parsed} pictures parsed`);
    assert.ok(counts.copied <= distinct * count, `${counts.copied} pictures copied for ${counts.shown} shown`);

    // What a creature paints is its one shown picture: the pointer meets no part of another it keeps.
    const seen = await page.$$eval("#display .being", (list) => list.map((being) => {
      const box = being.getBoundingClientRect();
      const met = new Set();
      for (let i = 1; i < 12; i++) {
        for (let j = 1; j < 12; j++) {
          for (const e of document.elementsFromPoint(box.left + (box.width * i) / 12, box.top + (box.height * j) / 12)) {
            const svg = e.closest(".inner svg");
            if (svg && being.contains(svg)) met.add(svg);
          }
        }
      }
      return { kept: being.querySelectorAll(".inner svg").length, met: [...met], shown: window.__shownPicture(being) };
    }).map(({ kept, met, shown }) => ({ kept, met: met.length, others: met.filter((svg) => svg !== shown).length })));
    assert.ok(seen.filter((c) => c.kept > 1).length > count / 2, "the creatures keep no pictures");
    seen.forEach((c, i) => assert.deepEqual([c.met, c.others], [1, 0], `creature ${i} paints ${c.met} pictures`));
    assert.deepEqual(problems, []);
  } finally {
    await close();
  }
});

test("a selected creature's bubble and spot show where it stands and follow it; hidden ones are left alone", async () => {
  const live = many(6, (i) => (i % 2 ? { kind: "flyer" } : {}));
  const { page, problems, close } = await openStage(live, { seed: 12, before: ({ page: p }) => p.addInitScript(aimBubbles) });
  try {
    const marks = () => page.$$eval("#display .being", (list) => list.map((b) => [b.style.left, window.__partOf(b, "say").style.left,
                                                                              [...document.querySelectorAll("#display .spot")].map((s) => s.style.left)]));
    await page.clock.runFor(1000);
    const before = await marks();
    await page.clock.runFor(4000);
    const after = await marks();
    assert.ok(after.filter(([left], i) => left !== before[i][0]).length >= 4, "the creatures don't move");
    assert.deepEqual(after.map(([, say, spot]) => [say, spot]), before.map(([, say, spot]) => [say, spot]),
                     "a hidden bubble or spot was moved");

    for (const [i, name] of [[0, "walker"], [1, "flyer"]]) {
      // Selected after its creature walked with its bubble hidden: it shows at once, where the creature is.
      await page.click(`#display .being[data-id=p${i}]`);
      await waitInPage(page, (id) => document.querySelector(".prow.on")?.dataset.id === id, `p${i}`);
      await page.mouse.move(5, 600);
      const aims = [await page.$eval(`#display .being[data-id=p${i}]`, (b) => window.__bubbleAim(b))];
      // While it shows, it follows every step.
      for (let t = 0; t < 80 && new Set(aims.map((a) => a.left)).size < 4; t++) {
        await page.clock.runFor(TICK);
        aims.push(await page.$eval(`#display .being[data-id=p${i}]`, (b) => window.__bubbleAim(b)));
      }
      assert.ok(new Set(aims.map((a) => a.left)).size >= 4, `the ${name} didn't move while selected`);
      for (const a of aims) {
        assert.ok(a.shown && a.inside, `the ${name}'s bubble at ${a.left}: ${JSON.stringify(a)}`);
        assert.ok(a.off <= 0.5, `the ${name}'s bubble points ${a.off}px beside it at ${a.left}`);
        if (name === "walker") assert.ok(a.spotOff <= 0.5, `the walker's spot lies ${a.spotOff}px beside it at ${a.left}`);
        else assert.ok(Math.abs(a.below - 46) < 0.01, `the flyer's bubble hangs ${a.below}px below its top`);
      }
    }

    // Selecting the flyer put the walker's bubble and spot away: once they have faded out, they stay
    // where they were while the walker goes on.
    await waitInPage(page, () => {
      const walker = document.querySelector("#display .being[data-id=p0]");
      return [window.__partOf(walker, "spot"), window.__partOf(walker, "say")].every((e) => !e.classList.contains("on") && !e.getAnimations().length);
    });
    const faded = (await marks())[0];
    for (let t = 0; t < 80 && (await marks())[0][0] === faded[0]; t++) await page.clock.runFor(TICK);
    await page.clock.runFor(10 * TICK);
    const later = (await marks())[0];
    assert.notEqual(later[0], faded[0], "the walker stopped");
    assert.deepEqual(later.slice(1), faded.slice(1), "the walker's hidden bubble or spot moved with it");
    assert.deepEqual(problems, []);
  } finally {
    await close();
  }
});
