// Shared pieces of the jobs tests: a small catalogue, install states, and probes of the row,
// the update button and the update panel.
import { openPage, waitInPage } from "./harness.mjs";
import { catalogueEntry, installStateOf, shaped, uiStateShape } from "./answers.mjs";

export const MANAGER = "vanto-manager";
export const DONE_TEXT = "Saved to Downloads. Double-click the installer in the Explorer window, then come back here.";
export const NOT_COMPLETED = "Installation did not complete. Use Download and run the installer yourself.";

export function product(id, extra = {}) {
  return shaped(catalogueEntry(), {
    id, name: id.toUpperCase(), tagline: "Tagline of " + id, mascot: "", mascotModule: "", mascotMotion: "",
    landingUrl: "", shopUrl: "", latest: "1.2.0", latestChannel: "stable", installed: false,
    installedVersion: null, duplicate: false, conflict: false, update: false, locations: [],
  }, extra, "catalogue entry");
}

export function uiState(extra = {}) {
  const shape = uiStateShape();
  return shaped(shape, {
    products: [product("alpha"), product("beta")],
    appUpdate: shaped(shape.appUpdate, { state: "upToDate", version: "", released: "", size: 0, busy: false, ready: false, changelog: [] }),
    notice: null,
    catalogReady: true,
    fetchedAt: "2026-09-21T16:54:04.123+02:00",
    appVersion: "1.0.0",
    buildStamp: "Sep 21 2026 16:54:04",
    downloadsUrl: "https://www.vanto.test/downloads#installers",
    supportMail: "support@vanto.test",
  }, extra, "UI state");
}

/** An install state as the host reports it: the program's own answer for the stage (running flag,
    fraction) with the product and `extra` put in. */
export function installState(productId, stage, extra = {}) {
  return { ...installStateOf(stage), product: productId, ...extra };
}

/** Opens the page on a paused clock with the given host answers and waits for the first list. */
export async function openJobsPage(answers = {}, options = {}) {
  const session = await openPage({ clock: true, answers: { getState: { result: uiState() }, ...answers }, ...options });
  await session.host.waitForCall("getState", { count: 2 });
  await waitInPage(session.page, () => document.querySelectorAll(".prow").length > 0 || document.querySelector(".pempty"));
  return session;
}

/** The row of a product as the user sees it. */
export function rowOf(page, id) {
  return page.evaluate((id) => {
    const row = Array.from(document.querySelectorAll(".prow")).find((r) => r.dataset.id === id);
    if (!row) return null;
    const span = row.querySelector(".pmeta span");
    const next = row.nextElementSibling;
    return {
      meta: span ? span.textContent : null,
      metaMarkup: span ? span.children.length : 0,
      warn: !!span && span.classList.contains("warn"),
      busy: row.classList.contains("busy"),
      prog: row.style.getPropertyValue("--prog"),
      selected: row.classList.contains("on"),
      cardOpen: !!next && next.classList.contains("pcard-wrap"),
      buttons: Array.from(row.querySelectorAll(".pstate .pbtn")).map((b) => b.textContent),
    };
  }, id);
}

/** Waits until the row of `id` shows `meta` and gives the row. */
export async function waitForMeta(page, id, meta) {
  await waitInPage(page, ([id, meta]) => {
    const row = Array.from(document.querySelectorAll(".prow")).find((r) => r.dataset.id === id);
    const span = row && row.querySelector(".pmeta span");
    return !!span && span.textContent === meta;
  }, [id, meta]);
  return rowOf(page, id);
}

export async function clickRowButton(page, id, label) {
  const row = page.locator(`.prow[data-id="${id}"]`);
  await row.locator(".pstate .pbtn", { hasText: label }).click();
}

/** The header's update button and the update panel. */
export function updateView(page) {
  return page.evaluate(() => {
    const $ = (id) => document.getElementById(id);
    const shown = (node) => !node.hidden && getComputedStyle(node).display !== "none";
    const button = $("appUpd");
    const panel = $("upd");
    return {
      button: shown(button) ? button.textContent : null,
      must: button.classList.contains("must"),
      busy: button.classList.contains("busy"),
      disabled: button.disabled,
      panel: shown(panel),
      title: $("updTitle").textContent,
      status: $("updSub").textContent,
      warn: $("updSub").classList.contains("warn"),
      bar: $("updBar").style.getPropertyValue("--prog"),
      skip: shown($("updSkip")) ? $("updSkip").textContent : null,
      go: shown($("updGo")) ? $("updGo").textContent : null,
    };
  });
}

/** Starts recording every change under the list, to tell polling's touches from a rebuild. */
export function watchList(page) {
  return page.evaluate(() => {
    const list = document.getElementById("list");
    const seen = [];
    const observer = new MutationObserver((records) => {
      for (const r of records) {
        const target = r.target.nodeType === 1 ? r.target : r.target.parentElement;
        const where = target.classList.contains("prow") ? "row"
          : target.parentElement && target.parentElement.classList.contains("pmeta") ? "meta"
          : target.className || target.tagName;
        seen.push(where + ":" + r.type + (r.attributeName ? ":" + r.attributeName : ""));
      }
    });
    observer.observe(list, { subtree: true, childList: true, attributes: true, characterData: true });
    window.__listChanges = seen;
    window.__listHead = list.firstElementChild;
  });
}

/** The changes recorded since `watchList`, and whether the list was rebuilt. */
export function listChanges(page) {
  return page.evaluate(() => ({
    changes: Array.from(new Set(window.__listChanges)),
    rebuilt: document.getElementById("list").firstElementChild !== window.__listHead,
  }));
}

/** Lets the page handle everything already due: answers the host sent and what they set off.
    Each hop is one task through a message channel, the way the fake host delivers answers. */
export async function flush(page, hops = 6) {
  for (let i = 0; i < hops; i++) {
    await page.evaluate(() => new Promise((resolve) => {
      const channel = new MessageChannel();
      channel.port1.onmessage = () => { channel.port1.close(); resolve(); };
      channel.port2.postMessage(null);
    }));
  }
}
