// Installer jobs, the manager's update, the notice banner and the help dialog.
//
// The host runs one installer job at a time: a product's installer download or the manager's own
// update. The page starts product jobs from the row and card buttons, polls the host's install
// state while a job runs, paints the job into its row (or into the update button and panel) and
// holds the final text for a while before dropping it.
import { ui, el, byId, call, textOf, cacheAddress, BANNERS, IS_WINDOWS, OS_NAME } from "./shared.js";
import { refresh, render } from "./list.js";

/** Product id under which the host runs the manager's own update. */
export const MANAGER = "vanto-manager";

const POLL_MS = 250;
const HOLD_MS = { short: 6000, failed: 20000, delivered: 120000 };
const MIB = 1048576;

const TEXT = {
  couldNotStart: "Could not start",
  updateFailed: "Update failed",
  handOverFailed: "Could not start the installer",
  notCompleted: "Installation did not complete. Use Download and run the installer yourself.",
  failed: "Failed",
  updateRequired: "Update required",
  updateAvailable: "New update available",
  updateTitle: "Update to ",
  starting: "Starting the download",
  applying: IS_WINDOWS
    ? "Closing · double-click the installer shown in Explorer"
    : "Restarting · the macOS installer opens in a moment",
  ready: IS_WINDOWS
    ? "Ready to install. The installer goes to your Downloads folder and Explorer shows it. Double-click it; the app closes now and comes back when the update is done."
    : "Ready to install. The app closes, the macOS installer runs, and VANTO Plugdock comes back when it's done.",
  go: IS_WINDOWS ? "Save installer and close" : "Install and restart",
  cancel: "Cancel",
  close: "Close",
  skip: "Skip",
  catalogue: "Catalogue ",
  helpFoot: "VANTO PLUGDOCK ",
};

const STAGE_TEXT = {
  verifying: "Checking the download",
  checking: "Checking the signature",
  installing: "Installer is running",
  cancelled: "Cancelled",
};

// ---- small readers for outside values: a wrong type reads as empty ----

const str = textOf;
const num = (v, fallback) => (typeof v === "number" && Number.isFinite(v) ? v : fallback);
const offer = () => (ui.state && typeof ui.state.appUpdate === "object" && ui.state.appUpdate) || {};
const notice = () => (ui.state && typeof ui.state.notice === "object" && ui.state.notice) || null;
const isManagerJob = (j) => !!j && j.product === MANAGER;
const managerJob = () => (isManagerJob(ui.job) ? ui.job : null);
const runs = (j) => !!j && j.running === true;

/** Writes a text only when it differs, so polling doesn't touch unchanged nodes. */
function setText(node, text) {
  if (node && node.textContent !== text) node.textContent = text;
}

const percent = (fraction) => Math.round(fraction * 100);
const mib = (bytes) => (num(bytes, 0) / MIB).toFixed(1);

// ---- job texts ----

/** The long text of a job, shown in its row and in the update panel. */
export function jobText(j) {
  if (!j) return "";
  const stage = str(j.stage);
  if (stage === "downloading") {
    let text = "Downloading";
    const fraction = num(j.fraction, -1);
    if (fraction >= 0) text += " · " + percent(fraction) + "%";
    if (num(j.total, 0) > 0) text += " · " + mib(j.received) + "/" + mib(j.total) + " MB";
    const attempt = num(j.attempt, 0);
    if (attempt > 1) text += " · try " + attempt;
    return text;
  }
  if (Object.prototype.hasOwnProperty.call(STAGE_TEXT, stage)) return STAGE_TEXT[stage];
  if (stage === "failed") return str(j.error) || str(j.message) || TEXT.failed;
  return str(j.message);
}

/** The short text of a job, shown on the header's update button. */
export function jobShort(j) {
  if (!j) return "…";
  switch (j.stage) {
    case "downloading": {
      const fraction = num(j.fraction, -1);
      return fraction >= 0 ? percent(fraction) + " %" : "Loading";
    }
    case "verifying":
    case "checking":
      return "Checking";
    case "failed":
      return "Failed";
    default:
      return "…";
  }
}

/** The current job when it belongs to the product, else null. */
export function jobFor(p) {
  return ui.job && p && p.id && ui.job.product === p.id ? ui.job : null;
}

// ---- records made by the page ----

function failureRecord(product, answer, fallback) {
  const error = answer && typeof answer === "object" ? str(answer.error) : "";
  return { product, stage: "failed", running: false, error: error || fallback };
}

function startedRecord(product) {
  return { product, stage: "downloading", running: true, fraction: -1, received: 0, total: 0, attempt: 1 };
}

/** Shows a job until its hold ends; a record replaced in the meantime is left alone. */
function holdJob(record, ms) {
  setTimeout(() => {
    if (ui.job !== record) return;
    ui.job = null;
    render();
  }, ms);
}

// ---- product actions ----

/** Runs a row or card action for a product: "landing", "cancel", "install" or "download". */
export async function act(p, what) {
  if (!p || typeof p !== "object") return;
  if (what === "landing") {
    const url = str(p.landingUrl) || str(p.shopUrl);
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
    holdJob(record, HOLD_MS.short);
    return;
  }
  ui.job = startedRecord(p.id);
  render();
  startPolling();
}

// ---- polling ----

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
  if (!state || typeof state !== "object") return;
  ui.job = state;
  if (runs(state)) {
    paintJob();
    return;
  }
  stopPolling();
  await refresh();
  settleJob();
}

const productInState = (id) => (Array.isArray(ui.state.products) ? ui.state.products : [])
  .find((p) => p && p.id === id);

/** After a job ended and the state was refreshed: rewrite, select and hold its final state. */
function settleJob() {
  let j = ui.job;
  if (!j || runs(j)) return; // a new job started meanwhile; its own polling settles it

  if (j.stage === "done" && !str(j.delivered)) {
    const p = productInState(j.product);
    if (p && !(p.installed === true && p.update !== true)) {
      j = { ...j, stage: "failed", running: false, error: TEXT.notCompleted };
      ui.job = j;
    }
  }

  if (j.stage === "failed" && !str(j.delivered) && str(j.product) && j.product !== MANAGER) {
    ui.failedInstall.add(j.product);
    if (ui.picked !== j.product) {
      ui.picked = j.product;
      ui.askRemove = null;
      ui.removePlan = null;
    }
    render();
  }

  holdJob(j, holdFor(j));
}

function holdFor(j) {
  if (j.stage === "failed") return HOLD_MS.failed;
  if (str(j.delivered) && IS_WINDOWS) return HOLD_MS.delivered;
  return HOLD_MS.short;
}

// ---- painting a job ----

function rowFor(id) {
  const list = byId("list");
  if (!list) return null;
  // Compared as data, never put into a selector: product ids come from the catalogue.
  return Array.from(list.querySelectorAll(".prow")).find((row) => row.dataset.id === id) || null;
}

/** Paints the current job into its row, or into the update button and panel for the manager. */
export function paintJob() {
  const j = ui.job;
  if (!j) return;
  if (isManagerJob(j)) {
    paintAppUpdate();
    return;
  }
  const row = rowFor(j.product);
  if (!row) return;

  const meta = row.querySelector(".pmeta");
  if (meta) {
    let span = meta.querySelector("span");
    if (!span) span = meta.appendChild(el("span"));
    setText(span, jobText(j));
    span.classList.toggle("warn", j.stage === "failed");
  }
  row.classList.toggle("busy", runs(j));
  const prog = String(Math.max(0, Math.min(1, num(j.fraction, -1) >= 0 ? j.fraction : 0)));
  if (row.style.getPropertyValue("--prog") !== prog) row.style.setProperty("--prog", prog);
}

// ---- the manager's update ----

/** The header's update button: shown while there is an offer or the manager's job runs. */
export function paintAppUpdate() {
  const button = byId("appUpd");
  if (!button) return;
  const state = str(offer().state);
  const job = managerJob();
  const busy = runs(job);
  if (!(state === "available" || state === "required" || busy)) {
    button.hidden = true;
    return;
  }
  button.hidden = false;
  button.classList.toggle("must", state === "required");
  button.classList.toggle("busy", busy);
  button.disabled = busy;
  setText(button, busy ? jobShort(job) : state === "required" ? TEXT.updateRequired : TEXT.updateAvailable);
  paintUpd();
}

/** The panel's phase: the first whose condition holds. */
function updPhase() {
  const job = managerJob();
  if (ui.updApplying) {
    return { status: TEXT.applying, warn: false, prog: 1, skip: null, go: null };
  }
  if (runs(job)) {
    const prog = job.stage === "downloading" ? Math.max(0, num(job.fraction, 0)) : 1;
    return { status: jobText(job), warn: false, prog, skip: TEXT.cancel, go: null };
  }
  if (job && job.stage === "failed") {
    const status = str(job.error) || str(job.message) || TEXT.updateFailed;
    return { status, warn: true, prog: 0, skip: TEXT.close, go: null };
  }
  if (offer().ready === true) {
    return { status: TEXT.ready, warn: false, prog: 1, skip: TEXT.skip, go: TEXT.go };
  }
  return { status: TEXT.starting, warn: false, prog: 0, skip: TEXT.cancel, go: null };
}

function showButton(button, label) {
  if (!button) return;
  button.hidden = label === null;
  if (label !== null) setText(button, label);
}

/** Paints the update panel over the display; hidden unless it was opened. */
export function paintUpd() {
  const panel = byId("upd");
  if (!panel) return;
  panel.hidden = !ui.updOpen;
  if (!ui.updOpen) return;

  const phase = updPhase();
  setText(byId("updTitle"), TEXT.updateTitle + str(offer().version));
  const sub = byId("updSub");
  if (sub) {
    setText(sub, phase.status);
    sub.classList.toggle("warn", phase.warn);
  }
  const bar = byId("updBar");
  if (bar) bar.style.setProperty("--prog", String(Math.min(1, phase.prog)));
  showButton(byId("updSkip"), phase.skip);
  showButton(byId("updGo"), phase.go);
}

async function onUpdateButton() {
  ui.updOpen = true;
  ui.updApplying = false;
  paintUpd();
  if (offer().ready === true) return;

  const answer = await call("startAppUpdate");
  if (!answer || answer.ok !== true) {
    ui.job = failureRecord(MANAGER, answer, TEXT.updateFailed);
    paintUpd();
    return;
  }
  // An earlier manager job (a held failure) would otherwise show until the first poll answers.
  if (isManagerJob(ui.job)) ui.job = null;
  paintUpd();
  startPolling();
}

async function onUpdSkip() {
  if (runs(managerJob())) await call("cancelInstall", MANAGER);
  await call("skipAppUpdate");
  ui.updOpen = false;
  ui.updApplying = false;
  paintUpd();
  await refresh();
}

async function onUpdGo() {
  ui.updApplying = true;
  paintUpd();
  const answer = await call("applyAppUpdate");
  if (answer && answer.ok === true) return; // the host closes the program
  ui.updApplying = false;
  ui.job = failureRecord(MANAGER, answer, TEXT.handOverFailed);
  paintUpd();
}

/** Wires the header's update button. */
export function wireUpdateButton() {
  const button = byId("appUpd");
  if (button) button.addEventListener("click", onUpdateButton);
}

/** Wires the update panel's two buttons. */
export function wireUpdatePanel() {
  const skip = byId("updSkip");
  const go = byId("updGo");
  if (skip) skip.addEventListener("click", onUpdSkip);
  if (go) go.addEventListener("click", onUpdGo);
}

// ---- the notice banner ----

/** Shows the state's notice over the display; an unchanged image is never reloaded. */
export function paintNotice() {
  const banner = byId("banner");
  const image = byId("bannerImg");
  if (!banner || !image) return;
  const n = notice();
  const address = n ? cacheAddress(n.image, BANNERS) : "";
  if (!address) {
    banner.hidden = true;
    ui.bannerShown = "";
    return;
  }
  if (address !== ui.bannerShown) {
    image.src = address;
    ui.bannerShown = address;
  }
  banner.classList.toggle("link", !!str(n.url));
  banner.hidden = false;
}

/** Wires the banner's click (its link) and its cross (dismiss). */
export function wireBanner() {
  const banner = byId("banner");
  const cross = byId("bannerX");
  if (banner) {
    banner.addEventListener("click", () => {
      const n = notice();
      const url = n ? str(n.url) : "";
      if (url) call("openUrl", url);
    });
  }
  if (cross) {
    cross.addEventListener("click", async (event) => {
      event.stopPropagation();
      const n = notice();
      if (n) await call("dismissNotice", n.id);
      await refresh();
    });
  }
}

// ---- help dialog and footer hint ----

/** Opens the help dialog with the support address and the version line. */
export function openHelp() {
  const mail = byId("helpMail");
  if (mail) mail.value = str(ui.state.supportMail);
  setText(byId("helpFoot"), TEXT.helpFoot + str(ui.state.appVersion) + " · " + OS_NAME.toUpperCase());
  const backdrop = byId("helpBackdrop");
  if (backdrop) backdrop.classList.add("open");
}

export function closeHelp() {
  const backdrop = byId("helpBackdrop");
  if (backdrop) backdrop.classList.remove("open");
}

const helpIsOpen = () => {
  const backdrop = byId("helpBackdrop");
  return !!backdrop && backdrop.classList.contains("open");
};

/** The support address stands in a read-only field: focusing it marks the whole address. */
function wireMailField(mail) {
  let selectedOnFocus = false;
  mail.addEventListener("focus", () => {
    mail.select();
    selectedOnFocus = true;
  });
  // A click's mouse-up would otherwise put the caret back and undo the selection in some engines.
  mail.addEventListener("mouseup", (event) => {
    if (selectedOnFocus) event.preventDefault();
    selectedOnFocus = false;
  });
}

/** Wires the help button, the dialog's buttons, its backdrop and the Escape key. */
export function wireHelp() {
  const on = (id, handler) => {
    const node = byId(id);
    if (node) node.addEventListener("click", handler);
  };
  on("helpBtn", openHelp);
  on("helpClose", closeHelp);
  on("helpDownloads", () => {
    const url = str(ui.state.downloadsUrl);
    if (url) call("openUrl", url);
  });
  on("helpWrite", () => call("contactSupport"));

  const mail = byId("helpMail");
  if (mail) wireMailField(mail);
  const backdrop = byId("helpBackdrop");
  if (backdrop) {
    backdrop.addEventListener("click", (event) => {
      if (event.target === backdrop) closeHelp();
    });
  }
  document.addEventListener("keydown", (event) => {
    if (event.key === "Escape" && helpIsOpen()) closeHelp();
  });
}

/** The footer's catalogue date. */
export function hint() {
  const fetchedAt = str(ui.state.fetchedAt);
  setText(byId("hint"), fetchedAt ? TEXT.catalogue + fetchedAt.slice(0, 10) : "");
}
