// The manager's own update: the header's button and the panel over the display.
import { test } from "node:test";
import assert from "node:assert/strict";
import { waitInPage } from "./harness.mjs";
import { MANAGER, flush, installState, openJobsPage, rowOf, uiState, updateView } from "./jobs-fixtures.mjs";

const READY_TEXT = "Ready to install. The installer goes to your Downloads folder and Explorer shows it. "
  + "Double-click it; the app closes now and comes back when the update is done.";
const APPLYING_TEXT = "Closing · double-click the installer shown in Explorer";

function offer(state, extra = {}) {
  return uiState({ appUpdate: { state, version: "1.1.0", released: "2026-10-01", size: 1000, busy: false, ready: false,
                                changelog: [], ...extra } });
}

const waitForView = (page, probe, arg) => waitInPage(page, probe, arg);
const waitForStatus = (page, text) => waitForView(page, (t) => document.getElementById("updSub").textContent === t, text);
const waitForButton = (page, text) => waitForView(page, (t) => document.getElementById("appUpd").textContent === t, text);

test("the update button shows the offer", async (t) => {
  const cases = [
    { state: "upToDate", button: null, must: false },
    { state: "unknown", button: null, must: false },
    { state: "available", button: "New update available", must: false },
    { state: "required", button: "Update required", must: true },
  ];
  for (const c of cases) {
    await t.test(c.state, async () => {
      const { page, close } = await openJobsPage({ getState: { result: offer(c.state) } });
      try {
        const view = await updateView(page);
        assert.equal(view.button, c.button);
        assert.equal(view.must, c.must);
        assert.equal(view.busy, false);
        assert.equal(view.disabled, false);
        assert.equal(view.panel, false);
      } finally {
        await close();
      }
    });
  }
});

test("the update runs through starting and running with its short text on the button, and fails without touching the selection", async () => {
  const error = "Download damaged (checksum mismatch) - trying again";
  const steps = [
    installState(MANAGER, "downloading", { fraction: 0.5, received: 5242880, total: 10485760 }),
    installState(MANAGER, "downloading", { fraction: -1, total: -1, attempt: 2 }),
    installState(MANAGER, "verifying"),
    installState(MANAGER, "failed", { message: error, error, attempt: 3 }),
  ];
  const { page, host, close } = await openJobsPage({
    getState: { result: offer("required") },
    startAppUpdate: { result: { ok: true, version: "1.1.0" } },
    getInstallState: { sequence: steps.map((s) => ({ result: s })) },
  });
  try {
    await page.click('.prow[data-id="alpha"]');
    await waitInPage(page, () => document.querySelector(".prow.on + .pcard-wrap"));
    await page.click("#appUpd");
    await host.waitForAnswer("startAppUpdate");
    await flush(page);
    let view = await updateView(page);
    assert.deepEqual([view.panel, view.title, view.status, view.warn, view.bar, view.skip, view.go],
                     [true, "Update to 1.1.0", "Starting the download", false, "0", "Cancel", null]);

    const expected = [
      ["50 %", "Downloading · 50% · 5.0/10.0 MB", "0.5"],
      ["Loading", "Downloading · try 2", "0"],
      ["Checking", "Checking the download", "1"],
    ];
    for (const [short, status, bar] of expected) {
      await page.clock.runFor(250);
      await waitForStatus(page, status);
      view = await updateView(page);
      assert.deepEqual([view.button, view.busy, view.disabled, view.must, view.bar, view.skip, view.go],
                       [short, true, true, true, bar, "Cancel", null], status);
    }

    await page.clock.runFor(250);
    await waitForStatus(page, error);
    view = await updateView(page);
    assert.deepEqual([view.button, view.busy, view.disabled, view.warn, view.bar, view.skip, view.go],
                     ["Update required", false, false, true, "0", "Close", null]);
    const alpha = await rowOf(page, "alpha");
    assert.deepEqual([alpha.selected, alpha.cardOpen, alpha.meta], [true, true, "Tagline of alpha"],
                     "a failed update leaves the selection alone");
    assert.equal(await page.locator(".prow.on").count(), 1);
    assert.equal((await host.calls("startInstall")).length, 0);
  } finally {
    await close();
  }
});

test("Skip while the update runs cancels the manager's job, then skips, closes the panel and refreshes", async () => {
  const { page, host, close } = await openJobsPage({
    getState: { result: offer("available") },
    startAppUpdate: { result: { ok: true } },
    getInstallState: { result: installState(MANAGER, "downloading", { fraction: 0.25, received: 2621440, total: 10485760 }) },
    cancelInstall: { result: true },
    skipAppUpdate: { result: true },
  });
  try {
    await page.click("#appUpd");
    await host.waitForAnswer("startAppUpdate");
    await page.clock.runFor(250);
    await waitForButton(page, "25 %");
    const before = (await host.names()).length;
    const states = (await host.calls("getState")).length;

    await page.click("#updSkip");
    await host.waitForCall("getState", { count: states + 1 });
    const after = (await host.calls()).slice(before).filter((c) => c.name !== "getInstallState");
    assert.deepEqual(after.map((c) => [c.name, c.params]),
                     [["cancelInstall", [MANAGER]], ["skipAppUpdate", []], ["getState", []]]);
    assert.equal((await updateView(page)).panel, false);
  } finally {
    await close();
  }
});

test("Skip with nothing running only skips; Close after a failure does the same", async () => {
  const { page, host, close } = await openJobsPage({
    getState: { result: offer("available") },
    startAppUpdate: { result: { ok: false, error: "Another installation is already running" } },
    skipAppUpdate: { result: true },
  });
  try {
    await page.click("#appUpd");
    await waitForStatus(page, "Another installation is already running");
    const view = await updateView(page);
    assert.deepEqual([view.warn, view.skip, view.go, view.bar], [true, "Close", null, "0"]);

    await page.click("#updSkip");
    await host.waitForCall("skipAppUpdate");
    await waitForView(page, () => document.getElementById("upd").hidden);
    assert.equal((await host.calls("cancelInstall")).length, 0);
    assert.equal((await host.calls("getInstallState")).length, 0, "a refused start does not poll");
  } finally {
    await close();
  }
});

test("a refused or unanswered update start shows its reason or the fallback", async (t) => {
  const cases = [
    { name: "refused", answer: { result: { ok: false, error: "No update available" } }, status: "No update available" },
    { name: "empty answer", answer: { result: null }, status: "Update failed" },
    { name: "not sent", answer: { fail: true }, status: "Update failed" },
  ];
  for (const c of cases) {
    await t.test(c.name, async () => {
      const { page, close } = await openJobsPage({ getState: { result: offer("available") }, startAppUpdate: c.answer });
      try {
        await page.click("#appUpd");
        await waitForStatus(page, c.status);
        assert.equal((await updateView(page)).warn, true);
        assert.equal(await page.locator(".prow.on").count(), 0);
      } finally {
        await close();
      }
    });
  }
});

test("a ready update is offered without a new download; applying, then a refused hand-over shows its error", async (t) => {
  const cases = [
    { name: "with the host's error", answer: { result: { ok: false, error: "No update ready" }, delay: 800 }, status: "No update ready" },
    { name: "without an answer", answer: { result: null, delay: 800 }, status: "Could not start the installer" },
  ];
  for (const c of cases) {
    await t.test(c.name, async () => {
      const { page, host, close } = await openJobsPage({
        getState: { result: offer("available", { ready: true }) },
        applyAppUpdate: c.answer,
      });
      try {
        await page.click("#appUpd");
        await waitForStatus(page, READY_TEXT);
        let view = await updateView(page);
        assert.deepEqual([view.bar, view.skip, view.go, view.warn], ["1", "Skip", "Save installer and close", false]);
        assert.equal((await host.calls("startAppUpdate")).length, 0);

        await page.click("#updGo");
        await host.waitForCall("applyAppUpdate");
        await waitForStatus(page, APPLYING_TEXT);
        view = await updateView(page);
        assert.deepEqual([view.bar, view.skip, view.go], ["1", null, null]);

        await page.clock.runFor(800);
        await waitForStatus(page, c.status);
        view = await updateView(page);
        assert.deepEqual([view.warn, view.bar, view.skip, view.go], [true, "0", "Close", null]);
      } finally {
        await close();
      }
    });
  }
});

test("an accepted hand-over keeps showing the applying text", async () => {
  const { page, host, close } = await openJobsPage({
    getState: { result: offer("available", { ready: true }) },
    applyAppUpdate: { result: { ok: true } },
  });
  try {
    await page.click("#appUpd");
    await page.click("#updGo");
    await host.waitForCall("applyAppUpdate");
    await flush(page);
    const view = await updateView(page);
    assert.deepEqual([view.panel, view.status, view.skip, view.go], [true, APPLYING_TEXT, null, null]);
  } finally {
    await close();
  }
});

test("a finished update download leaves the panel ready to hand over", async () => {
  const { page, host, close } = await openJobsPage({
    getState: { answer: () => {
      const polled = window.__JUCE__.fakeHost.record.calls.some((c) => c.name === "getInstallState");
      return {
        products: [], catalogReady: true, appVersion: "1.0.0", notice: null,
        appUpdate: { state: "available", version: "1.1.0", ready: polled, busy: false },
      };
    } },
    startAppUpdate: { result: { ok: true } },
    getInstallState: { result: installState(MANAGER, "done", { message: "Update ready", delivered: "/data/update/setup.exe" }) },
  });
  try {
    await page.click("#appUpd");
    await host.waitForAnswer("startAppUpdate");
    await page.clock.runFor(250);
    await waitForStatus(page, READY_TEXT);
    const view = await updateView(page);
    assert.deepEqual([view.button, view.busy, view.go, view.skip], ["New update available", false, "Save installer and close", "Skip"]);
  } finally {
    await close();
  }
});
