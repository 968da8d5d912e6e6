// Painting installer jobs, the manager's update, the notice banner and the help dialog.
//
// The host runs one installer job at a time: a product's installer download or the manager's own
// update. This module paints the job into its row (or into the update button and panel); starting,
// polling and holding jobs is the view's (`page/view.js`), which hands in what the buttons here need.
import { ui, el, byId, call, IS_WINDOWS, OS_NAME } from "./shared.js";
import {
  MANAGER, BANNERS, textOf, isObject, cacheAddress, runs, isManagerJob, jobText, jobShort, jobProgress,
  failureRecord, hintText,
} from "./rules.js";
import { rowOf } from "./list.js";

const TEXT = {
  updateFailed: "Update failed",
  handOverFailed: "Could not start the installer",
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
  helpFoot: "VANTO PLUGDOCK ",
};

const str = textOf;
const offer = () => (isObject(ui.state) && isObject(ui.state.appUpdate) && ui.state.appUpdate) || {};
const notice = () => (isObject(ui.state) && isObject(ui.state.notice) && ui.state.notice) || null;
const managerJob = () => (isManagerJob(ui.job) ? ui.job : null);

/** Writes a text only when it differs, so polling doesn't touch unchanged nodes. */
function setText(node, text) {
  if (node && node.textContent !== text) node.textContent = text;
}

// ---- painting a job ----

/** Paints the current job into its row, or into the update button and panel for the manager. */
export function paintJob() {
  const j = ui.job;
  if (!j) return;
  if (isManagerJob(j)) {
    paintAppUpdate();
    return;
  }
  const row = rowOf(j.product);
  if (!row) return;

  const meta = row.querySelector(".pmeta");
  if (meta) {
    let span = meta.querySelector("span");
    if (!span) span = meta.appendChild(el("span"));
    setText(span, jobText(j));
    span.classList.toggle("warn", j.stage === "failed");
  }
  row.classList.toggle("busy", runs(j));
  const prog = String(jobProgress(j));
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
    const prog = job.stage === "downloading" ? jobProgress(job) : 1;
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
function paintUpd() {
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
  if (bar) bar.style.setProperty("--prog", String(phase.prog));
  showButton(byId("updSkip"), phase.skip);
  showButton(byId("updGo"), phase.go);
}

async function onUpdateButton(startPolling) {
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

async function onUpdSkip(refresh) {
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

/** Wires the header's update button; a started update is polled by `startPolling`. */
export function wireUpdateButton(startPolling) {
  const button = byId("appUpd");
  if (button) button.addEventListener("click", () => onUpdateButton(startPolling));
}

/** Wires the update panel's two buttons; closing the panel ends with `refresh`. */
export function wireUpdatePanel(refresh) {
  const skip = byId("updSkip");
  const go = byId("updGo");
  if (skip) skip.addEventListener("click", () => onUpdSkip(refresh));
  if (go) go.addEventListener("click", onUpdGo);
}

// ---- the notice banner ----

/** Shows the state's notice over the display; an unchanged image is never reloaded. */
export function paintNotice() {
  const banner = byId("banner");
  const image = byId("bannerImg");
  if (!banner || !image) return;
  const n = notice();
  const address = n ? cacheAddress(n.image, BANNERS, document.baseURI) : "";
  if (!address) {
    banner.hidden = true;
    ui.bannerShown = "";
    return;
  }
  if (address !== ui.bannerShown) {
    image.src = address;
    ui.bannerShown = address;
  }
  const link = !!str(n.url);
  banner.classList.toggle("link", link);
  // The link is a button over the image, so that the keyboard reaches it and it has a name.
  const open = byId("bannerOpen");
  if (open) open.hidden = !link;
  banner.hidden = false;
}

/** Wires the banner's click (its link; the link's button's click comes here too) and its cross
    (dismiss, then `refresh`). */
export function wireBanner(refresh) {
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

// While the dialog is open, focus stays inside it; when it closes, focus goes back to where it was.
let focusBeforeHelp = null;

const helpControls = () => {
  const backdrop = byId("helpBackdrop");
  return backdrop ? Array.from(backdrop.querySelectorAll("button, input")).filter((n) => !n.disabled) : [];
};

/** Opens the help dialog with the support address and the version line, and moves focus into it. */
function openHelp() {
  const mail = byId("helpMail");
  if (mail) mail.value = str(ui.state.supportMail);
  setText(byId("helpFoot"), TEXT.helpFoot + str(ui.state.appVersion) + " · " + OS_NAME.toUpperCase());
  const backdrop = byId("helpBackdrop");
  if (!backdrop || helpIsOpen()) return;
  focusBeforeHelp = document.activeElement;
  backdrop.classList.add("open");
  const first = helpControls()[0];
  if (first) first.focus();
}

function closeHelp() {
  const backdrop = byId("helpBackdrop");
  if (!backdrop || !helpIsOpen()) return;
  backdrop.classList.remove("open");
  const back = focusBeforeHelp;
  focusBeforeHelp = null;
  if (back && back.isConnected && typeof back.focus === "function") back.focus();
}

/** Tab and Shift+Tab go round the dialog's own controls. */
function keepFocusInHelp(event) {
  const controls = helpControls();
  if (controls.length === 0) return;
  const at = controls.indexOf(document.activeElement);
  const next = event.shiftKey ? (at <= 0 ? controls.length - 1 : at - 1) : (at + 1) % controls.length;
  event.preventDefault();
  controls[next].focus();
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
    if (!helpIsOpen()) return;
    if (event.key === "Escape") closeHelp();
    else if (event.key === "Tab") keepFocusInHelp(event);
  });
  // Focus that reaches the page under the dialog anyway (a click on it, the window regaining
  // focus) comes back into the dialog.
  document.addEventListener("focusin", (event) => {
    const backdrop = byId("helpBackdrop");
    if (!helpIsOpen() || !backdrop || backdrop.contains(event.target)) return;
    const first = helpControls()[0];
    if (first) first.focus();
  });
}

/** The footer's hint: the catalogue's date, or why the catalogue could not be refreshed. */
export function hint() {
  setText(byId("hint"), hintText(ui.state, ui.refreshNote));
}
