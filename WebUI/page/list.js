// Product list and detail card: the list section is rebuilt whole from the UI state on every
// render; only the open card (`ui.cardOpenFor`) carries over, so a rebuild never replays its opening.
import { ui, el, byId, call, textOf, cacheAddress, MASCOTS, IS_WINDOWS, OS_NOUN } from "./shared.js";
import { act, jobFor, jobText, paintJob, hint, paintAppUpdate, paintNotice } from "./jobs.js";
import { buildStage } from "./scene.js";

const TEXT = {
  title: "Plugins",
  oneProduct: "1 product",
  products: " products",
  noSelection: "—",
  selectHint: "select a product",
  installed: "Installed",
  notOwned: "Not owned",
  noCatalogue: ["No catalog connected", "Press Refresh to load the catalogue."],
  nothingFound: ["Nothing found", "Neither installed nor offered."],
  orphan: "Installed, not in catalog",
  beta: " beta",
  upToDate: "Up to date",
  download: "Download",
  install: "Install",
  update: "Update",
  cancel: "Cancel",
  details: "Details",
  notInstalled: "Not installed",
  kickerInstalled: "installed ",
  kickerLatest: "latest ",
  noRelease: "no release yet",
  uninstall: "Uninstall",
  learnMore: "Learn more ↗",
  keep: "Keep it",
  remove: "Remove",
  question: ["Remove ", " from " + OS_NOUN + "?"], // around the product's name
  askNote: IS_WINDOWS ? "Windows asks for permission" : "macOS asks for your password",
  nothingToRemove: "Nothing to remove",
  removing: "Removing…",
  couldNotRemove: "Could not remove",
};
const JOIN = " · ";
const OPEN_SCROLL_MS = 320;   // fallback for the card's opening transition (0.24 s) when none runs
const CLOSE_REBUILD_MS = 300; // fallback for its closing transition

let selectionGen = 0; // a delayed rebuild after closing a card runs only if no newer selection came

// ---- reading the state: every member may be missing or of the wrong type ----

const str = textOf;
const arr = (v) => (Array.isArray(v) ? v : []);
const isObject = (v) => v !== null && typeof v === "object" && !Array.isArray(v);
export const idOf = (p) => str(p.id);
export const nameOf = (p) => str(p.name) || idOf(p);
export const isInstalled = (p) => p.installed === true;
const hasUpdate = (p) => p.update === true;
const allProducts = () => arr(ui.state && ui.state.products).filter(isObject);
const findProduct = (id) => allProducts().find((p) => idOf(p) === id);

function runningJobFor(p) {
  const job = jobFor(p);
  return job && job.running === true ? job : null;
}

function latestText(p) {
  const latest = str(p.latest);
  return latest && p.latestChannel === "beta" ? latest + TEXT.beta : latest;
}

// ---- rules ----

/** The products the list shows, in state order: installed ones, orphans and those with a release. */
export function visibleProducts() {
  return allProducts().filter((p) => isInstalled(p) || p.orphan === true || str(p.latest) !== "");
}

/** The row's note: the job's text while this product's job is shown, else the catalogue's words. */
export function metaFor(p, withJob = true) {
  const job = withJob ? jobFor(p) : null;
  if (job) return jobText(job);
  if (p.orphan === true) return TEXT.orphan;
  return str(p.tagline);
}

function metaWarns(p) {
  const job = jobFor(p);
  return Boolean(job && job.stage === "failed");
}

/** The row's one action: a button {label, variant, what}, or a status {status}. */
export function actionFor(p) {
  if (runningJobFor(p)) return { label: TEXT.cancel, variant: "", what: "cancel" };
  if (!isInstalled(p)) return { label: IS_WINDOWS ? TEXT.download : TEXT.install, variant: "go", what: "install" };
  if (hasUpdate(p)) return { label: IS_WINDOWS ? TEXT.download : TEXT.update, variant: "go", what: "install" };
  return { status: TEXT.upToDate };
}

/** Per format the location with the highest version, formats in the order they first appear. */
export function shownLocations(p) {
  const kept = new Map();
  for (const loc of arr(p.locations)) {
    if (!isObject(loc)) continue;
    const format = str(loc.format);
    const held = kept.get(format);
    if (!held || cmpVersion(loc.version, held.version) > 0) kept.set(format, loc);
  }
  return [...kept.values()];
}

export function detailFor(p) {
  return shownLocations(p).map((loc) => str(loc.format)).join(JOIN);
}

// The part's leading decimal digits without leading zeros ("" stands for 0).
const leadingNumber = (part) => /^\d*/.exec(part || "")[0].replace(/^0+/, "");

// Digit strings are compared by length, then by text, so arbitrarily long numbers stay exact.
function compareDigits(a, b) {
  if (a.length !== b.length) return a.length > b.length ? 1 : -1;
  return a === b ? 0 : a > b ? 1 : -1;
}

/** Compares dotted versions by the leading number of each part (a missing part counts 0). */
export function cmpVersion(a, b) {
  const left = str(a).split(".");
  const right = str(b).split(".");
  for (let i = 0; i < Math.max(left.length, right.length); i++) {
    const order = compareDigits(leadingNumber(left[i]), leadingNumber(right[i]));
    if (order !== 0) return order;
  }
  return 0;
}

// ---- refresh and render ----

/** Fetches the UI state and repaints the page; an empty answer keeps the previous state. */
export async function refresh() {
  const next = await call("getState");
  if (isObject(next)) ui.state = next;
  pruneFailedInstall();
  render();
  hint();
  paintAppUpdate();
  paintNotice();
}

function pruneFailedInstall() {
  for (const id of [...ui.failedInstall]) {
    const p = findProduct(id);
    if (!p || (isInstalled(p) && !hasUpdate(p))) ui.failedInstall.delete(id);
  }
}

/** Rebuilds the list section, then brings the creatures and the running job's row up to date. */
export function render() {
  const section = byId("list");
  if (!section) return;
  watchPresses(section);
  if (press.down) {
    press.rebuildWaiting = true;
    return;
  }
  press.rebuildWaiting = false;
  const visible = visibleProducts();
  const selected = visible.find((p) => idOf(p) === ui.picked) || null;
  const oldScroll = section.querySelector(".plist-scroll");
  const scrolledTo = oldScroll ? oldScroll.scrollTop : 0;
  const scroll = el("div", "plist-scroll");
  section.replaceChildren(listHead(visible.length), bigEntry(selected), scroll);

  if (visible.length === 0) {
    scroll.append(emptyBox(ui.state && ui.state.catalogReady === true ? TEXT.nothingFound : TEXT.noCatalogue));
    return;
  }
  appendGroup(scroll, TEXT.installed, visible.filter(isInstalled));
  appendGroup(scroll, TEXT.notOwned, visible.filter((p) => !isInstalled(p)));
  // The scroll area is new on every rebuild: keep the reader where they were.
  scroll.scrollTop = scrolledTo;

  markCreatures();
  buildStage();
  paintJob();
}

// A rebuild between a button's press and its release would swallow the click, since the pressed
// element is gone by then; this happens when the window's focus refresh answers mid-click. So a
// rebuild asked for while the pointer is pressed in the list waits for the release, and runs in
// the task after it, once the click has been handled.
const press = { watched: false, down: false, rebuildWaiting: false };

function watchPresses(section) {
  if (press.watched) return;
  press.watched = true;
  section.addEventListener("pointerdown", () => { press.down = true; }, true);
  window.addEventListener("pointerup", releasePress, true);
  window.addEventListener("pointercancel", releasePress, true);
  window.addEventListener("blur", releasePress); // the window's own blur only: an element's doesn't bubble
}

function releasePress() {
  if (!press.down) return;
  press.down = false;
  if (!press.rebuildWaiting) return;
  // A message posts a task of its own: after this event's click, and unlike a timer never held back.
  const channel = new MessageChannel();
  channel.port1.onmessage = () => {
    channel.port1.close();
    if (press.rebuildWaiting) render();
  };
  channel.port2.postMessage(null);
}

function listHead(count) {
  const head = el("div", "plist-head");
  head.append(
    el("span", "plist-dot"),
    el("div", "plist-title", TEXT.title),
    el("div", "plist-kick ml", count === 1 ? TEXT.oneProduct : count + TEXT.products),
  );
  return head;
}

function bigEntry(p) {
  const big = el("div", "plist-big");
  big.append(
    el("div", "big", p ? nameOf(p) : TEXT.noSelection),
    el("div", "sub", p ? str(p.tagline) || detailFor(p) : TEXT.selectHint),
  );
  return big;
}

function emptyBox(lines) {
  const box = el("div", "pempty");
  for (const line of lines) box.append(el("div", null, line));
  return box;
}

function appendGroup(scroll, title, products) {
  if (products.length === 0) return;
  scroll.append(el("div", "psect", title));
  for (const p of products) {
    scroll.append(row(p));
    if (idOf(p) === ui.picked) scroll.append(cardWrap(p));
  }
}

// ---- the row ----

export function row(p) {
  const id = idOf(p);
  const r = el("div", id === ui.picked ? "prow on" : "prow");
  r.dataset.id = id;
  r.addEventListener("click", () => selectProduct(id));

  const main = el("div", "pmain");
  const meta = el("div", "pmeta");
  meta.append(el("span", metaWarns(p) ? "warn" : null, metaFor(p)));
  main.append(el("div", "pname", nameOf(p)), meta);

  const dots = el("div", "pdots");
  dots.append(el("i"));
  r.append(mascot(p, !isInstalled(p)), main, rowState(p), dots);
  return r;
}

/** The mascot's box: its image, or the empty grey box when there is none or it fails to load. */
export function mascot(p, dim) {
  const box = el("div", dim ? "pmascot dim" : "pmascot");
  const src = cacheAddress(p.mascot, MASCOTS);
  if (!src) {
    box.classList.add("none");
    return box;
  }
  const img = el("img");
  img.alt = "";
  img.addEventListener("error", () => {
    box.replaceChildren();
    box.classList.add("none");
  });
  img.src = src;
  box.append(img);
  return box;
}

function rowState(p) {
  const state = el("div", "pstate");
  const version = isInstalled(p) ? str(p.installedVersion) : latestText(p);
  if (version) state.append(el("span", "pver", version));
  const action = actionFor(p);
  if (action.status) state.append(el("span", "pok", action.status));
  else state.append(cardBtn(action.label, action.variant, () => act(p, action.what)));
  return state;
}

// ---- the card ----

/** A button of a row or card; its click never reaches the row beneath it. */
export function cardBtn(label, cls, onClick) {
  const button = el("button", cls ? "pbtn " + cls : "pbtn", label);
  button.type = "button";
  button.addEventListener("click", (event) => {
    event.stopPropagation();
    onClick();
  });
  return button;
}

export function cardKicker(p) {
  const parts = [];
  const installedVersion = str(p.installedVersion);
  if (isInstalled(p) && installedVersion) parts.push(TEXT.kickerInstalled + installedVersion);
  const latest = latestText(p);
  parts.push(latest ? TEXT.kickerLatest + latest : TEXT.noRelease);
  return parts.join(JOIN);
}

export function card(p) {
  const c = el("div", "insdisp pcard");
  const head = el("div", "id-head");
  head.append(el("div", "id-title", TEXT.details), el("div", "id-kicker", cardKicker(p)));
  c.append(head, cardBody(p));

  if (ui.cardMsg && ui.cardMsg.id === idOf(p)) {
    c.append(el("div", ui.cardMsg.warn ? "pcard-msg warn" : "pcard-msg", ui.cardMsg.text));
  }
  if (ui.askRemove === idOf(p)) {
    c.append(removeQuestion(p));
    return c;
  }
  const acts = cardActions(p);
  if (acts.childElementCount > 0) c.append(acts);
  return c;
}

function cardBody(p) {
  const body = el("div", "id-body");
  const locations = shownLocations(p);
  locations.forEach((loc, i) => {
    const line = el("div", "em-item insrow");
    line.append(
      el("div", "id-no", String(i + 1).padStart(2, "0")),
      el("div", "id-nm", str(loc.format) + JOIN + str(loc.scope)),
      el("div", "id-state", str(loc.version)),
    );
    body.append(line);
  });
  if (locations.length === 0) {
    const line = el("div", "em-item insrow");
    line.append(el("div", "id-nm dim", str(p.tagline) || TEXT.notInstalled));
    body.append(line);
  }
  return body;
}

function removeQuestion(p) {
  const ask = el("div", "pcard-ask");
  ask.append(question(nameOf(p)));
  if (ui.removePlan && ui.removePlan.needsPassword === true) ask.append(el("div", "qsub", TEXT.askNote));
  const buttons = el("div", "qrow");
  buttons.append(
    cardBtn(TEXT.keep, "", () => cardAct(p, "keep")),
    cardBtn(TEXT.remove, "risk", () => cardAct(p, "remove")),
  );
  ask.append(buttons);
  return ask;
}

/** "Remove <name> from this PC?" with the name isolated: direction marks in a catalogue name stay
    inside it and can't turn the rest of the sentence around. */
function question(name) {
  const q = el("div", "q", TEXT.question[0]);
  q.append(el("bdi", null, name), TEXT.question[1]);
  return q;
}

function cardActions(p) {
  const acts = el("div", "pcard-acts");
  const idle = !runningJobFor(p);
  const hasLatest = str(p.latest) !== "";
  if (!isInstalled(p) && hasLatest && idle) {
    if (IS_WINDOWS) {
      acts.append(cardBtn(TEXT.download, "go", () => act(p, "install")));
    } else {
      acts.append(cardBtn(TEXT.install, "go", () => act(p, "install")));
      acts.append(cardBtn(TEXT.download, "", () => act(p, "download")));
    }
  }
  if (!IS_WINDOWS && isInstalled(p) && hasUpdate(p) && hasLatest && idle && ui.failedInstall.has(idOf(p))) {
    acts.append(cardBtn(TEXT.download, "go", () => act(p, "download")));
  }
  if (isInstalled(p) && idle) acts.append(cardBtn(TEXT.uninstall, "risk", () => cardAct(p, "uninstall")));
  if (str(p.landingUrl) || str(p.shopUrl)) acts.append(cardBtn(TEXT.learnMore, "out", () => act(p, "landing")));
  return acts;
}

/** Runs `then` once: at the element's own transition end or after `ms`, whichever comes first. */
function onceSettled(node, ms, then) {
  let done = false;
  const finish = () => {
    if (done) return;
    done = true;
    clearTimeout(timer);
    node.removeEventListener("transitionend", onEnd);
    then();
  };
  const onEnd = (event) => {
    if (event.target === node) finish();
  };
  const timer = setTimeout(finish, ms);
  node.addEventListener("transitionend", onEnd);
}

/** The card under its row: grows open when first shown, and is built open on later rebuilds. */
export function cardWrap(p) {
  const wrap = el("div", "pcard-wrap");
  const clip = el("div", "pcard-clip");
  clip.append(card(p));
  wrap.append(clip);
  if (ui.cardOpenFor === idOf(p)) {
    wrap.classList.add("open");
    return wrap;
  }
  ui.cardOpenFor = idOf(p);
  // Two frames, so the closed layout is drawn before the row grows.
  requestAnimationFrame(() => requestAnimationFrame(() => wrap.classList.add("open")));
  onceSettled(wrap, OPEN_SCROLL_MS, () => wrap.scrollIntoView({ block: "nearest", behavior: "smooth" }));
  return wrap;
}

// ---- selection ----

function markRows() {
  const section = byId("list");
  if (!section) return;
  for (const r of section.querySelectorAll(".prow")) r.classList.toggle("on", r.dataset.id === ui.picked);
}

function markCreatures() {
  for (const [id, being] of ui.beings) {
    if (being && typeof being.setSelected === "function") being.setSelected(id === ui.picked);
  }
}

/** Toggles the selection; an open card first closes, then the list is rebuilt. */
export function selectProduct(id) {
  ui.picked = ui.picked === id ? null : id;
  ui.askRemove = null;
  ui.removePlan = null;
  if (ui.cardMsg && ui.cardMsg.id !== ui.picked) ui.cardMsg = null;
  markRows();
  markCreatures();

  const gen = ++selectionGen;
  const section = byId("list");
  const open = section ? section.querySelector(".pcard-wrap.open") : null;
  ui.cardOpenFor = null;
  if (!open) {
    render();
    return;
  }
  open.classList.remove("open");
  onceSettled(open, CLOSE_REBUILD_MS, () => {
    if (gen === selectionGen) render();
  });
}

// ---- the uninstall flow ----

function setCardMsg(p, text, warn) {
  ui.cardMsg = { id: idOf(p), text, warn };
}

/** The card's own actions: "uninstall" asks, "keep" withdraws the question, "remove" removes. */
export async function cardAct(p, what) {
  if (what === "uninstall") return askToRemove(p);
  if (what === "keep") {
    ui.askRemove = null;
    ui.removePlan = null;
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
  const message = isObject(answer) ? str(answer.message) : "";
  setCardMsg(p, message || TEXT.couldNotRemove, !ok);
  ui.removePlan = null;
  await refresh();
}
