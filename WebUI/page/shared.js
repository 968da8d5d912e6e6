// Shared state of the manager page and the few helpers every page module uses.
// The page's modules are plain functions over this one object; nothing here reaches `window`.
import { getNativeFunction } from "juce-framework-frontend-mirror";
import { platformFor } from "./platform.js";

export const { IS_WINDOWS, OS_NAME, OS_NOUN } = platformFor(navigator.userAgent);

/** Module-level state of the manager page, one field per variable of the page. */
export const ui = {
  state: { products: [], catalogReady: false, appVersion: "" },
  job: null,
  pollTimer: null,
  picked: null,
  askRemove: null,
  removePlan: null,
  cardMsg: null,
  cardOpenFor: null,
  failedInstall: new Set(),
  updOpen: false,
  updApplying: false,
  bannerShown: "",
  beings: new Map(),
  stageKey: "",
  stageGen: 0,
  reduce: window.matchMedia("(prefers-reduced-motion: reduce)").matches,
};

/** Makes an element; its text is always set as text, never as markup. */
export function el(tag, cls, text) {
  const node = document.createElement(tag);
  if (cls) node.className = cls;
  if (text !== undefined && text !== null) node.textContent = String(text);
  return node;
}

export const byId = (id) => document.getElementById(id);

/** A value of the host's state as text: strings and numbers; anything else (an object, even one
    whose conversion throws) reads as empty. */
export const textOf = (v) => (typeof v === "string" ? v : typeof v === "number" ? String(v) : "");

/** The program's own cache folders; the page loads images and mascot modules from nowhere else. */
export const MASCOTS = "/mascots/";
export const BANNERS = "/banners/";

// A separator, also one written as an escape, could still split the name in the host's reading of it
// (a backslash is no separator in the addresses of the program's own scheme on every platform).
const SEPARATOR = /[/\\]|%2f|%5c/i;

/** The address when it names a file lying directly in the given cache folder of the program's own
    root, else "": no other host, scheme or folder, and no way out by dot segments or separators. */
export function cacheAddress(address, folder) {
  if (typeof address !== "string" || !address.startsWith(folder)) return "";
  let url;
  try {
    url = new URL(address, document.baseURI);
  } catch (e) {
    return "";
  }
  const own = url.protocol === location.protocol && url.host === location.host;
  if (!own || !url.pathname.startsWith(folder)) return "";
  const name = url.pathname.slice(folder.length);
  return name && !SEPARATOR.test(name) ? address : "";
}

/** Calls a native function of the host; a failure to send gives the empty result (null). A call
    that the host never answers stays pending: there is no time-out. */
export async function call(name, ...args) {
  try {
    return await getNativeFunction(name)(...args);
  } catch (e) {
    return null;
  }
}
