// The UI kit: the zoom, the host's settings, the size request, the settings overlay and the accent
// colours. The page's own use of the kit is tested on the real page; what the page keeps inactive
// (other sizes, accents, an overlay trigger) runs on a probe page whose script exposes the kit.
import { test } from "node:test";
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { build } from "esbuild";
import { openPage, withPage, waitInPage, pageDir, REPO } from "./harness.mjs";

const zoom = (page) => page.evaluate(() => document.documentElement.style.getPropertyValue("--uiscale"));
const bodyClasses = (page) => page.evaluate(() => [...document.body.classList].filter((c) => c !== "lowdpi").sort().join(" "));
const revealed = (page) => waitInPage(page, () => !document.documentElement.classList.contains("boot"));

/** Pretends the window's content became `width` wide (fractions included) and tells the page. */
const resizeTo = (page, width) => page.evaluate((w) => {
  Object.defineProperty(window, "innerWidth", { configurable: true, get: () => w });
  window.dispatchEvent(new Event("resize"));
}, width);

test("the zoom follows the window: 560 gives 1, 500 gives 500/560, 500.5 is too small a move, 501 is written", () =>
  withPage({}, async ({ page, host }) => {
    await host.waitForCall("setEditorSize");
    await waitInPage(page, () => window.__vantoUiAlive === true);
    assert.equal(await zoom(page), "1");
    assert.deepEqual((await host.calls("setEditorSize")).map((c) => c.params), [[560, 640]]);

    await page.setViewportSize({ width: 500, height: 640 });
    await waitInPage(page, () => document.documentElement.style.getPropertyValue("--uiscale") !== "1");
    assert.equal(await zoom(page), String(500 / 560));
    await waitInPage(page, () => Math.abs(document.querySelector(".plugin").getBoundingClientRect().width - 500) < 0.5);

    await resizeTo(page, 500.5);
    assert.equal(await zoom(page), String(500 / 560), "a move of 0.00089 is not written");
    await resizeTo(page, 501);
    assert.equal(await zoom(page), String(501 / 560), "a move of 0.0018 is written");
    await resizeTo(page, 2000);
    assert.equal(await zoom(page), "1", "never above the user scale");
    assert.equal((await host.calls("setEditorSize")).length, 1, "resizing asks the host for nothing");
  }));

test("the host's UI settings: exact values switch the theme and contrast, anything else is dark and normal", async () => {
  const rows = [
    { answer: { result: { uiScale: 1.0, contrast: "high", theme: "white" } }, classes: "hc white" },
    { answer: { result: { uiScale: 1.0, contrast: "High", theme: "WHITE" } }, classes: "" },
    { answer: { result: { theme: "white" } }, classes: "white" },
    { answer: { result: { contrast: "high", theme: "dark" } }, classes: "hc" },
    { answer: { result: { uiScale: 1.6, contrast: "high", theme: "white" } }, classes: "hc white" },
    { answer: { result: null }, classes: "" },
    { answer: { result: "white" }, classes: "" },
    { answer: { fail: true }, classes: "" },
  ];
  for (const row of rows) {
    const what = JSON.stringify(row.answer);
    await withPage({ answers: { getUiSettings: row.answer } }, async ({ page, host }) => {
      await host.waitForCall("setEditorSize");
      await revealed(page);
      assert.equal(await bodyClasses(page), row.classes, what);
      assert.deepEqual((await host.calls("setEditorSize")).map((c) => c.params), [[560, 640]], what);
      assert.equal(await zoom(page), "1", what);
      assert.deepEqual(await host.calls("setUiSetting"), [], `${what}: nothing is stored`);
    });
  }
});

test("low DPI is marked below a device pixel ratio of 1.5", async () => {
  for (const [ratio, low] of [[1, true], [1.25, true], [1.5, false], [2, false]]) {
    await withPage({ deviceScaleFactor: ratio }, async ({ page, host }) => {
      await host.waitForCall("setEditorSize");
      assert.equal(await page.evaluate(() => document.body.classList.contains("lowdpi")), low, `ratio ${ratio}`);
    });
  }
});

test("the settings overlay is in the frame but no click or key opens it", () =>
  withPage({}, async ({ page }) => {
    await waitInPage(page, () => window.__vantoUiAlive === true);
    const overlay = () => page.evaluate(() => {
      const b = document.getElementById("cfgBackdrop");
      return {
        inFrame: b.parentElement.classList.contains("plugin"),
        open: b.classList.contains("open"),
        display: getComputedStyle(b).display,
        title: b.querySelector(".cfg-title").textContent,
        sub: b.querySelector(".cfg-sub").textContent,
        sizes: [...b.querySelectorAll(".size-cell")].map((c) => `${c.textContent}${c.classList.contains("on") ? "*" : ""}`),
        accents: b.querySelectorAll(".swatch").length,
        rows: [...b.querySelectorAll(".cfg-label")].map((l) => l.textContent),
        version: b.querySelector("#cfgVersion").hidden,
      };
    });
    const closed = {
      inFrame: true, open: false, display: "none", title: "VANTO PLUGDOCK", sub: "SETTINGS",
      sizes: ["S*"], accents: 0, rows: ["THEME", "CONTRAST", "UI SIZE"], version: true,
    };
    assert.deepEqual(await overlay(), closed);
    for (const target of [".title", ".brand", ".head-row", ".foot", ".crop.tr"]) await page.click(target, { force: true });
    for (const key of ["Escape", "s", "Enter", "F1"]) await page.keyboard.press(key);
    assert.deepEqual(await overlay(), closed);
  }));

// ---------------------------------------------------------------- the kit's inactive parts, on a probe page

let probeScript = null;

/** The page's document with a script that only exposes the kit, as `window.kit`. */
async function probeFiles() {
  if (!probeScript) {
    const out = await build({
      // The probe reports itself alive at once, so the boot guard stays quiet.
      stdin: {
        contents: 'import * as kit from "./WebUI/kit.js"; window.kit = kit; window.__vantoBootOk = window.__vantoUiAlive = true;',
        resolveDir: REPO,
        loader: "js",
      },
      bundle: true, format: "iife", write: false, logLevel: "silent",
    });
    probeScript = out.outputFiles[0].text;
  }
  return { "bundle.js": probeScript, "index.html": readFileSync(join(pageDir(), "index.html")) };
}

async function withKit(initOptions, body, options = {}) {
  await withPage({ ...options, files: await probeFiles() }, async (session) => {
    await waitInPage(session.page, () => !!window.kit);
    await session.page.evaluate((o) => window.kit.init(o), initOptions);
    await body(session);
  });
}

test("nearestScale keeps the nearer step, the smaller of two equally near ones, among the offered steps", async () => {
  await withKit({ designW: 560 }, async ({ page }) => {
    const nearest = (values) => page.evaluate((vs) => vs.map((v) => window.kit.nearestScale(v)), values);
    assert.deepEqual(await nearest([1.45, 1.15, 0.2, 1, 1.3, 1.6, 1.81, 1.79, 9]), [1.3, 1, 1, 1, 1.3, 1.6, 2, 1.6, 2]);
  });
  await withKit({ designW: 560, sizes: ["S"], defaultSize: "S" }, async ({ page }) => {
    assert.deepEqual(await page.evaluate(() => [1.6, 2, 0.5].map((v) => window.kit.nearestScale(v))), [1, 1, 1]);
  });
  await withKit({ designW: 560, sizes: ["XL", "M", "nope"] }, async ({ page, host }) => {
    await host.waitForCall("setEditorSize");
    assert.deepEqual(await page.evaluate(() => [...document.querySelectorAll(".size-cell")].map((c) => c.textContent)), ["M", "XL"]);
    // The default is the offered step nearest to 1.3; the window is too small for it, the size request is not.
    assert.deepEqual((await host.calls("setEditorSize")).map((c) => c.params), [[728, 832]]);
  });
});

test("the light and dark derivations and the raise to 3:1 give the expected colours", () =>
  withKit({ designW: 560 }, async ({ page }) => {
    const colours = await page.evaluate(() => ({
      light: window.kit.lightDerivation("#35e07a"),
      dark: window.kit.darkDerivation("#35e07a"),
      raised: ["#e06a90", "#19a351", "#26292E", "35E07A"].map((c) => window.kit.raiseContrast(c)),
    }));
    assert.deepEqual(colours, {
      light: { accent: "#19a351", line: "#b8e0c8", bg: "#e9f7ee", ink: "#f4faf7" },
      dark: { line: "#2c513b", bg: "#0a2415", ink: "#081f11" },
      raised: ["#df658d", "#19a351", "#26292E", "#19a351"],
    });
  }));

test("an enabled accent sets the accent tokens in both themes; disabled, the theme leaves them alone", async () => {
  const accentTokens = (page) => page.evaluate(() => Object.fromEntries(
    ["--accent", "--accent-line", "--accent-bg", "--accent-ink", "--accent-neg", "--accent-rgb"]
      .map((n) => [n, document.documentElement.style.getPropertyValue(n)])));
  const rows = [
    // green has its own dark tones and no negative colour: the complement #e0359b (3:1 already).
    { accent: "green", theme: "dark", expect: ["#35e07a", "#2a4a38", "#0f1a14", "#06210f", "#e0359b", "53,224,122"] },
    { accent: "green", theme: "white", expect: ["#19a351", "#b8e0c8", "#e9f7ee", "#f4faf7", "#e0359b", "25,163,81"] },
    // rose's complement #6ae0ba is raised to #21a078 on paper.
    { accent: "rose", theme: "white", expect: ["#df658d", "#e0b8c5", "#f7e9ed", "#faf4f6", "#21a078", "223,101,141"] },
    // A gradient: its first stop is the accent, its last the negative colour, the dark tones derived.
    { accent: "summer", theme: "dark", expect: ["#ff69eb", "#512c4c", "#240a20", "#1f081c", "#ffdc5e", "255,105,235"] },
    // An unknown key takes the default palette (cyan, negative #e06a90).
    { accent: "no-such-palette", theme: "dark", expect: ["#29d9e6", "#1c4a52", "#08222a", "#04212a", "#e06a90", "41,217,230"] },
  ];
  await withKit({ designW: 560, accent: "cyan" }, async ({ page, host }) => {
    for (const row of rows) {
      await page.evaluate(({ accent, theme }) => { window.kit.applyTheme(theme, false); window.kit.applyAccent(accent, false); }, row);
      assert.deepEqual(Object.values(await accentTokens(page)), row.expect, `${row.accent} in ${row.theme}`);
    }
    await page.evaluate(() => { window.kit.applyAccent("green", false); window.kit.applyTheme("white", false); });
    assert.equal((await accentTokens(page))["--accent"], "#19a351", "a theme change applies the accent again");
    assert.deepEqual(await host.calls("setUiSetting"), [], "nothing is stored without persist");
  });

  await withKit({ designW: 560 }, async ({ page }) => {
    await page.evaluate(() => { window.kit.applyTheme("white", false); window.kit.applyTheme("dark", false); });
    assert.equal((await accentTokens(page))["--accent"], "", "accents disabled: the theme sets no accent");
    assert.equal(await page.evaluate(() => document.querySelectorAll(".swatch").length), 0);
  });
});

test("with a trigger the overlay opens and closes, and its cells apply and store settings", () =>
  withKit({ designW: 560, trigger: ".title", product: "Test product", subtitle: "small print" }, async ({ page, host }) => {
    const open = () => page.evaluate(() => document.getElementById("cfgBackdrop").classList.contains("open"));
    await page.click(".title");
    assert.equal(await open(), true);
    assert.deepEqual(await page.evaluate(() => [document.querySelector(".cfg-title").textContent, document.querySelector(".cfg-foot").textContent]),
                     ["TEST PRODUCT", "SMALL PRINT"]);
    await page.keyboard.press("Escape");
    assert.equal(await open(), false);
    await page.click(".title");
    await page.click("#cfgClose");
    assert.equal(await open(), false);
    await page.click(".title");
    await page.click("#cfgBackdrop", { position: { x: 5, y: 5 } });
    assert.equal(await open(), false, "a click on the dimmed backdrop closes");

    await page.click(".title");
    await page.click("#themeSeg .cell[data-value=white]");
    await page.click("#contrastSeg .cell[data-value=high]");
    await page.click("#sizeSeg .size-cell[data-key=L]");
    assert.equal(await open(), true, "a click inside the panel keeps it open");
    assert.deepEqual(await page.evaluate(() => [...document.body.classList].filter((c) => c !== "lowdpi").sort()), ["hc", "white"]);
    const stored = await host.waitForCall("setUiSetting", { count: 3 });
    assert.deepEqual(stored.map((c) => c.params), [["theme", "white"], ["contrast", "high"], ["uiScale", 1.6]]);
    assert.ok(stored.every((c) => !c.answered), "the host registers no setUiSetting: nothing answers");
    const sizes = await host.calls("setEditorSize");
    assert.deepEqual(sizes[sizes.length - 1].params, [896, 1024]);
  }));
