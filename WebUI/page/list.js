// Product list and detail card: the list section is rebuilt whole from the UI state on every
// render; only the open card (`ui.cardOpenFor`) carries over, so a rebuild never replays its opening.
// What a row or card button does comes from the caller (`on`: act, cardAct, select).
import { ui, el, byId, IS_WINDOWS, OS_NOUN, DOUBLE_CLICK_MS } from "./shared.js";
import {
  JOIN, MASCOTS, textOf, idOf, nameOf, isInstalled, latestText, detailFor, shownLocations, cardKicker,
  jobFor, jobText, metaFor, actionFor, cardActions, cacheAddress,
} from "./rules.js";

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
  details: "Details",
  notInstalled: "Not installed",
  keep: "Keep it",
  remove: "Remove",
  question: ["Remove ", " from " + OS_NOUN + "?"], // around the product's name
  askNote: IS_WINDOWS ? "Windows asks for permission" : "macOS asks for your password",
};
const OPEN_SCROLL_MS = 320;   // fallback for the card's opening transition (0.24 s) when none runs
const CLOSE_REBUILD_MS = 300; // fallback for its closing transition

const jobOf = (p) => jobFor(ui.job, p);

// Every control of the list has a place: a product's row, its row button, the n-th button of its
// card. Each build remembers what stood where, so that a rebuild can tell a control that took
// another's place, and can give focus back to the control in the place that had it.
let placed = new Map(); // place → { what, node } of the current build
let placedBefore = new Map();

const placeOf = (p, slot) => JSON.stringify([idOf(p), slot]);

/** Records a control in its place; one that replaces a different control ignores clicks for the
    double-click interval. */
function place(key, what, node) {
  placed.set(key, { what, node });
  const before = placedBefore.get(key);
  if (before && before.what !== what) ignoreClicksForAMoment(node);
}

// The moment from which the control takes clicks again stands on the control itself, so that a
// test driving a real pointer can wait for it as a person would.
function ignoreClicksForAMoment(node) {
  node.dataset.quietUntil = String(performance.now() + DOUBLE_CLICK_MS);
}

const takesClicks = (node) => !(performance.now() < Number(node.dataset.quietUntil || 0));

function focusedPlace(section) {
  const focused = document.activeElement;
  if (!focused || !section.contains(focused)) return null;
  for (const [key, { node }] of placed) if (node === focused) return key;
  return null;
}

/** Focus goes back to the control in the same place, else to the same product's row. */
function restoreFocus(key) {
  if (!key) return;
  const [id] = JSON.parse(key);
  const target = placed.get(key) || placed.get(JSON.stringify([id, "row"]));
  if (target) target.node.focus({ preventScroll: true });
}

/** Fills the list section with the visible products; false when there are none to show. */
export function buildList(section, visible, on) {
  const hadFocus = focusedPlace(section);
  placedBefore = placed;
  placed = new Map();
  const built = fillList(section, visible, on);
  restoreFocus(hadFocus);
  return built;
}

function fillList(section, visible, on) {
  const selected = visible.find((p) => idOf(p) === ui.picked) || null;
  const oldScroll = section.querySelector(".plist-scroll");
  const scrolledTo = oldScroll ? oldScroll.scrollTop : 0;
  const scroll = el("div", "plist-scroll");
  section.replaceChildren(listHead(visible.length), bigEntry(selected), scroll);

  if (visible.length === 0) {
    scroll.append(emptyBox(ui.state && ui.state.catalogReady === true ? TEXT.nothingFound : TEXT.noCatalogue));
    return false;
  }
  appendGroup(scroll, TEXT.installed, visible.filter(isInstalled), on);
  appendGroup(scroll, TEXT.notOwned, visible.filter((p) => !isInstalled(p)), on);
  // The scroll area is new on every rebuild: keep the reader where they were.
  scroll.scrollTop = scrolledTo;
  return true;
}

// A rebuild between a button's press and its release would swallow the click, since the pressed
// element is gone by then; this happens when the window's focus refresh answers mid-click. So a
// rebuild asked for while the pointer is pressed in the list waits for the release, and runs in
// the task after it, once the click has been handled.
const press = { watched: false, down: false, rebuildWaiting: false, rebuild: null };

/** True when a rebuild must wait for the pointer's release; `rebuild` then runs after it. */
export function rebuildWaitsForRelease(section, rebuild) {
  watchPresses(section);
  press.rebuild = rebuild;
  press.rebuildWaiting = press.down;
  return press.down;
}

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
    if (press.rebuildWaiting) press.rebuild();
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
    el("div", "sub", p ? textOf(p.tagline) || detailFor(p) : TEXT.selectHint),
  );
  return big;
}

function emptyBox(lines) {
  const box = el("div", "pempty");
  for (const line of lines) box.append(el("div", null, line));
  return box;
}

function appendGroup(scroll, title, products, on) {
  if (products.length === 0) return;
  scroll.append(el("div", "psect", title));
  for (const p of products) {
    scroll.append(row(p, on));
    if (idOf(p) === ui.picked) scroll.append(cardWrap(p, on));
  }
}

// ---- the row ----

function row(p, on) {
  const id = idOf(p);
  const r = el("div", id === ui.picked ? "prow on" : "prow");
  r.dataset.id = id;
  r.addEventListener("click", () => on.select(id));
  // From the keyboard a row is a button that opens and closes its card.
  r.tabIndex = 0;
  r.setAttribute("role", "button");
  r.setAttribute("aria-expanded", String(id === ui.picked));
  r.addEventListener("keydown", (event) => {
    if (event.target !== r || (event.key !== "Enter" && event.key !== " ")) return;
    event.preventDefault();
    on.select(id);
  });
  place(placeOf(p, "row"), "row", r);

  const job = jobOf(p);
  const main = el("div", "pmain");
  const meta = el("div", "pmeta");
  meta.append(el("span", job && job.stage === "failed" ? "warn" : null, metaFor(p, job)));
  wholeTextAsTooltip(meta);
  main.append(el("div", "pname", nameOf(p)), meta);

  const dots = el("div", "pdots");
  dots.append(el("i"));
  r.append(mascot(p, !isInstalled(p)), main, rowState(p, on), dots);
  return r;
}

/** The meta line is cut to one line; its tooltip holds the whole text. Polling rewrites the text
    without touching anything else, so the tooltip is brought up to date when the pointer comes. */
function wholeTextAsTooltip(meta) {
  const update = () => {
    const line = meta.querySelector("span");
    if (line && line.title !== line.textContent) line.title = line.textContent;
  };
  update();
  meta.addEventListener("pointerenter", update);
}

/** The mascot's box: its image, or the empty grey box when there is none or it fails to load. */
function mascot(p, dim) {
  const box = el("div", dim ? "pmascot dim" : "pmascot");
  const src = cacheAddress(p.mascot, MASCOTS, document.baseURI);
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

function rowState(p, on) {
  const state = el("div", "pstate");
  const version = isInstalled(p) ? textOf(p.installedVersion) : latestText(p);
  if (version) state.append(el("span", "pver", version));
  const action = actionFor(p, jobOf(p), IS_WINDOWS);
  if (action.status) {
    state.append(el("span", "pok", action.status));
    return state;
  }
  const button = cardBtn(action.label, action.variant, () => on.act(p, action.what));
  place(placeOf(p, "action"), action.what, button);
  state.append(button);
  return state;
}

// ---- the card ----

/** A button of a row or card; its click never reaches the row beneath it. */
function cardBtn(label, cls, onClick) {
  const button = el("button", cls ? "pbtn " + cls : "pbtn", label);
  button.type = "button";
  button.addEventListener("click", (event) => {
    event.stopPropagation();
    if (takesClicks(button)) onClick();
  });
  return button;
}

function card(p, on) {
  const c = el("div", "insdisp pcard");
  const head = el("div", "id-head");
  head.append(el("div", "id-title", TEXT.details), el("div", "id-kicker", cardKicker(p)));
  c.append(head, cardBody(p));

  const job = jobOf(p);
  if (job && job.stage === "failed") c.append(el("div", "pcard-msg warn", jobText(job)));
  if (ui.cardMsg && ui.cardMsg.id === idOf(p)) {
    c.append(el("div", ui.cardMsg.warn ? "pcard-msg warn" : "pcard-msg", ui.cardMsg.text));
  }
  if (ui.askRemove === idOf(p)) {
    c.append(removeQuestion(p, on));
    return c;
  }
  const buttons = cardActions(p, job, ui.failedInstall, IS_WINDOWS);
  if (buttons.length > 0) {
    const acts = el("div", "pcard-acts");
    buttons.forEach((b, i) => {
      const run = b.what === "uninstall" ? () => on.cardAct(p, b.what) : () => on.act(p, b.what);
      const button = cardBtn(b.label, b.variant, run);
      place(placeOf(p, "card" + i), b.what, button);
      acts.append(button);
    });
    c.append(acts);
  }
  return c;
}

function cardBody(p) {
  const body = el("div", "id-body");
  const locations = shownLocations(p);
  locations.forEach((loc, i) => {
    const line = el("div", "em-item insrow");
    line.append(
      el("div", "id-no", String(i + 1).padStart(2, "0")),
      el("div", "id-nm", textOf(loc.format) + JOIN + textOf(loc.scope)),
      el("div", "id-state", textOf(loc.version)),
    );
    body.append(line);
  });
  if (locations.length === 0) {
    const line = el("div", "em-item insrow");
    line.append(el("div", "id-nm dim", textOf(p.tagline) || TEXT.notInstalled));
    body.append(line);
  }
  return body;
}

/** "Remove <name> from this PC?" with the name isolated: direction marks in a catalogue name stay
    inside it and can't turn the rest of the sentence around. */
function question(name) {
  const q = el("div", "q", TEXT.question[0]);
  q.append(el("bdi", null, name), TEXT.question[1]);
  return q;
}

function removeQuestion(p, on) {
  const ask = el("div", "pcard-ask");
  ask.append(question(nameOf(p)));
  if (ui.removePlan && ui.removePlan.needsPassword === true) ask.append(el("div", "qsub", TEXT.askNote));
  const buttons = el("div", "qrow");
  ["keep", "remove"].forEach((what, i) => {
    const button = cardBtn(what === "keep" ? TEXT.keep : TEXT.remove, what === "keep" ? "" : "risk", () => on.cardAct(p, what));
    place(placeOf(p, "card" + i), what, button);
    buttons.append(button);
  });
  ask.append(buttons);
  return ask;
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
function cardWrap(p, on) {
  const wrap = el("div", "pcard-wrap");
  const clip = el("div", "pcard-clip");
  clip.append(card(p, on));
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

/** Starts closing the open card, if any, and runs `then` once it has shrunk; false when none is open. */
export function cardClosing(then) {
  const section = byId("list");
  const open = section ? section.querySelector(".pcard-wrap.open") : null;
  if (!open) return false;
  open.classList.remove("open");
  onceSettled(open, CLOSE_REBUILD_MS, then);
  return true;
}

/** Marks the selected row at once, before any rebuild. */
export function markRows() {
  const section = byId("list");
  if (!section) return;
  for (const r of section.querySelectorAll(".prow")) r.classList.toggle("on", r.dataset.id === ui.picked);
}
