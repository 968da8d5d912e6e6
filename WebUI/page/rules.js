// The page's rules over the host's answers: which products show, what a row offers, the job texts,
// what a finished job becomes. Plain functions of their arguments: no elements, no native calls, no
// module state, so they run (and are tested) anywhere.
import HOST from "./host-contract.json" with { type: "json" };

/** Product id under which the host runs the manager's own update (host-contract.json, which the
    program's build reads too). */
export const MANAGER = HOST.managerProduct;

export const JOIN = " · ";
const MIB = 1048576;
const HOLD_MS = { short: 6000, failed: 20000, delivered: 120000 };

export const TEXT = {
  orphan: "Installed, not in catalog",
  beta: " beta",
  upToDate: "Up to date",
  download: "Download",
  install: "Install",
  update: "Update",
  cancel: "Cancel",
  uninstall: "Uninstall",
  learnMore: "Learn more ↗",
  kickerInstalled: "installed ",
  kickerLatest: "latest ",
  noRelease: "no release yet",
  failed: "Failed",
  catalogue: "Catalogue ",
  notCompleted: "Installation did not complete. Use Download and run the installer yourself.",
};

// The host's own texts for its stages, and the page's for "installing", which this host never enters.
const STAGE_TEXT = { ...HOST.stageTexts, installing: "Installer is running" };

// ---- reading outside values: every member may be missing or of the wrong type ----

/** A value as text: strings as they are, numbers written out, anything else empty. */
export const textOf = (v) => (typeof v === "string" ? v : typeof v === "number" ? String(v) : "");
const listOf = (v) => (Array.isArray(v) ? v : []);
export const isObject = (v) => v !== null && typeof v === "object" && !Array.isArray(v);
const numberOr = (v, fallback) => (typeof v === "number" && Number.isFinite(v) ? v : fallback);

// ---- the program's own cache addresses ----

/** The program's own cache folders; the page loads images and mascot modules from nowhere else. */
export const MASCOTS = HOST.cacheFolders.mascots;
export const BANNERS = HOST.cacheFolders.banners;

// A separator, also one written as an escape, could still split the name in the host's reading of it
// (a backslash is no separator in the addresses of the program's own scheme on every platform).
const SEPARATOR = /[/\\]|%2f|%5c/i;

// The page's own address, parsed once for the thousands of addresses a long list checks against it.
let parsedBase = { base: null, url: null };

function baseUrl(base) {
  if (parsedBase.base !== base) parsedBase = { base, url: new URL(base) };
  return parsedBase.url;
}

// A name of letters, digits, "_", "-" and "." that doesn't start with a dot: a URL parser leaves it
// as it is, so it can't be a dot segment, a separator or an escape of one.
const PLAIN_NAME = /^[\w-][\w.-]*(?:[?#]|$)/;

/** A quick answer for the common address: a plain name after a folder given from the root ("/…/"),
    on a page whose address has a path (a path from the root then keeps the page's scheme and host).
    False means only that the full parse has to decide. */
const plainFileIn = (address, folder, root) =>
  folder.startsWith("/") && !folder.startsWith("//") && root.pathname.startsWith("/")
  && PLAIN_NAME.test(address.slice(folder.length));

/** The address when it names a file lying directly in the given cache folder under the page's own
    root (`base`, the page's address), else "": no other host, scheme or folder, and no way out by
    dot segments or separators. */
export function cacheAddress(address, folder, base) {
  if (typeof address !== "string" || !address.startsWith(folder)) return "";
  let url;
  let root;
  try {
    root = baseUrl(base);
    if (plainFileIn(address, folder, root)) return address;
    url = new URL(address, base);
  } catch (e) {
    return "";
  }
  if (url.protocol !== root.protocol || url.host !== root.host || !url.pathname.startsWith(folder)) return "";
  const name = url.pathname.slice(folder.length);
  return name && !SEPARATOR.test(name) ? address : "";
}

// ---- products ----

export const idOf = (p) => textOf(p.id);
export const nameOf = (p) => textOf(p.name) || idOf(p);
export const isInstalled = (p) => p.installed === true;
const hasUpdate = (p) => p.update === true;
/** Installed and without an update: nothing left to do for it. */
export const isCurrent = (p) => isInstalled(p) && !hasUpdate(p);

/** The state's products that are records, in state order. */
const productsOf = (state) => listOf(isObject(state) ? state.products : null).filter(isObject);

/** The product of the state with this id, or undefined. */
export const findProduct = (state, id) => productsOf(state).find((p) => idOf(p) === id);

/** The products the list shows, in state order: installed ones, orphans and those with a release. */
export function visibleProducts(state) {
  return productsOf(state).filter((p) => isInstalled(p) || p.orphan === true || textOf(p.latest) !== "");
}

export function latestText(p) {
  const latest = textOf(p.latest);
  return latest && p.latestChannel === "beta" ? latest + TEXT.beta : latest;
}

// ---- versions and locations ----

// The part's leading decimal digits without leading zeros ("" stands for 0).
const leadingNumber = (part) => /^\d*/.exec(part || "")[0].replace(/^0+/, "");

// Digit strings are compared by length, then by text, so arbitrarily long numbers stay exact.
function compareDigits(a, b) {
  if (a.length !== b.length) return a.length > b.length ? 1 : -1;
  return a === b ? 0 : a > b ? 1 : -1;
}

/** Compares dotted versions by the leading number of each part (a missing part counts 0). */
export function cmpVersion(a, b) {
  const left = textOf(a).split(".");
  const right = textOf(b).split(".");
  for (let i = 0; i < Math.max(left.length, right.length); i++) {
    const order = compareDigits(leadingNumber(left[i]), leadingNumber(right[i]));
    if (order !== 0) return order;
  }
  return 0;
}

/** Per format the location with the highest version, formats in the order they first appear. */
export function shownLocations(p) {
  const kept = new Map();
  for (const loc of listOf(p.locations)) {
    if (!isObject(loc)) continue;
    const format = textOf(loc.format);
    const held = kept.get(format);
    if (!held || cmpVersion(loc.version, held.version) > 0) kept.set(format, loc);
  }
  return [...kept.values()];
}

export function detailFor(p) {
  return shownLocations(p).map((loc) => textOf(loc.format)).join(JOIN);
}

export function cardKicker(p) {
  const parts = [];
  const installedVersion = textOf(p.installedVersion);
  if (isInstalled(p) && installedVersion) parts.push(TEXT.kickerInstalled + installedVersion);
  const latest = latestText(p);
  parts.push(latest ? TEXT.kickerLatest + latest : TEXT.noRelease);
  return parts.join(JOIN);
}

// ---- jobs ----

export const runs = (j) => !!j && j.running === true;
export const isManagerJob = (j) => !!j && j.product === MANAGER;

/** The job when it belongs to the product, else null. */
export function jobFor(job, p) {
  return job && p && p.id && job.product === p.id ? job : null;
}

const percent = (fraction) => Math.round(fraction * 100);
const mib = (bytes) => (numberOr(bytes, 0) / MIB).toFixed(1);

/** The long text of a job, shown in its row and in the update panel. */
export function jobText(j) {
  if (!j) return "";
  const stage = textOf(j.stage);
  if (stage === "downloading") {
    let text = "Downloading";
    const fraction = numberOr(j.fraction, -1);
    if (fraction >= 0) text += " · " + percent(fraction) + "%";
    if (numberOr(j.total, 0) > 0) text += " · " + mib(j.received) + "/" + mib(j.total) + " MB";
    const attempt = numberOr(j.attempt, 0);
    if (attempt > 1) text += " · try " + attempt;
    return text;
  }
  if (Object.prototype.hasOwnProperty.call(STAGE_TEXT, stage)) return STAGE_TEXT[stage];
  if (stage === "failed") return textOf(j.error) || textOf(j.message) || TEXT.failed;
  return textOf(j.message);
}

/** The short text of a job, shown on the header's update button. */
export function jobShort(j) {
  if (!j) return "…";
  switch (j.stage) {
    case "downloading": {
      const fraction = numberOr(j.fraction, -1);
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

/** The fill of a job's progress line, 0 to 1. */
export function jobProgress(j) {
  const fraction = numberOr(j.fraction, -1);
  return Math.max(0, Math.min(1, fraction >= 0 ? fraction : 0));
}

/** The record of a job that could not start: the host's error, else the fallback text. */
export function failureRecord(product, answer, fallback) {
  const error = isObject(answer) ? textOf(answer.error) : "";
  return { product, stage: "failed", running: false, error: error || fallback };
}

/** The record of a job the host has just accepted, until its first poll answers. */
export function startedRecord(product) {
  return { product, stage: "downloading", running: true, fraction: -1, received: 0, total: 0, attempt: 1 };
}

/** What a finished job becomes once the state is fresh: `job`, rewritten when a "done" without a
    delivered file left its product not current; `select`, the product whose install failed (its
    card opens), or null. */
export function settleVerdict(j, state) {
  let job = j;
  if (job.stage === "done" && !textOf(job.delivered)) {
    const p = findProduct(state, job.product);
    if (p && !isCurrent(p)) job = { ...job, stage: "failed", running: false, error: TEXT.notCompleted };
  }
  const product = textOf(job.product);
  const failedHere = job.stage === "failed" && !textOf(job.delivered) && product !== "" && product !== MANAGER;
  return { job, select: failedHere ? product : null };
}

/** How long a finished job's text stays. */
export function holdFor(j, isWindows) {
  if (j.stage === "failed") return HOLD_MS.failed;
  if (textOf(j.delivered) && isWindows) return HOLD_MS.delivered;
  return HOLD_MS.short;
}

/** A delivered job whose product now shows installed and current has nothing left to say. */
export function deliveredAndCurrent(job, state) {
  if (!job || job.stage !== "done" || !textOf(job.delivered)) return false;
  const p = findProduct(state, job.product);
  return !!p && isCurrent(p);
}

/** The failed products still worth a download offer: still in the state and not current. */
export function stillFailing(failed, state) {
  return [...failed].filter((id) => {
    const p = findProduct(state, id);
    return !!p && !isCurrent(p);
  });
}

// ---- what a product offers ----

/** The row's note: the product's job text while its job is shown, else the catalogue's words. */
export function metaFor(p, job) {
  if (job) return jobText(job);
  if (p.orphan === true) return TEXT.orphan;
  return textOf(p.tagline);
}

/** The row's one action: a button {label, variant, what}, or a status {status}. */
export function actionFor(p, job, isWindows) {
  if (runs(job)) return { label: TEXT.cancel, variant: "", what: "cancel" };
  if (!isInstalled(p)) return { label: isWindows ? TEXT.download : TEXT.install, variant: "go", what: "install" };
  if (hasUpdate(p)) return { label: isWindows ? TEXT.download : TEXT.update, variant: "go", what: "install" };
  return { status: TEXT.upToDate };
}

/** The card's buttons in their order, each {label, variant, what}. */
export function cardActions(p, job, failedInstall, isWindows) {
  const acts = [];
  const idle = !runs(job);
  const hasLatest = textOf(p.latest) !== "";
  if (!isInstalled(p) && hasLatest && idle) {
    if (isWindows) {
      acts.push({ label: TEXT.download, variant: "go", what: "install" });
    } else {
      acts.push({ label: TEXT.install, variant: "go", what: "install" });
      acts.push({ label: TEXT.download, variant: "", what: "download" });
    }
  }
  if (!isWindows && isInstalled(p) && hasUpdate(p) && hasLatest && idle && failedInstall.has(idOf(p))) {
    acts.push({ label: TEXT.download, variant: "go", what: "download" });
  }
  if (isInstalled(p) && idle) acts.push({ label: TEXT.uninstall, variant: "risk", what: "uninstall" });
  if (textOf(p.landingUrl) || textOf(p.shopUrl)) acts.push({ label: TEXT.learnMore, variant: "out", what: "landing" });
  return acts;
}

/** The product's landing page: "landingUrl", else "shopUrl", else empty. */
export const landingOf = (p) => textOf(p.landingUrl) || textOf(p.shopUrl);

// ---- the footer's hint ----

/** What the footer says after a catalogue refresh: its message while the catalogue could not be
    refreshed (offline, or unavailable), nothing once a refresh succeeds; an empty answer (the call
    failed) tells nothing new, so the previous word stays. */
export function refreshNote(answer, previous) {
  if (!isObject(answer)) return previous;
  if (answer.ok === true && answer.fromCache !== true) return "";
  return textOf(answer.message);
}

/** The footer's hint: the refresh's note while there is one, else the catalogue's date. */
export function hintText(state, note) {
  if (note) return note;
  const fetchedAt = isObject(state) ? textOf(state.fetchedAt) : "";
  return fetchedAt ? TEXT.catalogue + fetchedAt.slice(0, 10) : "";
}

// ---- the card's remove question ----

/** Closes the remove question and forgets its plan. */
export function closeQuestion(s) {
  s.askRemove = null;
  s.removePlan = null;
}
