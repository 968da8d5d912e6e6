// The page from the keyboard: the help dialog holds focus, every Tab stop shows its ring, a rebuilt
// list keeps focus where it was, rows open and close their cards, and the notice's link opens.
import { test } from "node:test";
import assert from "node:assert/strict";
import { tokenOf, waitInPage } from "./harness.mjs";
import { flush, installState, openJobsPage, product, uiState } from "./jobs-fixtures.mjs";

/** What has focus: its id, else its product and label. */
const focused = (page) => page.evaluate(() => {
  const a = document.activeElement;
  if (!a || a === document.body) return "body";
  if (a.id) return "#" + a.id;
  const row = a.closest(".prow") || a.closest(".pcard-wrap")?.previousElementSibling;
  const label = a.classList.contains("pmain") ? "row" : a.textContent;
  return (row ? row.dataset.id + ":" : "") + label;
});

test("the help dialog takes focus, keeps it on Tab and Shift+Tab, and gives it back when it closes", async () => {
  const { page, close } = await openJobsPage();
  try {
    await page.focus("#helpBtn");
    await page.keyboard.press("Enter");
    await page.waitForSelector("#helpBackdrop.open");
    assert.equal(await focused(page), "#helpClose");

    const forward = [];
    for (let i = 0; i < 5; i++) {
      await page.keyboard.press("Tab");
      forward.push(await focused(page));
    }
    assert.deepEqual(forward, ["#helpDownloads", "#helpMail", "#helpWrite", "#helpClose", "#helpDownloads"]);
    await page.keyboard.press("Shift+Tab");
    await page.keyboard.press("Shift+Tab");
    assert.equal(await focused(page), "#helpWrite");

    // Focus sent under the dialog comes back into it.
    await page.evaluate(() => document.getElementById("refreshBtn").focus());
    assert.equal(await focused(page), "#helpClose");

    await page.keyboard.press("Escape");
    await waitInPage(page, () => !document.getElementById("helpBackdrop").classList.contains("open"));
    assert.equal(await focused(page), "#helpBtn");

    await page.keyboard.press("Enter");
    await page.waitForSelector("#helpBackdrop.open");
    await page.keyboard.press("Enter"); // on the close button
    await waitInPage(page, () => !document.getElementById("helpBackdrop").classList.contains("open"));
    assert.equal(await focused(page), "#helpBtn");
  } finally {
    await close();
  }
});

/** The focus ring of the focused element: its outline (for a row's own button, the row's), or for
    the help's address field its border. */
const ring = (page) => page.evaluate(() => {
  const a = document.activeElement;
  const style = getComputedStyle(a.classList.contains("pmain") ? a.closest(".prow") : a);
  return { style: style.outlineStyle, width: parseFloat(style.outlineWidth), colour: style.outlineColor,
           border: style.borderTopColor, field: a.id === "helpMail" };
});

const colourOf = (page, token) => page.evaluate((value) => {
  const probe = document.createElement("div");
  probe.style.color = value;
  document.body.append(probe);
  const colour = getComputedStyle(probe).color;
  probe.remove();
  return colour;
}, token);

test("every Tab stop shows a focus ring in the accent colour", async () => {
  const state = uiState({
    products: [product("alpha", { installed: true, installedVersion: "1.0.0", landingUrl: "https://www.vanto.test/a" }), product("beta")],
    appUpdate: { state: "available", version: "1.2.0", ready: false },
  });
  const { page, close } = await openJobsPage({ getState: { result: state } });
  try {
    const accent = await colourOf(page, await tokenOf(page, "--accent"));
    const accentLine = await colourOf(page, await tokenOf(page, "--accent-line"));
    await page.click('.prow[data-id="alpha"]');
    await page.clock.runFor(400);
    await page.waitForSelector(".pcard-wrap.open");
    await page.click(".title"); // the start of the Tab order: nothing before it takes focus

    const stops = [];
    for (let i = 0; i < 20; i++) {
      await page.keyboard.press("Tab");
      const at = await focused(page);
      if (at === "body" || stops.includes(at)) break;
      stops.push(at);
      const r = await ring(page);
      if (r.field) assert.equal(r.border, accentLine, at);
      else assert.deepEqual([r.style, r.width >= 1, r.colour], ["solid", true, accent], at);
    }
    assert.deepEqual(stops, ["#appUpd", "alpha:row", "alpha:Uninstall", "alpha:Learn more ↗", "beta:row", "beta:Download",
                             "#helpBtn", "#refreshBtn"]);

    await page.focus("#helpBtn");
    await page.keyboard.press("Enter");
    await page.waitForSelector("#helpBackdrop.open");
    for (let i = 0; i < 4; i++) {
      const r = await ring(page);
      const at = await focused(page);
      if (r.field) assert.equal(r.border, accentLine, at);
      else assert.deepEqual([r.style, r.width >= 1, r.colour], ["solid", true, accent], at);
      await page.keyboard.press("Tab");
    }
  } finally {
    await close();
  }
});

test("Enter on a row's Download keeps focus on the same control of the same product after the list is rebuilt", async () => {
  const { page, host, close } = await openJobsPage({
    startInstall: { result: { ok: true } },
    getInstallState: { result: installState("beta", "failed", { error: "Disk full", message: "Disk full" }) },
  });
  try {
    await page.focus('.prow[data-id="beta"] .pstate .pbtn');
    await page.keyboard.press("Enter");
    await host.waitForAnswer("startInstall");
    await flush(page);
    assert.equal(await focused(page), "beta:Cancel");

    // The job fails: the list is rebuilt with the product selected, focus stays on its row button.
    await page.clock.runFor(250);
    await host.waitForAnswer("getInstallState");
    await host.waitForAnswer("getState", { count: 3 });
    await flush(page);
    assert.equal(await focused(page), "beta:Download");
  } finally {
    await close();
  }
});

test("a row opens and closes its card with Enter or Space, and keeps focus", async () => {
  const { page, close } = await openJobsPage({}, { reducedMotion: "reduce" });
  try {
    const card = () => page.evaluate(() => {
      const wrap = document.querySelector(".pcard-wrap");
      return wrap ? wrap.previousElementSibling.dataset.id : null;
    });
    const expanded = (id) => page.getAttribute(`.prow[data-id="${id}"] .pmain`, "aria-expanded");
    await page.focus('.prow[data-id="alpha"] .pmain');
    assert.equal(await page.$eval('.prow[data-id="alpha"] .pmain', (b) => b.tagName), "BUTTON");

    await page.keyboard.press("Enter");
    await flush(page);
    assert.equal(await card(page), "alpha");
    assert.equal(await expanded("alpha"), "true");
    assert.equal(await focused(page), "alpha:row");

    await page.keyboard.press(" ");
    await page.clock.runFor(300); // the card's closing, then the rebuild
    await waitInPage(page, () => !document.querySelector(".pcard-wrap"));
    assert.equal(await expanded("alpha"), "false");
    assert.equal(await focused(page), "alpha:row");

    await page.keyboard.press("Tab");
    await page.keyboard.press("Tab");
    assert.equal(await focused(page), "beta:row");
    await page.keyboard.press(" ");
    await flush(page);
    assert.equal(await card(page), "beta");
    assert.equal(await focused(page), "beta:row");
  } finally {
    await close();
  }
});
