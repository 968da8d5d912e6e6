// The page's rules over the host's answers, by table, under node: no browser, no page.
import { test } from "node:test";
import assert from "node:assert/strict";
import {
  MANAGER, TEXT, textOf, findProduct, visibleProducts, isCurrent, cmpVersion, shownLocations, detailFor,
  cardKicker, jobFor, jobText, jobShort, jobProgress, failureRecord, startedRecord, settleVerdict, holdFor,
  deliveredAndCurrent, stillFailing, metaFor, actionFor, cardActions, landingOf, closeQuestion, refreshNote, hintText,
} from "../../WebUI/page/rules.js";

const product = (id, extra = {}) => ({ id, name: id.toUpperCase(), tagline: "t " + id, latest: "", installed: false, ...extra });
const state = (...products) => ({ products });
const DONE = "Saved to Downloads. Double-click the installer in the Explorer window, then come back here.";

test("text guard: strings as they are, numbers written out, anything else empty", () => {
  const cases = [["a", "a"], [12, "12"], [1.5, "1.5"], [null, ""], [undefined, ""], [true, ""], [{ toString: 1 }, ""], [["x"], ""]];
  for (const [value, text] of cases) assert.equal(textOf(value), text, JSON.stringify(value));
});

test("versions compare by the leading number of each part", () => {
  const cases = [
    ["1.10.0", "1.9.0", 1], ["1.2.0", "1.10.0", -1], ["1.0", "1.0.0", 0], ["2.0", "2.0-beta", 0],
    ["2.1-beta", "2.0", 1], ["", "0", 0], ["x", "0.0", 0], [null, "0.1", -1], ["1.007", "1.7", 0],
    ["99999999999999999999.1", "99999999999999999998.9", 1], [3, "2.9", 1],
  ];
  for (const [a, b, order] of cases) {
    assert.equal(cmpVersion(a, b), order, `${a} vs ${b}`);
    assert.equal(cmpVersion(b, a), -order || 0, `${b} vs ${a}`);
  }
});

test("installed and current; product lookup by id; visible products in state order", () => {
  const cases = [
    [{ installed: true }, true], [{ installed: true, update: false }, true], [{ installed: true, update: true }, false],
    [{ installed: true, update: "yes" }, true], [{ installed: "true" }, false], [{}, false],
  ];
  for (const [p, current] of cases) assert.equal(isCurrent(p), current, JSON.stringify(p));

  const s = state(product("a", { latest: "1.0" }), "junk", null, product("b"), product("c", { installed: true }),
    product("d", { orphan: true }), product("e", { latest: 5 }), [product("f", { latest: "1" })]);
  assert.deepEqual(visibleProducts(s).map((p) => p.id), ["a", "c", "d", "e"]);
  assert.equal(findProduct(s, "b").name, "B");
  assert.equal(findProduct(s, "f"), undefined);
  assert.equal(findProduct({ products: "no" }, "a"), undefined);
  assert.deepEqual(visibleProducts(null), []);
});

test("shown locations: per format the highest version, in order of first appearance", () => {
  const p = { locations: [
    { format: "VST3", scope: "user", version: "1.2.0" }, { format: "AU", scope: "system", version: "2.0" },
    { format: "VST3", scope: "system", version: "1.10.0" }, null, { format: "VST3", scope: "x", version: "1.10" },
  ] };
  assert.deepEqual(shownLocations(p).map((l) => [l.format, l.version, l.scope]), [["VST3", "1.10.0", "system"], ["AU", "2.0", "system"]]);
  assert.equal(detailFor(p), "VST3 · AU");
  assert.deepEqual(shownLocations({ locations: "bad" }), []);
});

test("card kicker", () => {
  const cases = [
    [{ installed: true, installedVersion: "1.0", latest: "1.2", latestChannel: "stable" }, "installed 1.0 · latest 1.2"],
    [{ installed: false, installedVersion: "1.0", latest: "2.0", latestChannel: "beta" }, "latest 2.0 beta"],
    [{ installed: true, installedVersion: "" }, "no release yet"],
    [{ installed: true, installedVersion: "3.0" }, "installed 3.0 · no release yet"],
  ];
  for (const [p, text] of cases) assert.equal(cardKicker(p), text);
});

test("job texts, long and short", () => {
  const cases = [
    [{ stage: "downloading", fraction: 0.5, received: 5242880, total: 10485760, attempt: 1 }, "Downloading · 50% · 5.0/10.0 MB", "50 %"],
    [{ stage: "downloading", fraction: -1, received: 0, total: -1, attempt: 2 }, "Downloading · try 2", "Loading"],
    [{ stage: "downloading", fraction: 0.005, total: 0, attempt: 1 }, "Downloading · 1%", "1 %"],
    [{ stage: "downloading", fraction: "0.5" }, "Downloading", "Loading"],
    [{ stage: "verifying" }, "Checking the download", "Checking"],
    [{ stage: "checking" }, "Checking the signature", "Checking"],
    [{ stage: "installing" }, "Installer is running", "…"],
    [{ stage: "cancelled", message: "m" }, "Cancelled", "…"],
    [{ stage: "failed", error: "E", message: "M" }, "E", "Failed"],
    [{ stage: "failed", error: "", message: "M" }, "M", "Failed"],
    [{ stage: "failed" }, "Failed", "Failed"],
    [{ stage: "done", message: DONE }, DONE, "…"],
    [{ stage: "idle" }, "", "…"],
    [{ stage: "toString" }, "", "…"],
    [null, "", "…"],
  ];
  for (const [j, long, short] of cases) {
    assert.equal(jobText(j), long, JSON.stringify(j));
    assert.equal(jobShort(j), short, JSON.stringify(j));
  }
  const progress = [[{ fraction: 0.25 }, 0.25], [{ fraction: -1 }, 0], [{ fraction: 2 }, 1], [{}, 0], [{ fraction: NaN }, 0]];
  for (const [j, fill] of progress) assert.equal(jobProgress(j), fill);
});

test("jobFor belongs to the product only", () => {
  const job = { product: "a" };
  assert.equal(jobFor(job, { id: "a" }), job);
  assert.equal(jobFor(job, { id: "b" }), null);
  assert.equal(jobFor(null, { id: "a" }), null);
  assert.equal(jobFor({ product: "" }, { id: "" }), null);
});

test("records made by the page", () => {
  assert.deepEqual(failureRecord("a", { ok: false, error: "Another installation is already running" }, "Could not start"),
    { product: "a", stage: "failed", running: false, error: "Another installation is already running" });
  assert.deepEqual(failureRecord("a", null, "Could not start").error, "Could not start");
  assert.deepEqual(failureRecord("a", { ok: false }, "Update failed").error, "Update failed");
  assert.deepEqual(startedRecord("a"), { product: "a", stage: "downloading", running: true, fraction: -1, received: 0, total: 0, attempt: 1 });
});

test("the settle verdict of a finished job", () => {
  const s = state(product("new"), product("cur", { installed: true }), product("upd", { installed: true, update: true }));
  const cases = [
    // job, rewritten to failed, product selected
    [{ product: "new", stage: "done", delivered: "" }, true, "new"],
    [{ product: "upd", stage: "done", delivered: "" }, true, "upd"],
    [{ product: "cur", stage: "done", delivered: "" }, false, null],
    [{ product: "gone", stage: "done", delivered: "" }, false, null],
    [{ product: "new", stage: "done", delivered: "C:/x.exe" }, false, null],
    [{ product: "new", stage: "failed", error: "E", delivered: "" }, false, "new"],
    [{ product: "new", stage: "failed", delivered: "C:/x.exe" }, false, null],
    [{ product: MANAGER, stage: "failed", delivered: "" }, false, null],
    [{ product: "", stage: "failed" }, false, null],
    [{ product: "new", stage: "cancelled" }, false, null],
  ];
  for (const [job, rewritten, select] of cases) {
    const verdict = settleVerdict(job, s);
    assert.equal(verdict.select, select, JSON.stringify(job));
    if (rewritten) assert.deepEqual(verdict.job, { ...job, stage: "failed", running: false, error: TEXT.notCompleted });
    else assert.equal(verdict.job, job);
  }
});

test("holds, delivered-and-current and the failed products kept", () => {
  const holds = [
    [{ stage: "failed", delivered: "x" }, true, 20000], [{ stage: "done", delivered: "x" }, true, 120000],
    [{ stage: "done", delivered: "x" }, false, 6000], [{ stage: "done" }, true, 6000], [{ stage: "cancelled" }, true, 6000],
  ];
  for (const [j, windows, ms] of holds) assert.equal(holdFor(j, windows), ms, JSON.stringify([j, windows]));

  const s = state(product("new"), product("cur", { installed: true }), product("upd", { installed: true, update: true }));
  assert.equal(deliveredAndCurrent({ product: "cur", stage: "done", delivered: "x" }, s), true);
  assert.equal(deliveredAndCurrent({ product: "upd", stage: "done", delivered: "x" }, s), false);
  assert.equal(deliveredAndCurrent({ product: "cur", stage: "done", delivered: "" }, s), false);
  assert.equal(deliveredAndCurrent({ product: "cur", stage: "failed", delivered: "x" }, s), false);
  assert.equal(deliveredAndCurrent(null, s), false);
  assert.deepEqual(stillFailing(new Set(["new", "cur", "upd", "gone"]), s), ["new", "upd"]);
});

test("the row's meta and action", () => {
  const running = { product: "a", stage: "downloading", running: true, fraction: -1 };
  const failed = { product: "a", stage: "failed", running: false, error: "E" };
  const cases = [
    // product, job, Windows action, other action, meta
    [product("a", { latest: "1" }), null, "Download:go:install", "Install:go:install", "t a"],
    [product("a", { latest: "1" }), running, "Cancel::cancel", "Cancel::cancel", "Downloading"],
    [product("a", { latest: "1" }), failed, "Download:go:install", "Install:go:install", "E"],
    [product("a", { installed: true, update: true }), null, "Download:go:install", "Update:go:install", "t a"],
    [product("a", { installed: true }), null, "Up to date", "Up to date", "t a"],
    [product("a", { installed: true, orphan: true, tagline: "" }), null, "Up to date", "Up to date", "Installed, not in catalog"],
  ];
  const shown = (a) => (a.status ? a.status : [a.label, a.variant, a.what].join(":"));
  for (const [p, job, windows, other, meta] of cases) {
    assert.equal(shown(actionFor(p, job, true)), windows);
    assert.equal(shown(actionFor(p, job, false)), other);
    assert.equal(metaFor(p, job), meta);
  }
});

test("the card's buttons", () => {
  const running = { product: "a", running: true };
  const shop = { shopUrl: "https://shop" };
  const cases = [
    // product, job, failed, Windows buttons, other buttons
    [product("a", { latest: "1", ...shop }), null, false, ["Download:go:install", "Learn more ↗:out:landing"],
      ["Install:go:install", "Download::download", "Learn more ↗:out:landing"]],
    [product("a", { latest: "1" }), running, false, [], []],
    [product("a", { installed: true, update: true, latest: "2" }), null, true, ["Uninstall:risk:uninstall"],
      ["Download:go:download", "Uninstall:risk:uninstall"]],
    [product("a", { installed: true, update: true, latest: "2" }), null, false, ["Uninstall:risk:uninstall"], ["Uninstall:risk:uninstall"]],
    [product("a", { installed: true, landingUrl: "https://l" }), running, false, ["Learn more ↗:out:landing"], ["Learn more ↗:out:landing"]],
  ];
  const shown = (list) => list.map((b) => [b.label, b.variant, b.what].join(":"));
  for (const [p, job, failed, windows, other] of cases) {
    const set = new Set(failed ? [p.id] : []);
    assert.deepEqual(shown(cardActions(p, job, set, true)), windows);
    assert.deepEqual(shown(cardActions(p, job, set, false)), other);
  }
  assert.equal(landingOf({ landingUrl: "L", shopUrl: "S" }), "L");
  assert.equal(landingOf({ landingUrl: "", shopUrl: "S" }), "S");
  assert.equal(landingOf({ landingUrl: { en: "x" } }), "");
});

test("closing the remove question forgets its plan and nothing else", () => {
  const s = { askRemove: "a", removePlan: { count: 1 }, picked: "a", cardMsg: { id: "a" } };
  closeQuestion(s);
  assert.deepEqual(s, { askRemove: null, removePlan: null, picked: "a", cardMsg: { id: "a" } });
});

test("the footer's word after a catalogue refresh, and its hint", () => {
  const offline = "Offline - showing last known state";
  const cases = [
    // answer, previous note, note
    [{ ok: true, fromCache: true, message: offline }, "", offline],
    [{ ok: false, fromCache: false, message: "Catalog unavailable" }, offline, "Catalog unavailable"],
    [{ ok: true, fromCache: false, message: "Catalog updated" }, offline, ""],
    [null, offline, offline],
    [false, "", ""],
    [{ ok: false }, offline, ""],
    [{ ok: true, fromCache: "yes", message: "odd" }, offline, ""],
  ];
  for (const [answer, previous, note] of cases) assert.equal(refreshNote(answer, previous), note, JSON.stringify([answer, previous]));

  const hints = [
    [{ fetchedAt: "2026-09-21T16:54:04.123+02:00" }, "", "Catalogue 2026-09-21"],
    [{ fetchedAt: "2026-09-21T16:54:04.123+02:00" }, offline, offline],
    [{ fetchedAt: "" }, "", ""],
    [{ fetchedAt: { toString: 1 } }, "", ""],
    [null, "", ""],
  ];
  for (const [state, note, text] of hints) assert.equal(hintText(state, note), text, JSON.stringify([state, note]));
});
