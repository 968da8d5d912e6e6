// Reading the product list back out of the page, and UI states to feed it, for the list tests.
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { openPage, waitInPage } from "./harness.mjs";
import { catalogueEntry, installedEntry, orphanEntry, shaped, uiStateShape } from "./answers.mjs";

/** A Mac's web view: the page shows the other platform's texts. */
export const MAC_AGENT = "Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/605.1.15 (KHTML, like Gecko)";

/** A catalogue product as the host sends it; `over` replaces members. */
export function product(id, over = {}) {
  return shaped(catalogueEntry(), {
    id, name: id.toUpperCase(), tagline: "", mascot: "", mascotModule: "", mascotMotion: "",
    landingUrl: "", shopUrl: "", latest: "1.0.0", latestChannel: "stable",
    installed: false, installedVersion: null, duplicate: false, conflict: false, update: false, locations: [],
  }, over, "catalogue entry");
}

/** An installed product; its locations are [format, scope, version] triples. */
export function installed(id, version, locations = [["VST3", "User", version]], over = {}) {
  const location = installedEntry().locations[0];
  return product(id, {
    installed: true, installedVersion: version,
    locations: locations.map(([format, scope, v]) => shaped(location, { format, scope, version: v, path: `/p/${id}.vst3` })),
    ...over,
  });
}

/** An installed group that no catalogue entry claims. */
export function orphan(id, version) {
  return shaped(orphanEntry(), { id, name: id.toUpperCase(), tagline: "", installed: true, installedVersion: version,
                                 duplicate: false, conflict: false, update: false, orphan: true }, {}, "orphan entry");
}

export function uiState(products, over = {}) {
  const shape = uiStateShape();
  return shaped(shape, { products, appUpdate: shaped(shape.appUpdate, { state: "upToDate", version: "", ready: false }),
                         notice: null, catalogReady: true, fetchedAt: "", appVersion: "1.0.0" }, over, "UI state");
}

/** Waits until the card's button with this label takes clicks: one that has just taken another
    button's place ignores them for the double-click interval. */
export function cardButtonTakesClicks(page, label) {
  return waitInPage(page, (label) => {
    const button = Array.from(document.querySelectorAll("#list .pcard button")).find((b) => b.textContent === label);
    return !!button && !(Number(button.dataset.quietUntil || 0) > performance.now());
  }, label);
}

/** A mascot cache folder holding a small image for each id; removed when the process ends. */
export function mascotFolder(ids) {
  const folder = mkdtempSync(join(tmpdir(), "plugdock-mascots-"));
  for (const id of ids) {
    writeFileSync(join(folder, `${id}.svg`),
                  '<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 8 8"><rect width="8" height="8" fill="#19a351"/></svg>');
  }
  process.on("exit", () => rmSync(folder, { recursive: true, force: true }));
  return folder;
}

/** Opens the page on a host that answers `state` to every "getState", and waits for the list. */
export async function openList(state, options = {}) {
  const session = await openPage({ ...options, answers: { getState: { result: state }, ...(options.answers || {}) } });
  await session.host.waitForCall("getState", { count: 2 });
  await waitInPage(session.page, () => window.__vantoUiAlive === true && document.querySelector("#list .plist-kick"));
  await dismissSlowBootReport(session.page);
  return session;
}

/** On a loaded machine the boot watchdog may report a start-up slower than its 3 s before the page
    came alive; its box would cover the list. Any other report fails the test. */
async function dismissSlowBootReport(page) {
  const lines = await page.evaluate(() => [...document.querySelectorAll("#booterr > div")].map((d) => d.textContent));
  if (lines.length === 0) return;
  if (!lines.every((line) => line.startsWith("BOOT: "))) throw new Error("the page reported: " + lines.join(" | "));
  await page.click("#booterr button");
}

/** The list as the user reads it: head, big entry, empty box, groups with their rows, the card. */
export function readList(page) {
  return page.evaluate(listInPage);
}

/** Clicks a product's row and reads the list as the click left it, before anything else runs: a card's
    closing lasts only its transition, which runs on real time, and a loaded machine may end it before
    a read after the click could reach the page. */
export async function clickRowAndRead(page, id) {
  await page.evaluate((source) => {
    const read = (0, eval)(`(${source})`);
    window.addEventListener("click", () => { window.__listAtClick = read(); }, { once: true });
  }, listInPage.toString());
  await clickRow(page, id);
  return page.evaluate(() => window.__listAtClick);
}

/** Runs in the page: what readList gives. */
function listInPage() {
  const text = (root, selector) => {
    const node = root && root.querySelector(selector);
    return node ? node.textContent : null;
  };
  const list = document.getElementById("list");
  const readRow = (row) => {
    const button = row.querySelector(".pstate button");
    const meta = row.querySelector(".pmeta span");
    return {
      id: row.dataset.id,
      name: text(row, ".pname"),
      meta: meta ? meta.textContent : null,
      warn: meta ? meta.classList.contains("warn") : false,
      version: text(row, ".pver"),
      action: button ? button.textContent : text(row, ".pok"),
      variant: button ? [...button.classList].filter((c) => c !== "pbtn").join(" ") : null,
      mascot: [...row.querySelector(".pmascot").classList].filter((c) => c !== "pmascot").join(" "),
      on: row.classList.contains("on"),
    };
  };
  const groups = [];
  for (const node of list.querySelectorAll(".plist-scroll > *")) {
    if (node.matches(".psect")) groups.push({ title: node.textContent, rows: [] });
    else if (node.matches(".prow")) groups[groups.length - 1].rows.push(readRow(node));
  }
  const empty = list.querySelector(".pempty");
  const wrap = list.querySelector(".pcard-wrap");
  let card = null;
  if (wrap) {
    const msg = wrap.querySelector(".pcard-msg");
    card = {
      after: wrap.previousElementSibling ? wrap.previousElementSibling.dataset.id : null,
      open: wrap.classList.contains("open"),
      kicker: text(wrap, ".id-kicker"),
      rows: [...wrap.querySelectorAll(".id-body .insrow")].map((r) =>
        [...r.children].map((c) => (c.classList.contains("dim") ? "dim:" : "") + c.textContent)),
      msg: msg ? msg.textContent : null,
      msgWarn: msg ? msg.classList.contains("warn") : false,
      question: text(wrap, ".pcard-ask .q"),
      note: text(wrap, ".pcard-ask .qsub"),
      ask: [...wrap.querySelectorAll(".pcard-ask .qrow button")].map((b) => b.className + ":" + b.textContent),
      acts: wrap.querySelector(".pcard-acts")
        ? [...wrap.querySelectorAll(".pcard-acts button")].map((b) => b.className + ":" + b.textContent)
        : null,
    };
  }
  return {
    kick: text(list, ".plist-kick"),
    big: text(list, ".plist-big .big"),
    sub: text(list, ".plist-big .sub"),
    empty: empty ? [...empty.children].map((c) => c.textContent) : null,
    groups,
    card,
  };
}

/** Clicks a product's row (its name, away from the row's button). */
export async function clickRow(page, id) {
  await page.click(`#list .prow[data-id="${id}"] .pname`);
}

export const waitForOpenCard = (page) => waitInPage(page, () => document.querySelector("#list .pcard-wrap.open"));

/** Marks the list's current head, which every rebuild makes anew, so that a rebuild can be waited
    for (`waitForRebuild`) or ruled out (`stillUnbuilt`), and starts a record of the pointer's events and the host's calls from here on for the failure report. */
export async function markList(page) {
  await page.evaluate(() => {
    document.querySelector("#list .plist-head").__old = true;
    const describe = (node) => (node && node.nodeType === 1
      ? node.tagName.toLowerCase() + (node.className ? "." + String(node.className).trim().replace(/\s+/g, ".") : "")
        + (node.isConnected ? "" : " (detached)")
      : String(node));
    if (!window.__pressRecord) {
      window.__pressRecord = [];
      for (const type of ["pointerdown", "pointerup", "pointercancel", "click", "blur", "focus"]) {
        window.addEventListener(type, (event) => {
          window.__pressRecord.push(`${Math.round(performance.now())} ${type} ${describe(event.target)}`
                                    + `${event.isTrusted ? "" : " untrusted"}${event.defaultPrevented ? " prevented" : ""}`);
        }, true);
      }
    }
    window.__pressRecord.length = 0;
    window.__pressRecord.push(`${Math.round(performance.now())} marked`);
    window.__callsAtMark = window.__JUCE__.fakeHost.record.calls.length;
  });
}

/** Waits for the list's rebuild after markList; when none comes, the error tells what the page saw. */
export async function waitForRebuild(page, timeout = 60000) {
  try {
    await waitInPage(page, () => {
      const head = document.querySelector("#list .plist-head");
      return head && !head.__old;
    }, undefined, timeout);
  } catch (error) {
    throw new Error(`no rebuild of the list: ${error.message}\n${JSON.stringify(await rebuildReport(page), null, 1)}`);
  }
}

/** True while the list has not been rebuilt since markList. */
export const stillUnbuilt = (page) => page.evaluate(() => document.querySelector("#list .plist-head").__old === true);

function rebuildReport(page) {
  return page.evaluate(() => {
    const wrap = document.querySelector("#list .pcard-wrap");
    return {
      events: window.__pressRecord || [],
      callsSinceMark: window.__JUCE__.fakeHost.record.calls.slice(window.__callsAtMark || 0)
        .map((c) => `${c.name} ${JSON.stringify(c.params)} answered=${c.answered} failed=${c.failed}`),
      card: wrap ? { open: wrap.classList.contains("open"), html: wrap.outerHTML.slice(0, 600) } : null,
      focused: document.hasFocus(),
    };
  });
}

/** The page refreshes on window focus, as when the user comes back; waits for the rebuilt list. */
export async function focusRefresh(page) {
  await markList(page);
  await page.evaluate(() => window.dispatchEvent(new Event("focus")));
  await waitForRebuild(page);
}
