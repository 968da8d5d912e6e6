// The two style layers: tokens as the cascade resolves them, the frame, and reduced motion.
import { test } from "node:test";
import assert from "node:assert/strict";
import { openPage, withPage, waitInPage, tokenOf } from "./harness.mjs";

const settled = (page) => waitInPage(page, () => window.__vantoUiAlive === true
  && !document.documentElement.classList.contains("boot") && document.body.classList.contains("white"));

const bodyClasses = (page) => page.evaluate(() => [...document.body.classList].sort().join(" "));

const tokens = (page, names) => page.evaluate((list) => {
  const style = getComputedStyle(document.body);
  return Object.fromEntries(list.map((n) => [n, style.getPropertyValue(n).trim().toLowerCase()]));
}, names);

test("theme classes resolve the tokens in cascade order", () =>
  withPage({ deviceScaleFactor: 2 }, async ({ page }) => {
    await settled(page);
    const rows = [
      { classes: "", expect: { "--page": "#000", "--bg": "#0a0b0c", "--ink3": "#4e545a", "--line": "#1c2026", "--accent": "#35e07a", "--accent-neg": "#e06a90" } },
      { classes: "white", expect: { "--page": "#e3e5e8", "--bg": "#f4f5f7", "--ink2": "#5f666e", "--line": "#dfe2e6", "--accent": "#19a351", "--accent-line": "#b8e0c8", "--accent-bg": "#e9f7ee", "--accent-ink": "#f4faf7", "--accent-neg": "#df658d", "--warn": "#d76a5a" } },
      { classes: "white hc", expect: { "--bg": "#f4f5f7", "--ink2": "#3f454c", "--ink3": "#61686f", "--line": "#c4c8cf", "--line2": "#a6acb6", "--line-hover": "#868d98" } },
      { classes: "white hc lowdpi", expect: { "--line": "#c9ced5", "--ink3": "#6b7280", "--line2": "#a9b0ba", "--ink2": "#3f454c", "--bg": "#f4f5f7" } },
      { classes: "hc", expect: { "--bg": "#0d0f11", "--ink2": "#c8ced3", "--ink3": "#9aa0a8", "--line": "#313842", "--accent": "#35e07a" } },
      { classes: "hc lowdpi", expect: { "--ink3": "#aeb4ba", "--line": "#3a4250", "--line2": "#4c5662", "--ink2": "#c8ced3", "--bg": "#0d0f11" } },
      { classes: "lowdpi", expect: { "--ink3": "#aeb4ba", "--bg": "#0a0b0c" } },
    ];
    for (const row of rows) {
      await page.evaluate((c) => { document.body.className = c; }, row.classes);
      assert.deepEqual(await tokens(page, Object.keys(row.expect)), row.expect, `body.${row.classes || "(dark)"}`);
    }
  }));

test("the host's settings give this program's effective set; low DPI adds its tones and weight", async () => {
  const effective = {
    "--page": "#e3e5e8", "--bg": "#f4f5f7", "--pnl": "#eef0f2", "--well": "#e7e9ed", "--box": "#eef0f3",
    "--box-on": "#e3e6eb", "--shim": "#eceef1", "--scan": "rgba(20, 30, 45, .025)",
    "--overlay-dim": "rgba(235, 237, 240, .72)", "--line": "#c4c8cf", "--line2": "#a6acb6",
    "--line-hover": "#868d98", "--ink": "#26292e", "--ink2": "#3f454c", "--ink3": "#61686f",
    "--accent": "#19a351", "--accent-line": "#b8e0c8", "--accent-bg": "#e9f7ee", "--warn": "#d76a5a",
  };
  await withPage({ deviceScaleFactor: 2 }, async ({ page }) => {
    await settled(page);
    assert.equal(await bodyClasses(page), "hc white");
    assert.deepEqual(await tokens(page, Object.keys(effective)), effective);
    assert.equal(await page.evaluate(() => getComputedStyle(document.querySelector("#ver")).fontWeight), "400");
  });
  await withPage({ deviceScaleFactor: 1 }, async ({ page }) => {
    await settled(page);
    assert.equal(await bodyClasses(page), "hc lowdpi white");
    assert.deepEqual(await tokens(page, ["--ink3", "--line", "--line2", "--ink2"]),
                     { "--ink3": "#6b7280", "--line": "#c9ced5", "--line2": "#a9b0ba", "--ink2": "#3f454c" });
    assert.equal(await page.evaluate(() => getComputedStyle(document.querySelector("#ver")).fontWeight), "500");
  });
});

test("the frame is 560 x 640 with its border, centred and at the top of a larger window", () =>
  withPage({ viewport: { width: 800, height: 900 } }, async ({ page }) => {
    await settled(page);
    const look = await page.evaluate(() => {
      const frame = document.querySelector(".plugin");
      const r = frame.getBoundingClientRect();
      const s = getComputedStyle(frame);
      return {
        box: [r.left, r.top, r.width, r.height],
        border: [s.borderTopWidth, s.borderTopColor],
        frame: s.backgroundColor,
        ground: getComputedStyle(document.body).backgroundColor,
        zoom: document.documentElement.style.getPropertyValue("--uiscale"),
      };
    });
    assert.deepEqual(look, {
      box: [120, 0, 560, 640],
      border: ["1px", "rgb(169, 176, 186)"],
      frame: "rgb(244, 245, 247)",
      ground: "rgb(227, 229, 232)",
      zoom: "1",
    });
    await page.setViewportSize({ width: 700, height: 1000 });
    await waitInPage(page, () => document.querySelector(".plugin").getBoundingClientRect().left === 70);
    assert.equal(await page.evaluate(() => document.querySelector(".plugin").getBoundingClientRect().top), 0);
  }));

test("the logo is recoloured near-black on paper and white in the dark theme", () =>
  withPage({}, async ({ page }) => {
    await settled(page);
    const filter = () => page.evaluate(() => getComputedStyle(document.querySelector(".brand")).filter);
    assert.equal(await filter(), "brightness(0) invert(0.15)");
    await page.evaluate(() => document.body.classList.remove("white"));
    assert.equal(await filter(), "brightness(0) invert(1)");
  }));

test("under reduced motion nothing transitions or animates; otherwise the stage fades in", async () => {
  const motion = (page) => page.evaluate(() => {
    const moving = [];
    for (const node of document.querySelectorAll("*")) {
      for (const pseudo of [null, "::before", "::after"]) {
        const s = getComputedStyle(node, pseudo);
        const durations = `${s.transitionDuration},${s.animationDuration}`.split(",").map((d) => parseFloat(d));
        if (durations.some((d) => d > 0) || s.animationName !== "none") moving.push(`${node.tagName}.${node.className}${pseudo || ""}`);
      }
    }
    return { moving, stage: getComputedStyle(document.querySelector(".stage")).transitionDuration };
  });
  await withPage({ reducedMotion: "reduce" }, async ({ page }) => {
    await settled(page);
    await page.evaluate(() => document.getElementById("cfgBackdrop").classList.add("open"));
    const found = await motion(page);
    assert.deepEqual(found.moving, []);
    assert.equal(await page.evaluate(() => getComputedStyle(document.querySelector(".stage")).opacity), "1");
  });
  await withPage({}, async ({ page }) => {
    await settled(page);
    assert.equal((await motion(page)).stage, "0.09s");
  });
});

test("while booting the stage is transparent and does not transition; then it fades in over 90 ms", () =>
  withPage({ clock: true, answers: { getUiSettings: { never: true }, getPluginVersion: { never: true } } },
    async ({ page, clockTo }) => {
      await page.waitForSelector(".stage", { state: "attached" });
      const stage = () => page.evaluate(() => {
        const s = getComputedStyle(document.querySelector(".stage"));
        return [document.documentElement.classList.contains("boot"), s.transitionDuration, s.transitionTimingFunction];
      });
      assert.deepEqual(await stage(), [true, "0s", "ease"]);
      assert.equal(await page.evaluate(() => getComputedStyle(document.querySelector(".stage")).opacity), "0");
      assert.equal(await tokenOf(page, "--bg"), "#0a0b0c", "dark tokens until the host's settings arrive");
      await clockTo(600);
      assert.deepEqual(await stage(), [false, "0.09s", "linear"]);
    }));
