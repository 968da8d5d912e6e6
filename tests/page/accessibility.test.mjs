// The page as assistive technology reads it, checked by axe-core (npm, pinned in the lock file) in
// Chromium: no control inside another, a main region and a page heading, every control named. The
// colours are the maker's palette and are not judged here.
import { test, after } from "node:test";
import assert from "node:assert/strict";
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { createRequire } from "node:module";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { waitInPage } from "./harness.mjs";
import { flush, openJobsPage, product, uiState } from "./jobs-fixtures.mjs";

const AXE = readFileSync(createRequire(import.meta.url).resolve("axe-core/axe.min.js"), "utf8");
const NOT_JUDGED = { "color-contrast": { enabled: false } }; // the palette is the maker's

const banners = mkdtempSync(join(tmpdir(), "plugdock-a11y-banners-"));
after(() => rmSync(banners, { recursive: true, force: true }));
writeFileSync(join(banners, "n1.svg"), '<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 522 122"><rect width="522" height="122"/></svg>');

/** A page with every kind of control showing: rows with a download and a status, an open card with
    its buttons, the update button, the notice with its link. */
async function openBusyPage() {
  const state = uiState({
    products: [
      product("alpha", { installed: true, installedVersion: "1.0.0", update: true, landingUrl: "https://www.vanto.test/a" }),
      product("beta"),
      product("gamma", { installed: true, installedVersion: "1.2.0" }),
    ],
    appUpdate: { state: "available", version: "1.2.0", ready: false },
    notice: { id: "n1", image: "/banners/n1.svg?v=1", url: "https://www.vanto.test/news" },
  });
  const session = await openJobsPage({ getState: { result: state }, openUrl: { result: true } }, { banners });
  await session.page.click('.prow[data-id="alpha"] .pname');
  await session.page.clock.runFor(400);
  await session.page.waitForSelector(".pcard-wrap.open");
  await waitInPage(session.page, () => !document.getElementById("banner").hidden);
  return session;
}

/** axe-core's findings on the page as it stands: rule id → the elements it names. */
async function violations(page) {
  // Evaluated through the browser's own channel, not as a script element of the page. axe-core
  // waits on the page's timers, which the paused clock would hold: they run on from here.
  await page.clock.resume();
  await page.evaluate(`${AXE}; 0`);
  const found = await page.evaluate((rules) => window.axe.run(document, { rules, resultTypes: ["violations"] }), NOT_JUDGED);
  return Object.fromEntries(found.violations.map((v) => [v.id, v.nodes.map((n) => n.target.join(" "))]));
}

test("axe-core finds nothing on the page with the list, an open card, the update button and a notice", async () => {
  const { page, close } = await openBusyPage();
  try {
    assert.deepEqual(await violations(page), {});
  } finally {
    await close();
  }
});

test("axe-core finds nothing with the help dialog open", async () => {
  const { page, close } = await openBusyPage();
  try {
    await page.click("#helpBtn");
    await page.waitForSelector("#helpBackdrop.open");
    assert.deepEqual(await violations(page), {});
  } finally {
    await close();
  }
});

/** The buttons, headings and main regions of the accessibility tree: role, name, expanded state,
    heading level. */
async function controls(page) {
  const cdp = await page.context().newCDPSession(page);
  const { nodes } = await cdp.send("Accessibility.getFullAXTree");
  const value = (node, name) => node.properties?.find((p) => p.name === name)?.value.value;
  return nodes.filter((n) => !n.ignored && ["button", "main", "heading"].includes(n.role?.value))
    .map((n) => [n.role.value, n.name?.value ?? "", value(n, "expanded") ?? null, value(n, "level") ?? null]);
}

test("the tree names the page's heading, its main region, each row's button with its state, and the notice's link", async () => {
  const { page, close } = await openBusyPage();
  try {
    const tree = await controls(page);
    assert.deepEqual(tree.filter(([role]) => role !== "button").sort(), [["heading", "VANTO PLUGDOCK", null, 1], ["main", "", null, null]]);
    const buttons = tree.filter(([role]) => role === "button").map(([, name, expanded]) => [name, expanded]);
    for (const named of [["Open the notice", null], ["Close", null], ["New update available", null],
                         ["ALPHA Tagline of alpha", true], ["Download", null], ["Uninstall", null], ["Learn more ↗", null],
                         ["BETA Tagline of beta", false], ["GAMMA Tagline of gamma", false], ["Help", null], ["Refresh", null]]) {
      assert.ok(buttons.some(([name, expanded]) => name.toUpperCase() === named[0].toUpperCase() && expanded === named[1]),
                `${JSON.stringify(named)} in ${JSON.stringify(buttons)}`);
    }
    assert.equal(await page.$eval("#bannerImg", (img) => img.alt), "Notice");
  } finally {
    await close();
  }
});

test("the notice's link is a Tab stop that Enter and Space open; a notice without a link offers none", async () => {
  const { page, host, close } = await openBusyPage();
  try {
    await page.click(".title"); // the start of the Tab order
    const stops = [];
    for (let i = 0; i < 3; i++) {
      await page.keyboard.press("Tab");
      stops.push(await page.evaluate(() => document.activeElement.id));
    }
    assert.deepEqual(stops, ["appUpd", "bannerOpen", "bannerX"]);
    await page.keyboard.press("Shift+Tab");
    await page.keyboard.press("Enter");
    await page.keyboard.press(" ");
    await flush(page);
    assert.deepEqual((await host.calls("openUrl")).map((c) => c.params), [["https://www.vanto.test/news"], ["https://www.vanto.test/news"]]);
    assert.deepEqual(await host.calls("dismissNotice"), []);

    await host.set("getState", { result: uiState({ notice: { id: "n1", image: "/banners/n1.svg?v=1", url: "" } }) });
    await page.evaluate(() => window.dispatchEvent(new Event("focus")));
    await waitInPage(page, () => !document.getElementById("banner").classList.contains("link"));
    assert.equal(await page.isVisible("#bannerOpen"), false);
    await page.click(".title");
    await page.keyboard.press("Tab");
    assert.equal(await page.evaluate(() => document.activeElement.id), "bannerX");
  } finally {
    await close();
  }
});
