// The notice banner over the display, the help dialog and the footer's catalogue date.
import { test, after } from "node:test";
import assert from "node:assert/strict";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { waitInPage } from "./harness.mjs";
import { flush, openJobsPage, uiState } from "./jobs-fixtures.mjs";

const banners = mkdtempSync(join(tmpdir(), "plugdock-jobs-banners-"));
after(() => rmSync(banners, { recursive: true, force: true }));
for (const id of ["n1", "n2"]) {
  writeFileSync(join(banners, id + ".svg"),
                `<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 522 122"><rect width="522" height="122" fill="#123"/></svg>`);
}

const notice = (id, stamp, url = "") => ({ id, image: `/banners/${id}.svg?v=${stamp}`, url });

/** The host's state follows a list of notices: the n-th "getState" answer shows the n-th (the last one repeats). */
function noticesInTurn(list) {
  const states = list.map((n) => uiState({ notice: n }));
  return { answer: new Function("params", "count",
                                `const s = ${JSON.stringify(states)}; return s[Math.min(count, s.length) - 1];`) };
}

async function openWithBanner(answers) {
  const session = await openJobsPage(answers, { banners });
  const requests = [];
  session.page.on("request", (r) => { if (r.url().includes("/banners/")) requests.push(r.url()); });
  await session.page.evaluate(() => {
    window.__bannerSrcChanges = 0;
    new MutationObserver((records) => { window.__bannerSrcChanges += records.length; })
      .observe(document.getElementById("bannerImg"), { attributes: true, attributeFilter: ["src"] });
  });
  return { ...session, requests };
}

const bannerView = (page) => page.evaluate(() => {
  const banner = document.getElementById("banner");
  return {
    shown: !banner.hidden && getComputedStyle(banner).display !== "none",
    link: banner.classList.contains("link"),
    src: document.getElementById("bannerImg").getAttribute("src"),
    srcChanges: window.__bannerSrcChanges,
  };
});

async function refreshOnce(page, host) {
  const count = (await host.calls("getState")).length;
  await page.click("#refreshBtn");
  await host.waitForCall("getState", { count: count + 1 });
  await flush(page);
}

test("the banner keeps an unchanged image across refreshes and loads a new one", async () => {
  const { page, host, requests, close } = await openWithBanner({
    getState: noticesInTurn([notice("n1", 100), notice("n1", 100), notice("n1", 100), notice("n1", 100), notice("n2", 200)]),
  });
  try {
    // The start-up asked twice: the banner shows n1.
    let view = await bannerView(page);
    assert.deepEqual([view.shown, view.link, view.src], [true, false, "/banners/n1.svg?v=100"]);

    await refreshOnce(page, host);
    await refreshOnce(page, host);
    view = await bannerView(page);
    assert.equal(view.src, "/banners/n1.svg?v=100");
    assert.equal(view.srcChanges, 0, "an unchanged address is not set again");

    await refreshOnce(page, host);
    view = await bannerView(page);
    assert.deepEqual([view.shown, view.src, view.srcChanges], [true, "/banners/n2.svg?v=200", 1]);
    await waitInPage(page, () => document.getElementById("bannerImg").naturalWidth > 0);
    assert.equal(requests.filter((u) => u.includes("n2.svg")).length, 1);
  } finally {
    await close();
  }
});

test("a click on the banner opens its link only when it has one", async (t) => {
  for (const [name, url, opened] of [["with a link", "https://www.vanto.test/news", [["https://www.vanto.test/news"]]],
                                      ["without a link", "", []]]) {
    await t.test(name, async () => {
      const { page, host, close } = await openWithBanner({ getState: { result: uiState({ notice: notice("n1", 1, url) }) },
                                                            openUrl: { result: true } });
      try {
        assert.equal((await bannerView(page)).link, url !== "");
        await page.click("#banner", { position: { x: 100, y: 40 } });
        await flush(page);
        assert.deepEqual((await host.calls("openUrl")).map((c) => c.params), opened);
        assert.equal((await host.calls("dismissNotice")).length, 0);
      } finally {
        await close();
      }
    });
  }
});

test("the cross dismisses the notice without following its link, and the banner is gone after the refresh", async () => {
  const { page, host, close } = await openWithBanner({
    getState: { answer: () => {
      const dismissed = window.__JUCE__.fakeHost.record.calls.some((c) => c.name === "dismissNotice");
      return {
        products: [], catalogReady: true, appVersion: "1.0.0", appUpdate: { state: "upToDate" },
        notice: dismissed ? null : { id: "n1", image: "/banners/n1.svg?v=1", url: "https://www.vanto.test/news" },
      };
    } },
    dismissNotice: { result: true, delay: 300 },
  });
  try {
    assert.equal((await bannerView(page)).shown, true);
    const states = (await host.calls("getState")).length;
    await page.click("#bannerX");
    await host.waitForCall("dismissNotice");
    assert.deepEqual((await host.calls("dismissNotice")).map((c) => c.params), [["n1"]]);
    await flush(page);
    assert.equal((await host.calls("getState")).length, states, "the refresh waits for the dismissal");

    await page.clock.runFor(300);
    await host.waitForCall("getState", { count: states + 1 });
    await waitInPage(page, () => document.getElementById("banner").hidden);
    assert.equal((await host.calls("openUrl")).length, 0);
  } finally {
    await close();
  }
});

test("no notice, or one without an image, shows no banner", async (t) => {
  for (const [name, n] of [["none", null], ["no image", { id: "n1", url: "https://www.vanto.test/" }]]) {
    await t.test(name, async () => {
      const { page, close } = await openWithBanner({ getState: { result: uiState({ notice: n }) } });
      try {
        assert.equal((await bannerView(page)).shown, false);
      } finally {
        await close();
      }
    });
  }
});

const helpView = (page) => page.evaluate(() => ({
  open: document.getElementById("helpBackdrop").classList.contains("open"),
  visible: getComputedStyle(document.getElementById("helpBackdrop")).display !== "none",
  mail: document.getElementById("helpMail").value,
  foot: document.getElementById("helpFoot").textContent,
}));

test("help shows the support address and the version line; its buttons call the host", async () => {
  const { page, host, close } = await openJobsPage({ openUrl: { result: true }, contactSupport: { result: true } });
  try {
    assert.deepEqual(await helpView(page), { open: false, visible: false, mail: "", foot: "" });
    await page.click("#helpBtn");
    assert.deepEqual(await helpView(page),
                     { open: true, visible: true, mail: "support@vanto.test", foot: "VANTO PLUGDOCK 1.0.0 · WINDOWS" });

    await page.click("#helpMail");
    const selection = await page.evaluate(() => {
      const field = document.getElementById("helpMail");
      return [field.selectionStart, field.selectionEnd, field.readOnly];
    });
    assert.deepEqual(selection, [0, "support@vanto.test".length, true]);

    await page.click("#helpDownloads");
    await host.waitForCall("openUrl");
    assert.deepEqual((await host.calls("openUrl")).map((c) => c.params), [["https://www.vanto.test/downloads#installers"]]);
    await page.click("#helpWrite");
    await host.waitForCall("contactSupport");
    assert.deepEqual((await host.calls("contactSupport")).map((c) => c.params), [[]]);
    assert.equal((await helpView(page)).open, true, "the buttons leave the dialog open");
  } finally {
    await close();
  }
});

test("help closes with its cross, with Escape and on its backdrop, but not on a click inside it", async () => {
  const { page, close } = await openJobsPage();
  try {
    const isOpen = async () => (await helpView(page)).open;
    await page.click("#helpBtn");
    await page.click("#helpClose");
    assert.equal(await isOpen(), false);

    await page.click("#helpBtn");
    await page.keyboard.press("Escape");
    assert.equal(await isOpen(), false);

    await page.click("#helpBtn");
    await page.click(".lc-panel .lc-lead");
    assert.equal(await isOpen(), true);
    await page.click("#helpBackdrop", { position: { x: 5, y: 5 } });
    assert.equal(await isOpen(), false);
  } finally {
    await close();
  }
});

test("outside texts in help are values and text, the download page only when there is one", async () => {
  const mail = "<b>x</b>@vanto.test";
  const { page, host, close } = await openJobsPage({
    getState: { result: uiState({ supportMail: mail, appVersion: "<i>2</i>", downloadsUrl: "" }) },
    openUrl: { result: true },
  });
  try {
    await page.click("#helpBtn");
    const view = await helpView(page);
    assert.equal(view.mail, mail);
    assert.equal(view.foot, "VANTO PLUGDOCK <i>2</i> · WINDOWS");
    assert.equal(await page.locator("#helpFoot *").count(), 0);
    await page.click("#helpDownloads");
    await flush(page);
    assert.equal((await host.calls("openUrl")).length, 0);
  } finally {
    await close();
  }
});

test("the footer hint names the catalogue's date", async (t) => {
  const cases = [
    ["a fetch time", "2026-09-21T16:54:04.123+02:00", "Catalogue 2026-09-21"],
    ["an empty one", "", ""],
    ["none", undefined, ""],
  ];
  for (const [name, fetchedAt, hint] of cases) {
    await t.test(name, async () => {
      const { page, close } = await openJobsPage({ getState: { result: uiState({ fetchedAt }) } });
      try {
        assert.equal(await page.textContent("#hint"), hint);
      } finally {
        await close();
      }
    });
  }
});
