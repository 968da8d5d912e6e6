// The scene in the header's display: its generated landscape, the stage of creatures that follows
// the visible products, the mascot modules, and the creatures' bubbles and selection.
import { test } from "node:test";
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { ROOT, waitInPage } from "./harness.mjs";
import { MASCOTS, creatureTimers, logOf, openStage, product, refreshWith, standing, walksOf } from "./scene-support.mjs";

const creatures = (page) => page.$$eval("#display .being", (list) => list.map((b) => {
  b.__seen ??= Math.random(); // marks the element, so a rebuilt stage shows as new elements
  const say = window.__partOf(b, "say");
  return {
    seen: b.__seen, name: say.querySelector(".say-name").textContent, note: say.querySelector(".say-meta").textContent,
    cls: b.className, left: b.style.left, top: b.style.top,
    svg: window.__shownPicture(b) ? { ...window.__shownPicture(b).dataset } : null,
    img: b.querySelector(".inner img")?.getAttribute("src") ?? null,
    empty: b.querySelector(".inner").childElementCount === 0,
  };
}));

test("the landscape's generated parts come from their fixed seeds", async () => {
  const { page, problems, close } = await openStage([]);
  try {
    await waitInPage(page, () => document.querySelectorAll("#hstones rect").length > 0);
    const rects = (id) => page.$$eval(`#${id} rect`, (list) => list.map((r) => ({
      x: +r.getAttribute("x"), y: +r.getAttribute("y"), w: +r.getAttribute("width"), h: +r.getAttribute("height"),
      cls: r.getAttribute("class"), delay: r.style.animationDelay })));
    const stars = await rects("hstars");
    assert.equal(stars.length, 22);
    assert.deepEqual(stars[0], { x: 128, y: 18, w: 1.2, h: 1.2, cls: "s2", delay: "" });
    assert.deepEqual(stars[1], { x: 366, y: 43, w: 1.2, h: 1.2, cls: "s2 tw", delay: "-0.35s" });
    const lines = await rects("hlines");
    assert.equal(lines.length, 6);
    assert.deepEqual(lines[0], { x: 117, y: 111, w: 79, h: 1, cls: null, delay: "" });
    const stones = await rects("hstones");
    assert.deepEqual(stones[0], { x: 132, y: 118, w: 3, h: 1.5, cls: "s2", delay: "" });
    assert.equal(stones.length, 10);
    for (const s of stones) assert.ok(Math.abs(s.x - 260) >= 26, `a stone at ${s.x} lies in the fire`);

    // Day: the sun on the moon disc, the fire only glows and smokes.
    const shown = await page.evaluate(() => Object.fromEntries(
      ["sun", "ember", "smoke", "moon2", "stars", "flame", "spark", "shoot"].map((c) =>
        [c, getComputedStyle(document.querySelector(`.hscene .${c}`)).display !== "none"])));
    assert.deepEqual(shown, { sun: true, ember: true, smoke: true, moon2: false, stars: false, flame: false,
                              spark: false, shoot: false });
    assert.deepEqual(problems, []);
  } finally {
    await close();
  }
});

// Every animation of the display, as [name (with the fog band's letter), duration in ms, steps, delay in ms,
// direction].
const animationsOf = (page) => page.evaluate(() => document.getAnimations()
  .filter((a) => a.animationName && document.getElementById("display").contains(a.effect.target))
  .map((a) => {
    const easings = a.effect.getKeyframes().slice(0, -1).map((k) => k.easing);
    const timing = a.effect.getTiming();
    const name = a.animationName === "scene-fog" ? `scene-fog ${a.effect.target.classList[1]}` : a.animationName;
    return [name, timing.duration, [...new Set(easings)].join(" "), timing.delay, timing.direction];
  }));

test("the scene moves only in steps, by night and by day; under reduced motion it holds still on flame f1", async () => {
  const products = [product("w"), product("m", { kind: "flyer" }), product("g", { installed: false })];
  const lively = await openStage(products);
  try {
    const expected = new Map([
      ["scene-shoot", [12000, "steps(14)", "normal"]], ["scene-fog a", [38000, "steps(38)", "alternate"]],
      ["scene-fog b", [52000, "steps(52)", "alternate-reverse"]], ["scene-glow", [960, "steps(1)", "normal"]],
      ["scene-flame", [480, "steps(1)", "normal"]], ["scene-spark", [1600, "steps(8)", "normal"]],
      ["scene-smoke", [3200, "steps(10)", "normal"]], ["scene-tw", [3400, "steps(1)", "normal"]],
      ["scene-bob", [1100, "steps(17)", "normal"]], ["scene-hover", [900, "steps(9)", "normal"]],
    ]);
    const night = async () => {
      await lively.page.evaluate(() => document.body.classList.remove("white"));
      return animationsOf(lively.page);
    };
    await waitInPage(lively.page, () => document.body.classList.contains("white")); // the host's theme
    const day = await animationsOf(lively.page);
    assert.deepEqual([...new Set(day.map(([name]) => name))].sort(),
                     ["scene-bob", "scene-fog a", "scene-fog b", "scene-hover", "scene-smoke"], "by day");
    const all = [...day, ...(await night())];
    for (const [name, duration, easing, , direction] of all) {
      assert.ok(expected.has(name), `unexpected animation ${name}`);
      assert.deepEqual([duration, easing, direction], expected.get(name), name);
    }
    const names = new Set(all.map(([name]) => name));
    assert.deepEqual([...expected.keys()].filter((n) => !names.has(n)), [], "animations missing");
    const flames = all.filter(([name]) => name === "scene-flame").map(([, , , delay]) => delay);
    assert.deepEqual(flames, [0, -120, -240, -360]);
    assert.equal(all.filter(([name]) => name === "scene-bob").length, 2, "the ghost bobs, or a walker doesn't");
    assert.equal(await lively.page.$eval("#display", (d) => getComputedStyle(d).backgroundColor), "rgb(7, 9, 11)");
  } finally {
    await lively.close();
  }

  const still = await openStage(products, { reducedMotion: "reduce" });
  try {
    await waitInPage(still.page, () => document.body.classList.contains("white"));
    assert.deepEqual(await animationsOf(still.page), []);
    for (const white of [true, false]) {
      await still.page.evaluate((w) => document.body.classList.toggle("white", w), white);
      const seen = await still.page.evaluate(() => [...document.querySelectorAll(".hscene :is(.flame, .shoot, .spark, .smoke)")]
        .filter((e) => getComputedStyle(e).display !== "none" && getComputedStyle(e).opacity !== "0").map((e) => e.getAttribute("class")));
      assert.deepEqual(seen, white ? [] : ["flame f1"]);
    }
  } finally {
    await still.close();
  }
});

test("each mascot module decides its creature: drawn, flying, or the still image when it can't draw", async () => {
  const products = [
    product("walk"),
    product("fly", { kind: "flyer" }),
    product("broken", { kind: "broken", motion: "fly" }),
    product("plain", { kind: "plain" }),
    product("bare", { mascot: "", mascotModule: "" }),
    product("far", { mascotModule: "https://elsewhere.example/walker.mjs" }),
  ];
  const requests = [];
  const { page, problems, close } = await openStage(products, {
    before: ({ page: p }) => p.on("request", (r) => requests.push(r.url())),
  });
  try {
    const byName = Object.fromEntries((await creatures(page)).map((c) => [c.name, c]));
    assert.equal(byName["Name walk"].svg.pose, "stand");
    assert.equal(byName["Name walk"].cls, "being");
    assert.equal(byName["Name fly"].svg.wing, "1");
    assert.equal(byName["Name fly"].cls, "being fly");
    for (const [name, image] of [["broken", "/mascots/broken.svg?v=1"], ["plain", "/mascots/plain.svg?v=1"],
                                 ["far", "/mascots/walker.svg?v=1"]]) {
      const c = byName[`Name ${name}`];
      assert.deepEqual([c.cls, c.svg, c.img], ["being", null, image], name);
    }
    assert.ok(byName["Name bare"].empty);
    assert.ok(!requests.some((u) => u.includes("elsewhere.example")), "a module from another address was fetched");

    // Only the drawn creatures live: the still ones never start a timer and never move.
    const still = ["broken", "plain", "bare", "far"].map((n) => byName[`Name ${n}`]);
    await page.clock.runFor(20000);
    const later = Object.fromEntries((await creatures(page)).map((c) => [c.name, c]));
    for (const c of still) assert.equal(later[c.name].left, c.left, c.name);
    assert.notEqual(later["Name walk"].left, byName["Name walk"].left);
    // Each still creature keeps its bubble and selects its product.
    await page.click(".being[data-id=broken]");
    await waitInPage(page, () => document.querySelector(".prow.on")?.dataset.id === "broken");
    assert.deepEqual(problems, []);
  } finally {
    await close();
  }
});

test("a mascot's drawing is parsed as SVG and keeps only the drawing: no script, handler, link or outside address", async () => {
  const requests = [];
  const { page, problems, close } = await openStage([product("tricky", { kind: "tricky" })], {
    before: ({ page: p }) => p.on("request", (r) => requests.push(r.url())),
  });
  try {
    const drawing = () => page.evaluate(() => {
      const svg = window.__shownPicture(document.querySelector(".being"));
      const all = svg ? [svg, ...svg.querySelectorAll("*")] : [];
      return {
        parts: all.map((e) => e.localName),
        attributes: all.flatMap((e) => [...e.attributes].map((a) => `${a.name}=${a.value}`)),
        html: document.querySelectorAll(".being .inner img").length,
        svgNamespace: svg?.namespaceURI,
        tricked: window.tricked ?? null,
      };
    });
    const first = await drawing();
    assert.deepEqual(first.parts, ["svg", "defs", "linearGradient", "stop", "rect", "rect", "use", "use"]);
    assert.equal(first.svgNamespace, "http://www.w3.org/2000/svg");
    assert.ok(first.attributes.includes("fill=url(#g)") && first.attributes.includes("href=#g"), first.attributes.join(" "));
    assert.ok(!first.attributes.some((a) => /^on|elsewhere/i.test(a)), first.attributes.join(" "));

    // Walking through its poses, the HTML answer of the left step keeps the last picture.
    await page.clock.runFor(20000);
    const later = await drawing();
    assert.ok(walksOf(await logOf(page, "Name tricky")).length > 0, "the creature never walked, so never asked for its left step");
    assert.equal(later.html, 0);
    assert.deepEqual(later.parts, first.parts);
    assert.equal(later.tricked, null);
    assert.ok(!requests.some((u) => u.includes("elsewhere.example")), "the drawing reached another address");
    assert.deepEqual(problems, []);
  } finally {
    await close();
  }
});

test("the stage keeps its creatures while the key stays; a changed key rebuilds it and stops every old timer", async () => {
  const first = [product("w"), product("m", { kind: "flyer" }), product("g", { installed: false })];
  const session = await openStage(first, { seed: 5 });
  const { page, problems, close } = session;
  try {
    await page.clock.runFor(3000);
    const before = await creatures(page);
    assert.equal(before.length, 3);

    // A refresh that changes nothing of id, module and installed flag: same elements, same places.
    await refreshWith(session, first.map((p) => ({ ...p, tagline: "a new tagline", latest: "2.0.0" })));
    await waitInPage(page, () => document.querySelector(".prow .pmeta")?.textContent === "a new tagline");
    assert.deepEqual(await creatures(page), before, "the bubble's note is written once per creature");

    // Installing the ghost's product: a new stage, the ghost now alive, no timer of the old stage left.
    const oldTimers = await creatureTimers(page);
    assert.ok(oldTimers.length >= 4, `only ${oldTimers.length} timers on a stage with two live creatures`);
    const installed = first.map((p) => ({ ...p, installed: true }));
    await refreshWith(session, installed);
    await waitInPage(page, () => !document.querySelector(".being.ghost") && document.querySelectorAll(".being").length === 3);
    const after = await creatures(page);
    assert.ok(after.every((c) => !before.some((b) => b.seen === c.seen)), "an old creature stayed on the stage");
    assert.equal(await page.locator("#display .shadow, #display .spot").count(), 4, "two walkers, two marks each");
    assert.equal(await page.locator("#display .say").count(), 3);
    const now = await creatureTimers(page);
    assert.deepEqual(now.filter((h) => oldTimers.includes(h)), []);
    await page.clock.runFor(5000);
    assert.ok((await creatureTimers(page)).length >= 6, "the new live creatures don't move");

    // A new module file (a new address) rebuilds too; a stage of ghosts runs no timer at all.
    await refreshWith(session, first.map((p) => ({ ...p, installed: false, mascotModule: p.mascotModule.replace("v=1", "v=2") })));
    await standing(page, 3);
    await waitInPage(page, () => document.querySelectorAll(".being.ghost").length === 3);
    assert.deepEqual(await creatureTimers(page), []);
    assert.deepEqual(problems, []);
  } finally {
    await close();
  }
});

test("a build overtaken by a newer one stops creating creatures", async () => {
  let release;
  const held = new Promise((resolve) => { release = resolve; });
  const slow = product("slow", { mascotModule: "/mascots/slow.mjs?v=1" });
  const session = await openStage([], {
    before: ({ context }) => context.route(`${ROOT}mascots/slow.mjs*`, async (route) => {
      await held;
      await route.fulfill({ status: 200, contentType: "text/javascript", body: readFileSync(join(MASCOTS, "walker.mjs")) });
    }),
  });
  const { page, problems, close } = session;
  try {
    await refreshWith(session, [slow, product("a")]);
    await refreshWith(session, [product("b"), product("c", { installed: false })]);
    await standing(page, 2);
    release();
    await page.evaluate(() => import("/mascots/slow.mjs?v=1")); // the held build has had its module
    await page.clock.runFor(1000);
    assert.deepEqual((await creatures(page)).map((c) => c.name), ["Name b", "Name c"]);
    assert.deepEqual(problems, []);
  } finally {
    await close();
  }
});

const bubbleGeometry = (page, index) => page.evaluate((i) => {
  const being = document.querySelectorAll("#display .being")[i];
  const say = window.__partOf(being, "say");
  const display = document.getElementById("display").getBoundingClientRect();
  const box = say.getBoundingClientRect();
  const body = being.getBoundingClientRect();
  const tail = say.querySelector(".tail-o").getBoundingClientRect();
  return {
    on: say.classList.contains("on"), opacity: getComputedStyle(say).opacity,
    texts: [...say.querySelectorAll(".say-name, .say-meta")].map((e) => e.textContent),
    inside: box.left >= display.left + 1 && box.right <= display.right - 1,
    tailAt: tail.left + tail.width / 2, creatureAt: body.left + body.width / 2, tailBelow: tail.top >= box.bottom - 1,
  };
}, index);

test("hovering a ghost shows its bubble inside the display, pointing at it; a click selects its product", async () => {
  // Ten ghosts stand 52 apart from x 480 down to x 12, so bubbles meet both edges of the display.
  const ghosts = Array.from({ length: 10 }, (_, i) => product(`g${i}`, { installed: false }));
  const { page, problems, close } = await openStage(ghosts, { reducedMotion: "reduce" });
  try {
    for (const i of [0, 9, 4]) {
      await page.hover(`#display .being >> nth=${i}`);
      const g = await bubbleGeometry(page, i);
      assert.deepEqual(g.texts, [`Name g${i}`, `the g${i} tagline`]);
      assert.ok(g.on && g.opacity === "1", `bubble ${i} not shown`);
      assert.ok(g.inside, `bubble ${i} leaves the display`);
      assert.ok(g.tailBelow);
      assert.ok(Math.abs(g.tailAt - g.creatureAt) <= 0.5, `bubble ${i}: tail at ${g.tailAt}, creature at ${g.creatureAt}`);
    }
    await page.mouse.move(5, 600);
    assert.equal((await bubbleGeometry(page, 4)).on, false);

    await page.click("#display .being >> nth=4");
    await waitInPage(page, () => document.querySelector(".prow.on")?.dataset.id === "g4");
    await page.clock.runFor(500);
    assert.equal(await page.locator(".pcard-wrap.open").count(), 1);
    await page.mouse.move(5, 600);
    const selected = await bubbleGeometry(page, 4);
    assert.ok(selected.on, "the selected creature's bubble stays");
    assert.equal(await page.locator("#display .spot.on").count(), 1);
    assert.deepEqual(problems, []);
  } finally {
    await close();
  }
});

test("a flyer's bubble hangs below it, tail up", async () => {
  const { page, problems, close } = await openStage([product("m", { kind: "flyer" })], { reducedMotion: "reduce" });
  try {
    await page.hover("#display .being");
    const g = await page.evaluate(() => {
      const being = document.querySelector(".being.fly");
      const say = window.__partOf(being, "say");
      const tail = say.querySelector(".tail-o").getBoundingClientRect();
      return { below: say.classList.contains("below"), top: parseFloat(say.style.top), y: parseFloat(being.style.top),
               tailUp: tail.bottom <= say.getBoundingClientRect().top + 1 };
    });
    assert.deepEqual(g, { below: true, top: g.y + 46, y: g.y, tailUp: true });
    assert.deepEqual(problems, []);
  } finally {
    await close();
  }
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
    assert.equal(await page.$eval(".being.fly", (b) => getComputedStyle(b.parentElement).animationName), "none");
    assert.deepEqual(problems, []);
  } finally {
    await close();
  }
});
