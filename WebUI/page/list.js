// Product list and detail card: the list section is rebuilt whole from the UI state on every
// render; only the open card (`ui.cardOpenFor`) carries over, so a rebuild never replays its opening.
// What a row or card button does comes from the caller (`on`: act, cardAct, select).
import { ui, el, byId, nextTask, IS_WINDOWS, OS_NOUN, DOUBLE_CLICK_MS } from "./shared.js";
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
const OPEN_SCROLL_MS = 320;   // fallback for the card's opening transition (0.24 s), counted from its start
const CLOSE_REBUILD_MS = 300; // fallback for its closing transition

const jobOf = (p) => jobFor(ui.job, p);

// Every control of the list has a place: a product's row, its row button, the n-th button of its
// card. Each build remembers what stood where, so that a rebuild can tell a control that took
// another's place, and can give focus back to the control in the place that had it.
let placed = new Map(); // place → { what, node } of the current build
let placedBefore = new Map();
let rows = new Map(); // product id → its row in the current build
let actions = null; // what the list's controls do (`on` of the last build)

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

/** Focus goes back to the control in the same place, else to the same product's row button. */
function restoreFocus(key) {
  if (!key) return;
  const [id] = JSON.parse(key);
  const target = placed.get(key) || placed.get(JSON.stringify([id, "row"]));
  if (target) target.node.focus({ preventScroll: true });
}

/** Fills the list section with the visible products; false when there are none to show. */
export function buildList(section, visible, on) {
  watchList(section);
  actions = on;
  const hadFocus = focusedPlace(section);
  placedBefore = placed;
  placed = new Map();
  rows = new Map();
  mascotsBefore = mascots;
  mascots = new Map();
  const built = fillList(section, visible, on);
  mascotsBefore = new Map();
  restoreFocus(hadFocus);
  return built;
}

// The build only writes: nothing in it reads a layout, so the list is laid out once, in the frame
// that shows it, and only as far as it is on screen (rows off screen skip their layout, list.css).
// The scroll area itself stays from one build to the next and keeps the reader's place by itself.
function fillList(section, visible, on) {
  const selected = visible.find((p) => idOf(p) === ui.picked) || null;
  const scroll = scrollArea(section, listHead(visible.length), bigEntry(selected));
  const rowsAndCard = document.createDocumentFragment();

  if (visible.length === 0) {
    rowsAndCard.append(emptyBox(ui.state && ui.state.catalogReady === true ? TEXT.nothingFound : TEXT.noCatalogue));
    scroll.replaceChildren(rowsAndCard);
    return false;
  }
  appendGroup(rowsAndCard, TEXT.installed, visible.filter(isInstalled), on);
  appendGroup(rowsAndCard, TEXT.notOwned, visible.filter((p) => !isInstalled(p)), on);
  scroll.replaceChildren(rowsAndCard);
  return true;
}

/** Puts the new head and big entry in place and gives the scroll area, kept when there is one. */
function scrollArea(section, head, big) {
  const [oldHead, oldBig, scroll] = section.children;
  if (section.children.length === 3 && oldHead.matches(".plist-head") && oldBig.matches(".plist-big")
      && scroll.matches(".plist-scroll")) {
    oldHead.replaceWith(head);
    oldBig.replaceWith(big);
    return scroll;
  }
  const fresh = el("div", "plist-scroll");
  section.replaceChildren(head, big, fresh);
  return fresh;
}

/** The row of a product in the current list, if it shows. */
export const rowOf = (id) => rows.get(id) || null;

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
  // In a task of its own: after this event's click.
  nextTask().then(() => {
    if (press.rebuildWaiting) press.rebuild();
  });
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

function appendGroup(into, title, products, on) {
  if (products.length === 0) return;
  into.append(el("div", "psect", title));
  for (const p of products) {
    into.append(row(p, on));
    if (idOf(p) === ui.picked) into.append(cardWrap(p, on));
  }
}

// ---- the row ----

// A row is a plain box holding two controls side by side: the row's own button (its name and meta
// line), which opens and closes the card, and the action button. A click anywhere in the row but on
// the action selects, as the row's button does (one listener for the whole list, watchList).
function row(p, on) {
  const id = idOf(p);
  // Walked by hand: taking thousands of rows' children apart by their iterators costs more than the rest.
  const r = rowSkeleton();
  const box = r.firstChild;
  const main = box.nextSibling;
  const state = main.nextSibling;
  const name = main.firstChild;
  const line = name.nextSibling.firstChild;
  if (id === ui.picked) {
    r.classList.add("on");
    main.setAttribute("aria-expanded", "true");
  }
  r.setAttribute("data-id", id);
  rows.set(id, r);

  const job = jobOf(p);
  const meta = metaFor(p, job);
  name.textContent = nameOf(p);
  line.textContent = meta;
  if (job && job.stage === "failed") line.className = "warn";
  line.title = meta; // the line is cut to one line: its tooltip holds the whole text
  place(placeOf(p, "row"), "row", main);

  fillMascot(box, p, !isInstalled(p));
  fillState(state, p, on);
  return r;
}

// Rows are many: each is a copy of one finished skeleton rather than a dozen separate makings.
let skeleton = null;

function rowSkeleton() {
  if (!skeleton) {
    skeleton = el("div", "prow");
    const main = el("button", "pmain");
    main.type = "button";
    main.setAttribute("aria-expanded", "false");
    const meta = el("span", "pmeta");
    meta.append(el("span"));
    main.append(el("span", "pname"), meta);
    const dots = el("div", "pdots");
    dots.append(el("i"));
    const picture = el("div", "pmascot");
    const image = el("img");
    image.alt = "";
    picture.append(image);
    skeleton.append(picture, main, el("div", "pstate"), dots);
  }
  return skeleton.cloneNode(true);
}

// A product's mascot box, with its image, goes from one build to the next while its picture stays
// the same: a rebuild neither makes nor loads it again.
let mascots = new Map(); // product id → { key, box } of the current build
let mascotsBefore = new Map();

/** Fills the skeleton's mascot box with the product's image, or leaves the empty grey box when
    there is none or it fails to load; the box of the last build stands in for it when it shows the
    same picture. */
function fillMascot(box, p, dim) {
  const src = cacheAddress(p.mascot, MASCOTS, document.baseURI);
  const key = (dim ? "dim " : "") + src;
  const kept = mascotsBefore.get(idOf(p));
  if (kept && kept.key === key) {
    box.replaceWith(kept.box);
    mascots.set(idOf(p), kept);
    return;
  }
  if (dim) box.classList.add("dim");
  if (src) box.firstChild.src = src;
  else {
    box.replaceChildren();
    box.classList.add("none");
  }
  mascots.set(idOf(p), { key, box });
}

let watched = null; // the list section that has the listeners

/** One listener each for the whole list: a click in a row selects it, the pointer on a meta line
    brings its tooltip up to date (polling rewrites the text and nothing else), and a mascot image
    that fails to load leaves the empty grey box. */
function watchList(section) {
  if (watched === section) return;
  watched = section;
  section.addEventListener("click", (event) => {
    const r = event.target instanceof Element ? event.target.closest(".prow") : null;
    if (r && actions) actions.select(r.dataset.id);
  });
  section.addEventListener("pointerover", (event) => {
    const meta = event.target instanceof Element ? event.target.closest(".pmeta") : null;
    const line = meta && meta.firstElementChild;
    if (line && line.title !== line.textContent) line.title = line.textContent;
  });
  section.addEventListener("error", (event) => {
    const box = event.target instanceof HTMLImageElement ? event.target.parentElement : null;
    if (!box || !box.classList.contains("pmascot")) return;
    box.replaceChildren();
    box.classList.add("none");
  }, true);
}

function fillState(state, p, on) {
  const version = isInstalled(p) ? textOf(p.installedVersion) : latestText(p);
  if (version) state.append(el("span", "pver", version));
  const action = actionFor(p, jobOf(p), IS_WINDOWS);
  if (action.status) {
    state.append(el("span", "pok", action.status));
    return;
  }
  const button = cardBtn(action.label, action.variant, () => on.act(p, action.what));
  place(placeOf(p, "action"), action.what, button);
  state.append(button);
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
    // A rebuild that came while the card was still opening takes its one scroll over.
    if (scrollOwedTo === idOf(p)) afterFrames(1, () => scrollIntoViewOnce(wrap, p));
    return wrap;
  }
  ui.cardOpenFor = idOf(p);
  scrollOwedTo = idOf(p);
  // Two frames, so the closed layout is drawn before the row grows.
  afterFrames(2, () => {
    if (!wrap.isConnected) return;
    wrap.classList.add("open");
    // Only now does the card grow: it is scrolled to once it has its height, at the end of its
    // transition, or when none runs (reduced motion) shortly after.
    onceSettled(wrap, OPEN_SCROLL_MS, () => scrollIntoViewOnce(wrap, p));
  });
  return wrap;
}

// The product whose newly opened card has not been scrolled into view yet.
let scrollOwedTo = null;

function scrollIntoViewOnce(wrap, p) {
  if (scrollOwedTo !== idOf(p) || !wrap.isConnected || ui.cardOpenFor !== idOf(p)) return;
  scrollOwedTo = null;
  wrap.scrollIntoView({ block: "nearest", behavior: "smooth" });
}

function afterFrames(count, then) {
  if (count <= 0) then();
  else requestAnimationFrame(() => afterFrames(count - 1, then));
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
  for (const [id, r] of rows) {
    const on = id === ui.picked;
    r.classList.toggle("on", on);
    const main = r.querySelector(".pmain");
    if (main) main.setAttribute("aria-expanded", String(on));
  }
}
