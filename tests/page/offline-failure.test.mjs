// What the user is told when the catalogue can't be refreshed, and failure texts read whole.
import { test } from "node:test";
import assert from "node:assert/strict";
import { clickRowButton, flush, installState, openJobsPage, uiState, waitForMeta } from "./jobs-fixtures.mjs";

const OFFLINE = { ok: true, fromCache: true, message: "Offline - showing last known state" };
const UNAVAILABLE = { ok: false, fromCache: false, message: "Catalog unavailable" };
const UPDATED = { ok: true, fromCache: false, message: "Catalog updated" };
const DATE_HINT = "Catalogue 2026-09-21";

const hint = (page) => page.textContent("#hint");

async function clickRefresh(page, host) {
  const refreshes = (await host.calls("refreshCatalog")).length;
  const states = (await host.calls("getState")).length;
  await page.click("#refreshBtn");
  await host.waitForAnswer("refreshCatalog", { count: refreshes + 1 });
  await host.waitForAnswer("getState", { count: states + 1 });
  await flush(page);
}

test("the footer tells the refresh's message while the catalogue could not be refreshed, until a refresh succeeds", async () => {
  const { page, host, close } = await openJobsPage({ refreshCatalog: { result: OFFLINE } });
  try {
    await host.waitForAnswer("getState", { count: 2 }); // the start-up's refresh after "refreshCatalog"
    await flush(page);
    assert.equal(await hint(page), OFFLINE.message);

    // A state refresh (window focus) alone changes nothing: the catalogue is still the old one.
    await page.evaluate(() => window.dispatchEvent(new Event("focus")));
    await host.waitForAnswer("getState", { count: 3 });
    await flush(page);
    assert.equal(await hint(page), OFFLINE.message);

    await host.set("refreshCatalog", { result: UNAVAILABLE });
    await clickRefresh(page, host);
    assert.equal(await hint(page), UNAVAILABLE.message);

    // A refresh whose call fails tells nothing new.
    await host.set("refreshCatalog", { fail: true });
    const states = (await host.calls("getState")).length;
    await page.click("#refreshBtn");
    await host.waitForAnswer("getState", { count: states + 1 });
    await flush(page);
    assert.equal(await page.textContent("#refreshBtn"), "Refresh");
    assert.equal(await hint(page), UNAVAILABLE.message);

    await host.set("refreshCatalog", { result: UPDATED });
    await clickRefresh(page, host);
    assert.equal(await hint(page), DATE_HINT);
  } finally {
    await close();
  }
});

test("a successful start-up refresh shows the catalogue's date", async () => {
  const { page, host, close } = await openJobsPage({ refreshCatalog: { result: UPDATED } });
  try {
    await host.waitForAnswer("getState", { count: 2 });
    await flush(page);
    assert.equal(await hint(page), DATE_HINT);
  } finally {
    await close();
  }
});

const cardMessages = (page) => page.$$eval(".pcard .pcard-msg", (list) => list.map((m) => ({
  text: m.textContent, warn: m.classList.contains("warn"), whole: m.scrollWidth <= m.clientWidth,
})));

test("a failed product's card shows the whole failure text, and its cut row line carries it as tooltip", async () => {
  const error = "The server did not deliver the file (status 503). Check the connection and try Download again later.";
  const { page, host, problems, close } = await openJobsPage({
    startInstall: { result: { ok: true } },
    getInstallState: { result: installState("beta", "failed", { message: error, error }) },
  });
  try {
    await clickRowButton(page, "beta", "Download");
    await waitForMeta(page, "beta", "Downloading");
    await page.clock.runFor(250);
    await waitForMeta(page, "beta", error);
    await page.clock.runFor(400);
    await page.waitForSelector(".pcard-wrap.open");

    assert.deepEqual(await cardMessages(page), [{ text: error, warn: true, whole: true }]);
    const meta = '.prow[data-id="beta"] .pmeta span';
    const line = await page.$eval(meta, (s) => ({ cut: s.scrollWidth > s.clientWidth || s.parentElement.scrollWidth > s.parentElement.clientWidth }));
    assert.equal(line.cut, true, "the row's line is cut");
    await page.hover(meta);
    assert.equal(await page.getAttribute(meta, "title"), error);
    assert.deepEqual(problems, []);
  } finally {
    await close();
  }
});

test("a retry's running text in the row carries its whole text as tooltip once pointed at", async () => {
  const running = installState("alpha", "downloading", { fraction: 0.45, received: 4718592, total: 10485760, attempt: 2 });
  const text = "Downloading · 45% · 4.5/10.0 MB · try 2";
  const { page, close } = await openJobsPage({
    getState: { result: uiState() },
    startInstall: { result: { ok: true } },
    getInstallState: { result: running },
  });
  try {
    await clickRowButton(page, "alpha", "Download");
    await waitForMeta(page, "alpha", "Downloading");
    await page.clock.runFor(250);
    await waitForMeta(page, "alpha", text);
    const meta = '.prow[data-id="alpha"] .pmeta span';
    await page.hover(meta);
    assert.equal(await page.getAttribute(meta, "title"), text);
  } finally {
    await close();
  }
});
