// The document's boot: start-up calls, the version, the boot gate, the error box and the watchdog.
import { test } from "node:test";
import assert from "node:assert/strict";
import { openPage, withPage, waitInPage, ROOT } from "./harness.mjs";

const WATCHDOG_LINE = "BOOT: main.js hat sich nicht gemeldet.";

const bootFlags = (page) => page.evaluate(() => [window.__vantoBootOk === true, window.__vantoUiAlive === true]);
const errorLines = (page) => page.evaluate(() => [...document.querySelectorAll("#booterr > div")].map((d) => d.textContent));
const errorBoxes = (page) => page.locator("#booterr").count();
// On real time a loaded machine may take more than the watchdog's 3 s to start main.js, and then the
// watchdog rightly adds its line; tests that don't run the page's clock look at every other line.
const otherLines = async (page) => (await errorLines(page)).filter((line) => line !== WATCHDOG_LINE);
const booting = (page) => page.evaluate(() => document.documentElement.classList.contains("boot"));

/** Throws from a task of the page, as a page script would: the error reaches the window's handler
    before the call returns. (The document's policy runs no inline script but the boot script.) */
const throwInPage = (page, message) => page.evaluate((m) => {
  queueMicrotask(() => { throw new Error(m); });
}, message);

/** A host that never answers the state: the start-up has reported itself (no watchdog line) but
    waits in its first refresh for good. */
const stuckBeforeRefresh = { getState: { never: true } };

test("start-up asks for the version, the state, a catalogue refresh and the state again; the kit sizes the window", () =>
  withPage({}, async ({ page, host, problems }) => {
    await host.waitForCall("getState", { count: 2 });
    await host.waitForCall("setEditorSize");
    await waitInPage(page, () => document.getElementById("ver").textContent);

    const names = await host.names();
    const startUp = names.filter((n) => ["getPluginVersion", "getState", "refreshCatalog"].includes(n));
    assert.deepEqual(startUp, ["getPluginVersion", "getState", "refreshCatalog", "getState"]);
    assert.equal(names.filter((n) => n === "getUiSettings").length, 1);
    assert.ok(names.indexOf("setEditorSize") > names.indexOf("getUiSettings"), names.join(", "));
    assert.deepEqual((await host.calls("setEditorSize")).map((c) => c.params), [[560, 640]]);
    assert.deepEqual((await host.calls()).filter((c) => c.name !== "setEditorSize").map((c) => c.params),
                     names.filter((n) => n !== "setEditorSize").map(() => []), "start-up calls take no arguments");

    assert.equal(await page.textContent("#ver"), "v1.0.0");
    assert.equal(await page.textContent("#shimmer"), "0F5A2D8B1C7E4A93".repeat(90));
    assert.deepEqual(await bootFlags(page), [true, true]);
    assert.equal(await booting(page), false);
    assert.deepEqual(await otherLines(page), []);
    assert.deepEqual(problems, []);
  }));

test("the version shows as v and the answer; no answer or a failed call leaves it empty and the start-up goes on", async () => {
  const rows = [
    { answer: { result: "1.0.0" }, shown: "v1.0.0" },
    { answer: { result: "2.10.3-beta" }, shown: "v2.10.3-beta" },
    { answer: { result: null }, shown: "" },
    { answer: { fail: true }, shown: "" },
  ];
  for (const row of rows) {
    await withPage({ answers: { getPluginVersion: row.answer } }, async ({ page, host }) => {
      await host.waitForCall("getState", { count: 2 });
      await waitInPage(page, () => window.__vantoUiAlive === true);
      assert.equal(await page.textContent("#ver"), row.shown, JSON.stringify(row.answer));
      assert.deepEqual(await otherLines(page), [], JSON.stringify(row.answer));
    });
  }
});

test("without bundle.js the load error shows at once and the watchdog's line follows at 3000 ms", () =>
  withPage({ clock: true, files: { "bundle.js": null } }, async ({ page, clockTo }) => {
    await page.waitForSelector("#booterr");
    assert.deepEqual(await errorLines(page), [`LADEFEHLER: ${ROOT}bundle.js`]);
    assert.equal(await booting(page), false, "a message lifts the boot gate");

    await clockTo(2999);
    assert.deepEqual(await errorLines(page), [`LADEFEHLER: ${ROOT}bundle.js`]);
    await clockTo(3000);
    assert.deepEqual(await errorLines(page), [`LADEFEHLER: ${ROOT}bundle.js`, WATCHDOG_LINE]);

    await page.click("#booterr button");
    assert.equal(await errorBoxes(page), 0);
    assert.equal(await page.locator(".plugin").isVisible(), true);
    assert.equal(await page.textContent("#ver"), "");
  }));

test("with no answer from the host the page is revealed at 600 ms and the watchdog reports at 3000 ms", () =>
  withPage({ clock: true, answers: { getPluginVersion: { never: true }, getUiSettings: { never: true } } },
    async ({ page, host, clockTo }) => {
      await page.waitForSelector(".plugin", { state: "attached" });
      await clockTo(599);
      assert.equal(await booting(page), true);
      assert.equal(await page.evaluate(() => getComputedStyle(document.querySelector(".stage")).opacity), "0");

      await clockTo(600);
      assert.equal(await booting(page), false);
      await waitInPage(page, () => getComputedStyle(document.querySelector(".stage")).opacity === "1");
      assert.equal(await errorBoxes(page), 0);
      await host.waitForCall("getUiSettings");
      assert.deepEqual(await host.names(), ["getPluginVersion", "getUiSettings"]);

      await clockTo(3000);
      assert.deepEqual(await errorLines(page), [WATCHDOG_LINE]);
      assert.deepEqual(await bootFlags(page), [false, false]);
    }));

test("a page that reports itself after the watchdog fired takes the watchdog's line away, and the box when that was all it held", async () => {
  const rows = [
    { case: "the watchdog's line alone", errors: [], close: false, left: [] },
    { case: "after an error", errors: ["early"], close: false, left: [/^FEHLER: .*Error: early\n/] },
    { case: "the box closed before", errors: [], close: true, left: [] },
  ];
  for (const row of rows) {
    // A loaded machine: the host answers the start-up's first call 5 s late.
    await withPage({ clock: true, answers: { getPluginVersion: { result: "1.0.0", delay: 5000 } } }, async ({ page, host, clockTo }) => {
      await host.waitForCall("getPluginVersion");
      for (const message of row.errors) await throwInPage(page, message);
      await clockTo(3000);
      const fired = await errorLines(page);
      assert.equal(fired.length, row.errors.length + 1, row.case);
      assert.equal(fired.at(-1), WATCHDOG_LINE, row.case);
      if (row.close) await page.click("#booterr button");

      await clockTo(5000);
      await waitInPage(page, () => window.__vantoUiAlive === true);
      const left = await errorLines(page);
      assert.equal(left.length, row.left.length, `${row.case}: ${JSON.stringify(left)}`);
      row.left.forEach((pattern, i) => assert.match(left[i], pattern, row.case));
      assert.equal(await errorBoxes(page), row.left.length ? 1 : 0, row.case);
      if (row.left.length) return;

      // Nothing covers the working page: it takes the pointer.
      await page.click("#refreshBtn");
      await host.waitForCall("refreshCatalog", { count: 2 });
    });
  }
});

test("errors before the first refresh collect in one box; CLOSE removes it and the next error opens a new one", () =>
  withPage({ answers: stuckBeforeRefresh }, async ({ page, host }) => {
    await host.waitForCall("getState");
    await throwInPage(page, "first");
    await throwInPage(page, "second");
    const lines = await otherLines(page);
    assert.equal(await errorBoxes(page), 1);
    assert.equal(lines.length, 2, JSON.stringify(lines));
    assert.match(lines[0], /^FEHLER: .*Error: first\n  .*:\d+:\d+$/);
    assert.match(lines[1], /^FEHLER: .*Error: second\n/);
    const box = await page.evaluate(() => {
      const s = getComputedStyle(document.getElementById("booterr"));
      return [s.position, s.zIndex, s.backgroundColor, s.whiteSpace, document.getElementById("booterr").parentElement.tagName];
    });
    assert.deepEqual(box, ["fixed", "99999", "rgb(10, 11, 12)", "pre-wrap", "BODY"]);

    await page.click("#booterr button");
    assert.equal(await errorBoxes(page), 0);
    await throwInPage(page, "third");
    assert.equal(await errorBoxes(page), 1);
    const after = await errorLines(page);
    assert.equal(after.length, 1);
    assert.match(after[0], /^FEHLER: .*Error: third\n/);
  }));

test("a ResizeObserver loop error never opens the box", () =>
  withPage({ answers: stuckBeforeRefresh }, async ({ page, host }) => {
    await host.waitForCall("getState");
    await throwInPage(page, "ResizeObserver loop completed with undelivered notifications.");
    await page.evaluate(() => new Promise((r) => setTimeout(r, 0)));
    assert.deepEqual(await otherLines(page), []);
  }));

test("unhandled rejections before the first refresh show their message, or the reason itself", () =>
  withPage({ answers: stuckBeforeRefresh }, async ({ page, host }) => {
    await host.waitForCall("getState");
    await page.evaluate(() => { Promise.reject(new Error("no way")); Promise.reject("plain reason"); });
    await waitInPage(page, () => [...document.querySelectorAll("#booterr > div")].filter((d) => d.textContent.startsWith("PROMISE")).length === 2);
    assert.deepEqual(await otherLines(page), ["PROMISE: no way", "PROMISE: plain reason"]);
  }));

test("after the first refresh errors and rejections stay silent", () =>
  withPage({ answers: { refreshCatalog: { never: true } } }, async ({ page }) => {
    await waitInPage(page, () => window.__vantoUiAlive === true);
    await throwInPage(page, "late");
    await page.evaluate(() => { Promise.reject(new Error("late too")); });
    await page.evaluate(() => new Promise((r) => setTimeout(r, 50)));
    assert.deepEqual(await otherLines(page), []);
  }));

test("only the two boot flags reach window", async () => {
  const globalsOf = async (options) => {
    let names;
    await withPage(options, async ({ page }) => {
      await waitInPage(page, () => document.readyState === "complete");
      if (!options.files) await waitInPage(page, () => window.__vantoUiAlive === true);
      names = await page.evaluate(() => Object.getOwnPropertyNames(window));
    });
    return names;
  };
  const blank = await globalsOf({ files: { "index.html": "<!doctype html><title>blank</title>" } });
  const withPageScripts = await globalsOf({});
  assert.deepEqual(withPageScripts.filter((n) => !blank.includes(n)).sort(), ["__vantoBootOk", "__vantoUiAlive"]);
});

test("Refresh disables itself while the catalogue is fetched, then refreshes the state", () =>
  withPage({}, async ({ page, host }) => {
    await host.waitForCall("getState", { count: 2 });
    await host.set("refreshCatalog", { never: true });
    await page.click("#refreshBtn");
    const [, pending] = await host.waitForCall("refreshCatalog", { count: 2 });
    assert.equal(await page.textContent("#refreshBtn"), "…");
    assert.equal(await page.isDisabled("#refreshBtn"), true);
    assert.equal((await host.calls("getState")).length, 2);

    await host.complete(pending, { ok: true, fromCache: false, message: "" });
    await host.waitForCall("getState", { count: 3 });
    assert.equal(await page.textContent("#refreshBtn"), "Refresh");
    assert.equal(await page.isDisabled("#refreshBtn"), false);
  }));

test("window focus refreshes the state", () =>
  withPage({}, async ({ page, host }) => {
    await host.waitForCall("getState", { count: 2 });
    await page.evaluate(() => window.dispatchEvent(new Event("focus")));
    await host.waitForCall("getState", { count: 3 });
  }));
