// The look of the update button, the update panel, the banner and the help dialog, as the browser
// computes it in the program's theme (white, high contrast).
import { test } from "node:test";
import assert from "node:assert/strict";
import { waitInPage } from "./harness.mjs";
import { openJobsPage, uiState } from "./jobs-fixtures.mjs";

const WARN = "rgb(215, 106, 90)";
const ACCENT_LINE = "rgb(184, 224, 200)";
const SCENE_SKY = "rgb(231, 234, 238)";

async function openEverything(options = {}) {
  const session = await openJobsPage({
    getState: { result: uiState({
      appUpdate: { state: "required", version: "1.1.0", ready: false },
      notice: { id: "n1", image: "/banners/n1.svg?v=1", url: "https://www.vanto.test/" },
    }) },
    startAppUpdate: { never: true },
  }, options);
  await waitInPage(session.page, () => document.body.classList.contains("white"));
  return session;
}

const styleOf = (page, selector, props) => page.evaluate(([s, p]) => {
  const node = document.querySelector(s);
  const style = getComputedStyle(node);
  return Object.fromEntries(p.map((name) => [name, style.getPropertyValue(name)]));
}, [selector, props]);

const boxOf = (page, selector) => page.evaluate((s) => {
  const r = document.querySelector(s).getBoundingClientRect();
  return { x: r.x, y: r.y, w: r.width, h: r.height };
}, selector);

test("hidden parts take no room, shown ones cover the display or the frame above everything else", async () => {
  const { page, close } = await openEverything();
  try {
    assert.equal((await styleOf(page, "#upd", ["display"])).display, "none", "the hidden attribute outranks the panel's flex");
    assert.equal((await styleOf(page, "#helpBackdrop", ["display"])).display, "none");

    await page.click("#appUpd");
    await page.click("#helpBtn");
    const display = await page.evaluate(() => {
      const d = document.getElementById("display");
      const r = d.getBoundingClientRect();
      return { x: r.x + d.clientLeft, y: r.y + d.clientTop, w: d.clientWidth, h: d.clientHeight };
    });
    assert.deepEqual(await boxOf(page, "#upd"), display);
    assert.deepEqual(await boxOf(page, "#banner"), display);
    assert.deepEqual(await boxOf(page, "#bannerImg"), display);
    assert.deepEqual(await boxOf(page, "#helpBackdrop"), await page.evaluate(() => {
      const f = document.querySelector(".plugin");
      const r = f.getBoundingClientRect();
      return { x: r.x + f.clientLeft, y: r.y + f.clientTop, w: f.clientWidth, h: f.clientHeight };
    }));

    assert.deepEqual(await styleOf(page, "#upd", ["display", "z-index", "background-color", "justify-content", "align-items"]),
                     { display: "flex", "z-index": "6", "background-color": SCENE_SKY, "justify-content": "center", "align-items": "center" });
    assert.equal((await styleOf(page, "#banner", ["z-index"]))["z-index"], "5");
    assert.deepEqual(await styleOf(page, "#helpBackdrop", ["display", "z-index"]), { display: "flex", "z-index": "30" });
    assert.equal((await styleOf(page, "#banner", ["cursor"])).cursor, "pointer");
    assert.deepEqual(await styleOf(page, "#bannerImg", ["user-select", "-webkit-user-drag"]),
                     { "user-select": "none", "-webkit-user-drag": "none" });
  } finally {
    await close();
  }
});

test("the elements' measures and colours", async () => {
  const { page, close } = await openEverything();
  try {
    await page.click("#appUpd");
    await page.click("#helpBtn");
    const rows = [
      ["#appUpd", { "font-size": "9px", "letter-spacing": "1.5px", "text-transform": "uppercase", "margin-right": "10px",
                    "border-top-color": WARN, color: WARN, "background-color": "rgba(0, 0, 0, 0)" }],
      [".upd-box", { "max-width": "400px", "flex-direction": "column", "row-gap": "7px", "padding-top": "10px",
                     "padding-left": "12px", "border-top-width": "1px" }],
      [".upd-title", { "font-size": "9.5px", "letter-spacing": "2px", "text-transform": "uppercase" }],
      ["#updSub", { "font-size": "7.5px", "letter-spacing": "1.5px", "min-height": "24px", "text-transform": "uppercase" }],
      ["#updBar", { height: "3px", "border-top-left-radius": "2px", overflow: "hidden" }],
      [".upd-row", { display: "flex", "column-gap": "6px", "justify-content": "flex-end", "min-height": "22px" }],
      ["#bannerX", { width: "22px", height: "22px", top: "4px", right: "4px", "background-color": "rgba(0, 0, 0, 0.6)",
                     "border-top-width": "0px", "border-top-left-radius": "2px" }],
      ["#bannerX svg", { width: "9px", height: "9px", "shape-rendering": "crispedges" }],
      [".lc-panel", { width: "380px", "flex-direction": "column" }],
      [".lc-head", { "column-gap": "13px", "padding-top": "13px", "padding-left": "16px", "border-bottom-width": "1px" }],
      [".lc-title", { "font-size": "17px", "font-weight": "650", "letter-spacing": "1.5px" }],
      ["#helpClose", { width: "18px", height: "14px", "font-size": "11px" }],
      [".lc-lead", { "font-size": "11px", "letter-spacing": "0.3px", "margin-bottom": "14px" }],
      ["#helpDownloads", { "font-size": "11px", "letter-spacing": "2px", "text-transform": "uppercase", color: "rgb(25, 163, 81)",
                           "border-top-color": ACCENT_LINE, "background-color": "rgb(233, 247, 238)" }],
      ["#helpMail", { "font-size": "12px", "user-select": "text", cursor: "text", "padding-top": "9px", "padding-left": "11px" }],
      ["#helpFoot", { "text-align": "center", "padding-top": "10px", "border-top-width": "1px" }],
    ];
    for (const [selector, expected] of rows) {
      assert.deepEqual(await styleOf(page, selector, Object.keys(expected)), expected, selector);
    }

    await page.focus("#helpMail");
    assert.deepEqual(await styleOf(page, "#helpMail", ["border-top-color", "outline-style"]),
                     { "border-top-color": ACCENT_LINE, "outline-style": "none" });
  } finally {
    await close();
  }
});

test("the bar fills to its progress and the warning line takes the warning colour", async () => {
  const { page, close } = await openEverything();
  try {
    await page.click("#appUpd");
    const fill = await page.evaluate(() => {
      const bar = document.getElementById("updBar");
      bar.style.setProperty("--prog", "0.25");
      document.getElementById("updSub").classList.add("warn");
      return [bar.querySelector("i").getBoundingClientRect().width, bar.getBoundingClientRect().width];
    });
    assert.ok(Math.abs(fill[0] - fill[1] * 0.25) < 0.5, `fill ${fill[0]} of ${fill[1]}`);
    assert.equal((await styleOf(page, "#updSub", ["color"])).color, WARN);
  } finally {
    await close();
  }
});

test("under reduced motion the panel, the banner and the dialog show without fading", async () => {
  const { page, close } = await openEverything({ reducedMotion: "reduce" });
  try {
    await page.click("#appUpd");
    await page.click("#helpBtn");
    for (const selector of ["#upd", "#banner", ".lc-panel"]) {
      assert.deepEqual(await styleOf(page, selector, ["animation-name", "opacity"]), { "animation-name": "none", opacity: "1" }, selector);
    }
  } finally {
    await close();
  }
});
