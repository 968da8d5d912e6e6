// Polling a product's job: slow and empty answers, one poller, a new job over a held one.
import { test } from "node:test";
import assert from "node:assert/strict";
import { clickRowButton, flush, installState, openJobsPage, rowOf, waitForMeta } from "./jobs-fixtures.mjs";

const polls = async (host) => (await host.calls("getInstallState")).length;

test("a new job replaces a held one at once, and the old hold ending later leaves the new job alone", async () => {
  const error = "Download damaged (checksum mismatch) - trying again";
  const { page, host, close } = await openJobsPage({
    startInstall: { result: { ok: true } },
    getInstallState: { sequence: [
      { result: installState("beta", "failed", { message: error, error }) },
      { result: installState("alpha", "downloading", { fraction: 0.5, received: 5242880, total: 10485760 }) },
    ] },
  });
  try {
    await clickRowButton(page, "beta", "Download");
    await waitForMeta(page, "beta", "Downloading");
    await page.clock.runFor(250);
    await waitForMeta(page, "beta", error);

    await page.clock.runFor(15000);
    await clickRowButton(page, "alpha", "Download");
    await waitForMeta(page, "alpha", "Downloading");
    assert.equal((await rowOf(page, "beta")).meta, "Tagline of beta");

    await page.clock.runFor(250);
    await waitForMeta(page, "alpha", "Downloading · 50% · 5.0/10.0 MB");
    await page.clock.runFor(6000); // past the end of the failed job's 20-second hold
    await flush(page);
    const row = await rowOf(page, "alpha");
    assert.equal(row.meta, "Downloading · 50% · 5.0/10.0 MB");
    assert.equal(row.busy, true);
    assert.equal((await host.calls("startInstall")).length, 2);
  } finally {
    await close();
  }
});

test("answers slower than a tick: two requests in flight, every final answer settles the job, one poller", async () => {
  const error = "The server did not deliver the file (status 503)";
  const { page, host, close } = await openJobsPage({
    startInstall: { result: { ok: true } },
    getInstallState: { sequence: [
      { result: installState("beta", "downloading", { fraction: 0.1, received: 1048576, total: 10485760 }), delay: 400 },
      { result: installState("beta", "failed", { message: error, error }), delay: 400 },
    ] },
  });
  try {
    await clickRowButton(page, "beta", "Download");
    await waitForMeta(page, "beta", "Downloading");
    const statesBefore = (await host.calls("getState")).length;

    await page.clock.runFor(500); // ticks at 250 and 500; the first answer is due at 650
    const inFlight = await host.calls("getInstallState");
    assert.equal(inFlight.length, 2);
    assert.deepEqual(inFlight.map((c) => c.answered), [false, false]);

    await page.clock.runFor(150); // 650: the running answer
    await waitForMeta(page, "beta", "Downloading · 10% · 1.0/10.0 MB");
    await page.clock.runFor(250); // 750: a third tick; 900: the first final answer stops the timer
    await host.waitForCall("getState", { count: statesBefore + 1 });
    await waitForMeta(page, "beta", error);
    assert.equal(await polls(host), 3);

    await page.clock.runFor(250); // 1150: the third request's final answer, handled the same way
    await host.waitForCall("getState", { count: statesBefore + 2 });
    const row = await waitForMeta(page, "beta", error);
    assert.equal(row.warn, true);
    assert.equal(row.selected, true);

    await page.clock.runFor(2000);
    assert.equal(await polls(host), 3, "no tick after the timer stopped: never a second poller");
    assert.equal((await host.calls("getState")).length, statesBefore + 2);

    // The later handling holds the failure 20 seconds from 1150.
    await page.clock.runFor(17900); // 21050
    assert.equal((await rowOf(page, "beta")).meta, error);
    await page.clock.runFor(200);
    await waitForMeta(page, "beta", "Tagline of beta");
  } finally {
    await close();
  }
});

test("an empty install-state answer is skipped and polling goes on", async () => {
  const { page, host, close } = await openJobsPage({
    startInstall: { result: { ok: true } },
    getInstallState: { sequence: [
      { result: installState("alpha", "downloading", { fraction: 0.5, received: 5242880, total: 10485760 }) },
      { result: null },
      { fail: true },
      { result: installState("alpha", "downloading", { fraction: 0.75, received: 7864320, total: 10485760 }) },
    ] },
  });
  try {
    await clickRowButton(page, "alpha", "Download");
    await waitForMeta(page, "alpha", "Downloading");
    await page.clock.runFor(250);
    await waitForMeta(page, "alpha", "Downloading · 50% · 5.0/10.0 MB");
    await page.clock.runFor(500);
    await host.waitForCall("getInstallState", { count: 3 });
    await flush(page);
    const row = await rowOf(page, "alpha");
    assert.equal(row.meta, "Downloading · 50% · 5.0/10.0 MB");
    assert.equal(row.busy, true);
    await page.clock.runFor(250);
    await waitForMeta(page, "alpha", "Downloading · 75% · 7.5/10.0 MB");
  } finally {
    await close();
  }
});

test("a start accepted while polling still runs adds no second poller", async () => {
  const { page, host, close } = await openJobsPage({
    startInstall: { result: { ok: true } },
    getInstallState: { answer: () => {
      const starts = window.__JUCE__.fakeHost.record.calls.filter((c) => c.name === "startInstall").length;
      const id = starts > 1 ? "beta" : "alpha";
      return { stage: "downloading", running: true, product: id, fraction: 0.5, received: 5242880, total: 10485760, attempt: 1 };
    } },
  });
  try {
    await clickRowButton(page, "alpha", "Download");
    await waitForMeta(page, "alpha", "Downloading");
    await page.clock.runFor(250);
    await waitForMeta(page, "alpha", "Downloading · 50% · 5.0/10.0 MB");

    await clickRowButton(page, "beta", "Download");
    await waitForMeta(page, "beta", "Downloading");
    const before = await polls(host);
    await page.clock.runFor(1000);
    await waitForMeta(page, "beta", "Downloading · 50% · 5.0/10.0 MB");
    assert.equal(await polls(host), before + 4, "one request per tick");
  } finally {
    await close();
  }
});
