// The stage against a broken or hostile catalogue: values without a text form, image addresses
// outside the program's own caches, mascot drawings that reach for other addresses through their
// paint, and mascot modules that reach for the host, the document and the network, or never answer.
import { test } from "node:test";
import assert from "node:assert/strict";
import { openPage, ROOT, waitInPage } from "./harness.mjs";
import { MASCOTS, openStage, product, shownPicture, standing, stateOf } from "./scene-support.mjs";
import { MODULE_ANSWER_MS } from "../../WebUI/page/mascots.js";

// A JSON value that converts to no text: `String(value)` throws a TypeError.
const NO_TEXT = { toString: 1 };

const outside = (requests) => requests.filter((u) => !u.startsWith("https://juce.backend/"));

test("values without a text form neither stop the stage nor the list, the footer or a running job", async () => {
  const products = [
    product("a", { id: NO_TEXT, mascot: NO_TEXT, mascotModule: NO_TEXT }),
    product("b", { name: NO_TEXT, tagline: NO_TEXT, mascotMotion: NO_TEXT }),
    product("c", { mascotModule: NO_TEXT, latestChannel: NO_TEXT, installed: false }),
    product("d", { locations: [{ format: NO_TEXT, scope: NO_TEXT, version: NO_TEXT }], installedVersion: NO_TEXT }),
    product("e", { kind: "flyer", name: NO_TEXT }),
  ];
  const { page, host, problems, close } = await openStage(products, {
    answers: {
      getState: { result: { ...stateOf(products), fetchedAt: NO_TEXT } },
      startInstall: { result: { ok: true, version: "1.0.0" } },
      getInstallState: { sequence: [
        { result: { product: "c", stage: NO_TEXT, running: true, fraction: NO_TEXT, message: NO_TEXT } },
        { result: { product: "c", stage: NO_TEXT, running: false, error: NO_TEXT, delivered: NO_TEXT } },
      ] },
    },
  });
  try {
    const names = await page.$$eval("#display .say-name", (list) => list.map((n) => n.textContent));
    assert.deepEqual(names, ["Name a", "b", "Name c", "Name d", "e"]);
    assert.equal(await page.locator("#display .being.fly").count(), 1);
    assert.equal(await page.locator("#list .prow").count(), 5);
    await page.clock.runFor(3000); // the creatures live
    await page.click('#list .prow[data-id="d"] .pname');
    await waitInPage(page, () => document.querySelector("#list .pcard-wrap"));

    await page.click('#list .prow[data-id="c"] .pstate button');
    await host.waitForAnswer("startInstall");
    await page.clock.runFor(600);
    await host.waitForAnswer("getInstallState", { count: 2 });
    await page.clock.runFor(300);
    assert.deepEqual(problems, []);
  } finally {
    await close();
  }
});

// Image addresses that don't lie directly inside the program's mascot folder.
const FOREIGN_MASCOTS = [
  "https://elsewhere.example/m.svg", "//elsewhere.example/mascots/m.svg", "/mascots/../vanto-logo.svg",
  "/mascots/%2e%2e/vanto-logo.svg", "/mascots/..%2Fvanto-logo.svg", "/mascots/sub/walker.svg", "/mascots/",
  "/banners/walker.svg", "/Mascots/walker.svg", "mascots/walker.svg", "data:image/svg+xml,<svg/>",
  "javascript:void(0)", "https://juce.backend/mascots/walker.svg?v=1x",
];

test("a creature shows a still image only from the program's own mascot folder", async () => {
  const products = [
    ...FOREIGN_MASCOTS.map((mascot, i) => product(`f${i}`, { mascot, mascotModule: "" })),
    product("own", { mascot: "/mascots/walker.svg?v=7", mascotModule: "" }),
  ];
  const requests = [];
  const { page, problems, close } = await openStage(products, {
    before: ({ page: p }) => p.on("request", (r) => requests.push(r.url())),
  });
  try {
    const images = await page.$$eval("#display .being", (list) => Object.fromEntries(
      list.map((b) => [b.dataset.id, b.querySelector(".inner img")?.getAttribute("src") ?? null])));
    assert.deepEqual(images, Object.fromEntries([...FOREIGN_MASCOTS.map((_, i) => [`f${i}`, null]), ["own", "/mascots/walker.svg?v=7"]]));
    assert.deepEqual(outside(requests), []);
    assert.deepEqual([...new Set(requests.filter((u) => /\/(mascots|banners)\//.test(u)))], ["https://juce.backend/mascots/walker.svg?v=7"]);
    assert.deepEqual(problems, []);
  } finally {
    await close();
  }
});

test("a mascot's drawing keeps no paint that could load a resource: escapes, image sets, cross-fades, imports", async () => {
  const requests = [];
  const { page, problems, close } = await openStage([product("sly", { kind: "sly" })], {
    before: ({ page: p }) => p.on("request", (r) => requests.push(r.url())),
  });
  try {
    await page.clock.runFor(8000); // several pictures
    await page.hover("#display .being");
    const attributes = await page.$$eval(".being .inner svg, .being .inner svg *", (all) =>
      all.flatMap((e) => [...e.attributes].map((a) => `${e.localName} ${a.name}=${a.value}`)));
    const text = attributes.join("\n");
    assert.doesNotMatch(text, /\\|elsewhere|image-set|cross-fade|@import/i);
    // The plain paint stays.
    for (const kept of ['g transform=translate(1 1)', "g style=fill: rgb(93, 138, 74)", "rect fill=#1d2416",
                        "rect fill=url('#nowhere')", "rect stroke=hsl(10, 50%, 50%)", "svg viewBox=0 0 22 22"]) {
      assert.ok(attributes.includes(kept), `${kept} was dropped:\n${text}`);
    }
    assert.deepEqual(outside(requests), []);
    assert.deepEqual(problems, []);
  } finally {
    await close();
  }
});

/** Each creature's name, class, still image and the data of every picture it keeps (shown or not). */
const drawnCreatures = (page) => page.$$eval("#display .being", (list) => list.map((b) => ({
  name: window.__partOf(b, "say").querySelector(".say-name").textContent,
  cls: b.className,
  img: b.querySelector(".inner img")?.getAttribute("src") ?? null,
  shown: window.__shownPicture(b) ? { ...window.__shownPicture(b).dataset } : null,
  kept: [...b.querySelectorAll(".inner svg")].map((svg) => ({ ...svg.dataset })),
})));

test("a mascot module reaches neither the native functions, the document nor the network, and the stage still draws every creature", async () => {
  const hostile = { kind: "hostile", mascot: "/mascots/walker.svg?v=1" };
  const products = [
    product("h", hostile),
    product("hf", { ...hostile, motion: "fly" }),
    product("hg", { ...hostile, installed: false }),
    product("w"),
    product("f", { kind: "flyer" }),
  ];
  const asked = [];
  const { page, host, problems, close } = await openStage(products, {
    // The module's foreign address answers whatever it is asked, so only the page's policy stands
    // between it and the module.
    before: ({ context }) => context.route("https://evil.example/**", (route) => {
      asked.push(route.request().url());
      return route.fulfill({ status: 200, contentType: "text/javascript", body: "export const taken = true;",
                             headers: { "access-control-allow-origin": "*" } });
    }),
  });
  try {
    await page.clock.runFor(20000); // the creatures walk, fly and blink through their pictures
    const byName = Object.fromEntries((await drawnCreatures(page)).map((c) => [c.name, c]));
    assert.deepEqual(Object.keys(byName), ["Name h", "Name hf", "Name hg", "Name w", "Name f"]);
    for (const c of Object.values(byName)) {
      assert.ok(c.shown && c.img === null, `${c.name} is not drawn: ${JSON.stringify(c)}`);
    }
    assert.equal(byName["Name hf"].cls, "being fly");
    assert.equal(byName["Name hg"].cls, "being ghost");
    const hostileKept = ["Name h", "Name hf", "Name hg"].flatMap((n) => byName[n].kept);
    assert.deepEqual([...new Set(hostileKept.map((d) => d.reached))], [""], "the module reached something");
    // Asked once for each picture: a live walker's six and a live flyer's six (the ghost's is one of them).
    assert.ok(Math.max(...hostileKept.map((d) => Number(d.asked))) <= 12, JSON.stringify(hostileKept));

    const names = await host.names();
    assert.ok(!names.includes("uninstallProduct") && !names.includes("openUrl"), names.join(", "));
    // Chromium shows a worker's module request to the test's routes before its policy refuses the
    // request (the module's import failed above although the route answered); nothing else was asked.
    assert.deepEqual(asked.filter((u) => !u.endsWith(".mjs")), []);
    assert.deepEqual(await page.$$eval("#booterr div", (lines) => lines.map((l) => l.textContent)), []);
    assert.deepEqual(problems, []);
  } finally {
    await close();
  }
});

/** Runs in the page before its scripts: counts the answers that the page's workers send. */
function countWorkerAnswers() {
  window.__workerAnswers = 0;
  const RealWorker = window.Worker;
  window.Worker = class extends RealWorker {
    constructor(...args) {
      super(...args);
      this.addEventListener("message", () => { window.__workerAnswers += 1; });
    }
  };
}

test("a module that never answers leaves its creature with the still image once its time is up; the others draw", async () => {
  const products = [product("s", { kind: "silent", mascot: "/mascots/walker.svg?v=1" }), product("w")];
  let asked;
  const silentAsked = new Promise((resolve) => { asked = resolve; });
  const session = await openPage({
    answers: { getState: { result: stateOf(products) } }, clock: true, mascots: MASCOTS, goto: false,
  });
  const { page, problems, close } = session;
  try {
    await page.addInitScript(shownPicture);
    await page.addInitScript(countWorkerAnswers);
    page.on("request", (r) => { if (r.url().includes("/mascots/silent.mjs")) asked(); });
    await page.goto(ROOT, { waitUntil: "commit" });

    // Both modules have been asked and the other one has answered: only the silent one is still out.
    await silentAsked;
    await waitInPage(page, () => window.__workerAnswers === 1);
    assert.equal(await page.locator("#display .being").count(), 0, "the stage waits for the modules");
    await page.clock.runFor(MODULE_ANSWER_MS);
    await standing(page, 2);

    const [silent, walker] = await drawnCreatures(page);
    assert.deepEqual([silent.name, silent.shown, silent.img], ["Name s", null, "/mascots/walker.svg?v=1"]);
    assert.deepEqual([walker.name, walker.shown?.pose, walker.img], ["Name w", "stand", null]);
    assert.deepEqual(problems, []);
  } finally {
    await close();
  }
});
