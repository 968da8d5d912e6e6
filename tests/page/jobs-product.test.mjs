// A product's installer job in its row: start, polling, final states and their holds.
import { test } from "node:test";
import assert from "node:assert/strict";
import {
  DONE_TEXT, NOT_COMPLETED, clickRowButton, installState, listChanges, openJobsPage, product, rowOf, uiState, waitForMeta, watchList,
} from "./jobs-fixtures.mjs";

const polls = async (host) => (await host.calls("getInstallState")).length;

test("a running job walks its row through each stage's text, touching only the row's meta, busy and progress", async () => {
  const steps = [
    [installState("alpha", "downloading", { fraction: 0.5, received: 5242880, total: 10485760 }),
      "Downloading · 50% · 5.0/10.0 MB", "0.5"],
    [installState("alpha", "downloading", { fraction: -1, received: 4096, total: -1, attempt: 2 }),
      "Downloading · try 2", "0"],
    [installState("alpha", "downloading", { fraction: 0.005, received: 52429, total: 10485760, attempt: 3 }),
      "Downloading · 1% · 0.1/10.0 MB · try 3", "0.005"],
    [installState("alpha", "downloading", { fraction: 0, received: 0, total: 0 }), "Downloading · 0%", "0"],
    [installState("alpha", "verifying", { message: "Checking the download" }), "Checking the download", "0"],
    [installState("alpha", "checking", { message: "Checking the signature" }), "Checking the signature", "0"],
    [installState("alpha", "installing"), "Installer is running", "0"],
  ];
  const { page, host, problems, close } = await openJobsPage({
    startInstall: { result: { ok: true, version: "1.2.0" } },
    getInstallState: { sequence: steps.map(([state]) => ({ result: state })) },
  });
  try {
    await clickRowButton(page, "alpha", "Download");
    const started = await waitForMeta(page, "alpha", "Downloading");
    assert.deepEqual((await host.calls("startInstall")).map((c) => c.params), [["alpha"]]);
    assert.equal(started.busy, true);
    assert.equal(started.prog, "0");
    assert.deepEqual(started.buttons, ["Cancel"]);
    assert.equal(await polls(host), 0);

    await watchList(page);
    for (const [index, [, text, prog]] of steps.entries()) {
      await page.clock.runFor(250);
      await host.waitForCall("getInstallState", { count: index + 1 });
      const row = await waitForMeta(page, "alpha", text);
      assert.equal(row.busy, true, text);
      assert.equal(row.warn, false, text);
      assert.equal(row.prog, prog, text);
    }
    assert.equal(await polls(host), steps.length, "one request per 250 ms tick");

    const { changes, rebuilt } = await listChanges(page);
    assert.equal(rebuilt, false, "the list is not rebuilt while polling");
    assert.deepEqual(changes.filter((c) => !["meta:childList", "row:attributes:style"].includes(c)), []);
    assert.deepEqual(problems, []);
  } finally {
    await close();
  }
});

test("a delivered job ends with the host's text held for 120 seconds, and polling stops", async () => {
  const { page, host, close } = await openJobsPage({
    startInstall: { result: { ok: true, version: "1.2.0" } },
    getInstallState: { sequence: [
      { result: installState("alpha", "downloading", { fraction: 0.5, received: 5242880, total: 10485760 }) },
      { result: installState("alpha", "done", { message: DONE_TEXT, delivered: "C:\\Users\\u\\Downloads\\setup.exe" }) },
    ] },
  });
  try {
    await clickRowButton(page, "alpha", "Download");
    await waitForMeta(page, "alpha", "Downloading");
    const statesBefore = (await host.calls("getState")).length;
    await page.clock.runFor(500);
    await host.waitForCall("getState", { count: statesBefore + 1 });
    const done = await waitForMeta(page, "alpha", DONE_TEXT);
    assert.equal(done.busy, false);
    assert.equal(done.warn, false);
    assert.equal(done.selected, false, "a delivered job selects nothing");

    const pollsAtEnd = await polls(host);
    await page.clock.runFor(119000);
    assert.equal((await rowOf(page, "alpha")).meta, DONE_TEXT);
    assert.equal(await polls(host), pollsAtEnd, "polling stopped with the final answer");

    await page.clock.runFor(1500);
    await waitForMeta(page, "alpha", "Tagline of alpha");
  } finally {
    await close();
  }
});

test("a failed job shows its error for 20 seconds in the warning colour, with its product selected and its card open", async () => {
  const error = "The server did not deliver the file (status 404)";
  const { page, close } = await openJobsPage({
    startInstall: { result: { ok: true, version: "1.2.0" } },
    getInstallState: { result: installState("beta", "failed", { message: error, error, attempt: 3 }) },
  });
  try {
    await clickRowButton(page, "beta", "Download");
    await waitForMeta(page, "beta", "Downloading");
    await page.clock.runFor(250);
    const failed = await waitForMeta(page, "beta", error);
    assert.equal(failed.warn, true);
    assert.equal(failed.busy, false);
    assert.equal(failed.selected, true);
    assert.equal(failed.cardOpen, true);

    await page.clock.runFor(19900);
    assert.equal((await rowOf(page, "beta")).meta, error);
    await page.clock.runFor(200);
    const after = await waitForMeta(page, "beta", "Tagline of beta");
    assert.equal(after.warn, false);
    assert.equal(after.selected, true, "the selection stays");
  } finally {
    await close();
  }
});

test("a done job without a delivered file", async (t) => {
  const cases = [
    { name: "of a product still not installed is rewritten as failed", installed: false, update: false,
      meta: NOT_COMPLETED, warn: true, selected: true, holdMs: 20000 },
    { name: "of a product installed with an update left is rewritten as failed", installed: true, update: true,
      meta: NOT_COMPLETED, warn: true, selected: true, holdMs: 20000 },
    { name: "of a product now installed and current keeps the host's text", installed: true, update: false,
      meta: "Installed", warn: false, selected: false, holdMs: 6000 },
  ];
  for (const c of cases) {
    await t.test(c.name, async () => {
      const after = uiState({ products: [product("alpha", { installed: c.installed, update: c.update, installedVersion: "1.2.0" }),
                                         product("beta")] });
      const { page, host, close } = await openJobsPage({
        startInstall: { result: { ok: true } },
        getInstallState: { result: installState("alpha", "done", { message: "Installed" }) },
      });
      try {
        await clickRowButton(page, "alpha", "Download");
        await waitForMeta(page, "alpha", "Downloading");
        await host.set("getState", { result: after });
        await page.clock.runFor(250);
        const row = await waitForMeta(page, "alpha", c.meta);
        assert.equal(row.warn, c.warn);
        assert.equal(row.selected, c.selected);
        assert.equal(row.cardOpen, c.selected);

        await page.clock.runFor(c.holdMs - 100);
        assert.equal((await rowOf(page, "alpha")).meta, c.meta);
        await page.clock.runFor(200);
        await waitForMeta(page, "alpha", "Tagline of alpha");
      } finally {
        await close();
      }
    });
  }
});

test("a refused start shows the host's reason, or a fallback, for 6 seconds and never polls", async (t) => {
  const cases = [
    { name: "refused by the host", answer: { result: { ok: false, error: "Another installation is already running" } },
      meta: "Another installation is already running" },
    { name: "a reason that looks like markup stays text", answer: { result: { ok: false, error: "<img src=x onerror=alert(1)> & <b>x</b>" } },
      meta: "<img src=x onerror=alert(1)> & <b>x</b>" },
    { name: "an empty answer", answer: { result: null }, meta: "Could not start" },
    { name: "ok false without a reason", answer: { result: { ok: false } }, meta: "Could not start" },
    { name: "a call that could not be sent", answer: { fail: true }, meta: "Could not start" },
  ];
  for (const c of cases) {
    await t.test(c.name, async () => {
      const { page, host, problems, close } = await openJobsPage({ startInstall: c.answer });
      try {
        await clickRowButton(page, "alpha", "Download");
        const row = await waitForMeta(page, "alpha", c.meta);
        assert.equal(row.warn, true);
        assert.equal(row.busy, false);
        assert.equal(row.metaMarkup, 0, "set as text, never as markup");
        assert.equal(row.selected, false);

        await page.clock.runFor(5900);
        assert.equal((await rowOf(page, "alpha")).meta, c.meta);
        await page.clock.runFor(200);
        await waitForMeta(page, "alpha", "Tagline of alpha");
        assert.equal(await polls(host), 0);
        assert.deepEqual(problems, []);
      } finally {
        await close();
      }
    });
  }
});

test("Cancel sends the product's id; the cancelled state is held for 6 seconds", async () => {
  const { page, host, close } = await openJobsPage({
    startInstall: { result: { ok: true } },
    getInstallState: { answer: () => {
      const cancelled = window.__JUCE__.fakeHost.record.calls.some((c) => c.name === "cancelInstall");
      return cancelled
        ? { stage: "cancelled", running: false, product: "alpha", fraction: -1, message: "Cancelled", error: "", delivered: "" }
        : { stage: "downloading", running: true, product: "alpha", fraction: 0.25, received: 2621440, total: 10485760, attempt: 1 };
    } },
    cancelInstall: { result: true },
  });
  try {
    await clickRowButton(page, "alpha", "Download");
    await waitForMeta(page, "alpha", "Downloading");
    await page.clock.runFor(250);
    await waitForMeta(page, "alpha", "Downloading · 25% · 2.5/10.0 MB");
    // Cancel took Download's place: it takes clicks once the double-click interval has passed.
    await page.clock.runFor(250);
    await host.waitForAnswer("getInstallState", { count: 2 });
    await clickRowButton(page, "alpha", "Cancel");
    await host.waitForCall("cancelInstall");
    assert.deepEqual((await host.calls("cancelInstall")).map((c) => c.params), [["alpha"]]);

    await page.clock.runFor(250);
    const cancelled = await waitForMeta(page, "alpha", "Cancelled");
    assert.equal(cancelled.warn, false);
    assert.equal(cancelled.busy, false);
    assert.equal(cancelled.selected, false);
    await page.clock.runFor(6100);
    await waitForMeta(page, "alpha", "Tagline of alpha");
  } finally {
    await close();
  }
});
