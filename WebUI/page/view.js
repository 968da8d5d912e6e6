// The page's one owner of `refresh` and `render`, and of what the user's actions set off: starting
// and polling installer jobs, selecting a product, the card's uninstall flow. The modules below
// build and paint; they get the actions they need from here as arguments and never import upward.
import { ui, byId, call, IS_WINDOWS } from "./shared.js";
import {
  isObject, textOf, idOf, visibleProducts, stillFailing, runs, landingOf, closeQuestion,
  failureRecord, startedRecord, settleVerdict, holdFor,
} from "./rules.js";
import { buildList, markRows, cardClosing, rebuildWaitsForRelease } from "./list.js";
import { paintJob, hint, paintAppUpdate, paintNotice } from "./jobs.js";
import { buildStage } from "./stage.js";

const POLL_MS = 250;
const HOLD_START_FAILED_MS = 6000;

const TEXT = {
  couldNotStart: "Could not start",
  nothingToRemove: "Nothing to remove",
  removing: "Removing…",
  couldNotRemove: "Could not remove",
};

let selectionGen = 0; // a delayed rebuild after closing a card runs only if no newer selection came

// ---- refresh and render ----

/** Fetches the UI state and repaints the page; an empty answer keeps the previous state. */
export async function refresh() {
  const next = await call("getState");
  if (isObject(next)) ui.state = next;
  ui.failedInstall = new Set(stillFailing(ui.failedInstall, ui.state));
  render();
  hint();
  paintAppUpdate();
  paintNotice();
}

const LIST_ACTIONS = { act, cardAct, select: selectProduct };

/** Rebuilds the list section, then brings the creatures and the running job's row up to date. */
export function render() {
  const section = byId("list");
  if (!section) return;
  if (rebuildWaitsForRelease(section, render)) return;
  const visible = visibleProducts(ui.state);
  if (!buildList(section, visible, LIST_ACTIONS)) return;
  markCreatures();
  buildStage(selectProduct);
  paintJob();
}

// ---- selection ----

function markCreatures() {
  for (const [id, being] of ui.beings) {
    if (being && typeof being.setSelected === "function") being.setSelected(id === ui.picked);
  }
}

/** Toggles the selection; an open card first closes, then the list is rebuilt. */
export function selectProduct(id) {
  ui.picked = ui.picked === id ? null : id;
  closeQuestion(ui);
  if (ui.cardMsg && ui.cardMsg.id !== ui.picked) ui.cardMsg = null;
  markRows();
  markCreatures();

  const gen = ++selectionGen;
  ui.cardOpenFor = null;
  if (!cardClosing(() => gen === selectionGen && render())) render();
}

// ---- product jobs ----

/** Shows a job until its hold ends; a record replaced in the meantime is left alone. */
function holdJob(record, ms) {
  setTimeout(() => {
    if (ui.job !== record) return;
    ui.job = null;
    render();
  }, ms);
}

/** Runs a row or card action for a product: "landing", "cancel", "install" or "download". */
export async function act(p, what) {
  if (!isObject(p)) return;
  if (what === "landing") {
    const url = landingOf(p);
    if (url) await call("openUrl", url);
    return;
  }
  if (what === "cancel") {
    await call("cancelInstall", p.id);
    return;
  }
  if (what !== "install" && what !== "download") return;

  const answer = await call(what === "install" ? "startInstall" : "startDownload", p.id);
  if (!answer || !answer.ok) {
    const record = failureRecord(p.id, answer, TEXT.couldNotStart);
    ui.job = record;
    render();
    holdJob(record, HOLD_START_FAILED_MS);
    return;
  }
  ui.job = startedRecord(p.id);
  render();
  startPolling();
}

/** Polls the host's install state every 250 ms; there is only ever one poller. */
export function startPolling() {
  if (ui.pollTimer) return;
  ui.pollTimer = setInterval(pollOnce, POLL_MS);
}

function stopPolling() {
  if (!ui.pollTimer) return;
  clearInterval(ui.pollTimer);
  ui.pollTimer = null;
}

// Ticks don't wait for each other: with a slow host several answers are in flight, and each one
// is handled on its own. A final answer arriving after the timer stopped settles the job again,
// to the same effect.
async function pollOnce() {
  const state = await call("getInstallState");
  if (!isObject(state)) return;
  ui.job = state;
  if (runs(state)) {
    paintJob();
    return;
  }
  stopPolling();
  await refresh();
  settleJob();
}

/** After a job ended and the state was refreshed: rewrite, select and hold its final state. */
function settleJob() {
  if (!ui.job || runs(ui.job)) return; // a new job started meanwhile; its own polling settles it
  const { job, select } = settleVerdict(ui.job, ui.state);
  ui.job = job;
  if (select !== null) {
    ui.failedInstall.add(select);
    if (ui.picked !== select) {
      ui.picked = select;
      closeQuestion(ui);
    }
    render();
  }
  holdJob(job, holdFor(job, IS_WINDOWS));
}

// ---- the card's uninstall flow ----

function setCardMsg(p, text, warn) {
  ui.cardMsg = { id: idOf(p), text, warn };
}

/** The card's own actions: "uninstall" asks, "keep" withdraws the question, "remove" removes. */
export async function cardAct(p, what) {
  if (what === "uninstall") return askToRemove(p);
  if (what === "keep") {
    closeQuestion(ui);
    render();
    return;
  }
  if (what === "remove") return removeProduct(p);
}

async function askToRemove(p) {
  ui.removePlan = null;
  const plan = await call("uninstallPlan", idOf(p));
  if (!isObject(plan) || !(typeof plan.count === "number" && plan.count > 0)) {
    setCardMsg(p, TEXT.nothingToRemove, true);
    render();
    return;
  }
  ui.removePlan = plan;
  ui.askRemove = idOf(p);
  render();
}

async function removeProduct(p) {
  ui.askRemove = null;
  setCardMsg(p, TEXT.removing, false);
  render();
  const answer = await call("uninstallProduct", idOf(p));
  const ok = isObject(answer) && answer.ok === true;
  const message = isObject(answer) ? textOf(answer.message) : "";
  setCardMsg(p, message || TEXT.couldNotRemove, !ok);
  ui.removePlan = null;
  await refresh();
}
