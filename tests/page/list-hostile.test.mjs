// The list, its card and the notice banner against hostile catalogue text: bidirectional controls in
// a name, oversized versions, and image addresses outside the program's own caches.
import { test } from "node:test";
import assert from "node:assert/strict";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { openPage, ROOT, waitInPage } from "./harness.mjs";
import { clickRow, installed, mascotFolder, markList, openList, product, uiState, waitForOpenCard, waitForRebuild } from "./list-probe.mjs";

/** Where each character of the element's text is drawn, in logical order: [character, left edge]. */
const drawnCharacters = (page, selector) => page.$eval(selector, (root) => {
  const out = [];
  const walker = document.createTreeWalker(root, NodeFilter.SHOW_TEXT);
  for (let node = walker.nextNode(); node; node = walker.nextNode()) {
    for (let i = 0; i < node.length; i++) {
      const range = document.createRange();
      range.setStart(node, i);
      range.setEnd(node, i + 1);
      const box = range.getBoundingClientRect();
      out.push([node.data[i], box.width > 0 ? box.left : null]);
    }
  }
  return out;
});

for (const [what, name] of [
  ["a right-to-left override", "\u202Eevil"],
  ["a right-to-left embedding", "\u202Bdemo \u05D0\u05D1"],
  ["a right-to-left mark before Hebrew and digits", "\u200F\u05E9\u05DC\u05D5\u05DD 2"],
  ["a right-to-left isolate left open", "\u2067x\u05D0"],
]) {
  test(`${what} in a name stays inside the name in "Remove … from this PC?"`, async () => {
    const alpha = installed("alpha", "1.2.0", [["VST3", "User", "1.2.0"]], { name });
    const { page, close } = await openList(uiState([alpha]), {
      answers: { uninstallPlan: { result: { count: 1, needsPassword: false } } },
    });
    try {
      await clickRow(page, "alpha");
      await waitForOpenCard(page);
      await markList(page);
      await page.click('#list .pcard button:text-is("Uninstall")');
      await waitForRebuild(page);
      const question = "#list .pcard-ask .q";
      assert.equal(await page.$eval(question, (q) => q.textContent), `Remove ${name} from this PC?`);
      const drawn = await drawnCharacters(page, question);
      const lead = drawn.slice(0, "Remove ".length).filter(([c]) => c !== " ");
      const tail = drawn.slice(drawn.length - " from this PC?".length).filter(([c]) => c !== " ");
      const inName = drawn.slice("Remove ".length, drawn.length - " from this PC?".length).filter(([, x]) => x !== null);
      const ascending = (part) => part.every(([, x], i) => i === 0 || x > part[i - 1][1]);
      assert.ok(ascending(lead), `"Remove" is not drawn left to right: ${JSON.stringify(lead)}`);
      assert.ok(ascending(tail), `"from this PC?" is not drawn left to right: ${JSON.stringify(tail)}`);
      const leadEnd = Math.max(...lead.map(([, x]) => x));
      const tailStart = Math.min(...tail.map(([, x]) => x));
      for (const [c, x] of inName) assert.ok(x > leadEnd && x < tailStart, `the name's ${JSON.stringify(c)} at ${x} left its place`);
    } finally {
      await close();
    }
  });
}

const LONG = "1.0.0-" + "rc".repeat(26); // 58 characters

test("a version of 50-60 characters is cut with an ellipsis: the name keeps its room and the action stays in the row", async () => {
  const products = [
    installed("alpha", LONG, [["VST3", "User", LONG]], { update: true, latest: LONG }),
    product("beta", { latest: LONG.slice(0, 50), latestChannel: "beta" }),
    installed("gamma", LONG.slice(0, 55), [["VST3", "User", LONG]]),
  ];
  const { page, close } = await openList(uiState(products));
  try {
    const rows = await page.$$eval("#list .prow", (list) => list.map((row) => {
      const box = (s) => row.querySelector(s).getBoundingClientRect();
      const version = row.querySelector(".pver");
      const action = row.querySelector(".pstate button, .pstate .pok");
      const style = getComputedStyle(version);
      return {
        id: row.dataset.id, version: version.textContent, rowRight: box(".pdots").left,
        name: box(".pname").width, actionRight: action.getBoundingClientRect().right,
        versionWidth: box(".pver").width, cut: version.scrollWidth > version.clientWidth,
        ellipsis: style.textOverflow, overflow: style.overflowX,
      };
    }));
    assert.equal(rows.length, 3);
    for (const r of rows) {
      assert.ok(r.version.length >= 50, r.id);
      assert.ok(r.name >= 150, `${r.id}: the name is ${r.name}px wide`);
      assert.ok(r.actionRight <= r.rowRight, `${r.id}: the action ends at ${r.actionRight}, the row at ${r.rowRight}`);
      assert.ok(r.versionWidth <= 120, `${r.id}: the version takes ${r.versionWidth}px`);
      assert.deepEqual([r.cut, r.ellipsis, r.overflow], [true, "ellipsis", "hidden"], r.id);
    }
    // In the card the location's version is bounded the same way and its format keeps its room.
    await clickRow(page, "gamma");
    await waitForOpenCard(page);
    const location = await page.$eval("#list .pcard .insrow", (line) => {
      const format = line.querySelector(".id-nm");
      return { cut: format.scrollWidth > format.clientWidth, state: line.querySelector(".id-state").getBoundingClientRect(),
               right: line.getBoundingClientRect().right };
    });
    assert.ok(!location.cut, "the location's format is cut");
    assert.ok(location.state.right <= location.right && location.state.width <= 120, JSON.stringify(location));
  } finally {
    await close();
  }
});

test("a card with a 46-character version stays inside the list: its head line and version column are cut", async () => {
  const version = "2.0.0-" + "x".repeat(40);
  const gamma = installed("gamma", version, [["VST3", "User", version]], { latest: version });
  const { page, close } = await openList(uiState([gamma]));
  try {
    await clickRow(page, "gamma");
    await waitForOpenCard(page);
    await waitInPage(page, () => document.querySelector("#list .pcard").getBoundingClientRect().height > 40);
    const card = await page.evaluate(() => {
      const box = (s) => document.querySelector(s).getBoundingClientRect();
      const cut = (s) => {
        const node = document.querySelector(s);
        return node.scrollWidth > node.clientWidth && getComputedStyle(node).textOverflow === "ellipsis";
      };
      return { list: box("#list .plist-scroll"), card: box("#list .pcard"), version: box("#list .pcard .id-state"),
               kickerCut: cut("#list .pcard .id-kicker"), versionCut: cut("#list .pcard .id-state") };
    });
    assert.equal(version.length, 46);
    assert.ok(card.card.right <= card.list.right, `the card ends at ${card.card.right}, the list at ${card.list.right}`);
    assert.ok(card.version.right <= card.card.right, `the version ends at ${card.version.right}, the card at ${card.card.right}`);
    assert.deepEqual([card.kickerCut, card.versionCut], [true, true]);
  } finally {
    await close();
  }
});

// Image addresses that don't lie directly inside the program's own cache folder.
const FOREIGN = (folder) => [
  "https://elsewhere.example/m.svg", `//elsewhere.example/${folder}/m.svg`, `/${folder}/../vanto-logo.svg`,
  `/${folder}/%2e%2e/vanto-logo.svg`, `/${folder}/..%2Fvanto-logo.svg`, `/${folder}/..\\vanto-logo.svg`, `/${folder}/sub/own.svg`, `/${folder}/`,
  `/${folder === "mascots" ? "banners" : "mascots"}/own.svg`, `${folder}/own.svg`, "data:image/svg+xml,<svg/>",
  "javascript:void(0)", "blob:https://juce.backend/1",
];

const outside = (requests) => requests.filter((u) => !u.startsWith("https://juce.backend/"));

test("a row shows a mascot image only from the program's own mascot folder", async () => {
  const addresses = FOREIGN("mascots");
  const products = [...addresses.map((mascot, i) => product(`f${i}`, { mascot })), product("own", { mascot: "/mascots/own.svg?v=3" })];
  const requests = [];
  const { page, close } = await openPage({ answers: { getState: { result: uiState(products) } }, mascots: mascotFolder(["own"]), goto: false });
  try {
    page.on("request", (r) => requests.push(r.url()));
    await page.goto(ROOT, { waitUntil: "commit" });
    await waitInPage(page, (n) => document.querySelectorAll("#list .prow").length === n, products.length);
    const boxes = await page.$$eval("#list .pmascot", (list) => list.map((b) => [b.className, b.querySelector("img")?.getAttribute("src") ?? null]));
    assert.deepEqual(boxes, [...addresses.map(() => ["pmascot dim none", null]), ["pmascot dim", "/mascots/own.svg?v=3"]]);
    assert.deepEqual(outside(requests), []);
    assert.deepEqual([...new Set(requests.filter((u) => /\/(mascots|banners)\//.test(u)))], ["https://juce.backend/mascots/own.svg?v=3"]);
  } finally {
    await close();
  }
});

test("the notice banner shows only an image from the program's own banner folder", async () => {
  const banners = mkdtempSync(join(tmpdir(), "plugdock-banners-"));
  writeFileSync(join(banners, "own.svg"), '<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 8 2"><rect width="8" height="2"/></svg>');
  process.on("exit", () => rmSync(banners, { recursive: true, force: true }));
  const cases = [...FOREIGN("banners").map((image) => [image, false]), ["/banners/own.svg?v=9", true]];
  const requests = [];
  const boot = { result: uiState([]) };
  const { page, host, close } = await openList(uiState([]), {
    banners,
    answers: { getState: { sequence: [boot, boot, ...cases.map(([image]) => ({ result: uiState([], { notice: { id: "n", image, url: "" } }) }))] } },
  });
  try {
    page.on("request", (r) => requests.push(r.url()));
    for (const [i, [image, shown]] of cases.entries()) {
      await page.evaluate(() => window.dispatchEvent(new Event("focus")));
      await host.waitForAnswer("getState", { count: i + 3 });
      const banner = await page.$eval("#banner", (b) => ({ hidden: b.hidden, src: document.getElementById("bannerImg").getAttribute("src") }));
      assert.equal(banner.hidden, !shown, image);
      assert.equal(banner.src === image, shown, `${image}: the image holds ${banner.src}`);
    }
    assert.deepEqual(outside(requests), []);
    assert.deepEqual([...new Set(requests.filter((u) => /\/(mascots|banners)\//.test(u)))], ["https://juce.backend/banners/own.svg?v=9"]);
  } finally {
    await close();
  }
});
