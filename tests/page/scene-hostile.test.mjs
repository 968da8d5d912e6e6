// The stage against a broken or hostile catalogue: values without a text form, image addresses
// outside the program's own caches, and mascot drawings that reach for other addresses through
// their paint.
import { test } from "node:test";
import assert from "node:assert/strict";
import { waitInPage } from "./harness.mjs";
import { openStage, product, stateOf } from "./scene-support.mjs";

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
    const images = await page.$$eval("#display .being", (list) => list.map((b) => b.querySelector(".inner img")?.getAttribute("src") ?? null));
    assert.deepEqual(images, [...FOREIGN_MASCOTS.map(() => null), "/mascots/walker.svg?v=7"]);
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
