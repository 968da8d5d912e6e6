// Shared state of the manager page and the few helpers every page module uses.
// The page's modules are plain functions over this one object; none keeps its state on `window`.
import { getNativeFunction } from "juce-framework-frontend-mirror";
import { platformFor } from "./platform.js";

export const { IS_WINDOWS, OS_NAME, OS_NOUN } = platformFor(navigator.userAgent);

/** The system's double-click interval: a control that has just taken another's place ignores
    clicks this long, so the second click of a double click doesn't reach it. */
export const DOUBLE_CLICK_MS = 500;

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
  refreshNote: "",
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

export const SVG_NS = "http://www.w3.org/2000/svg";

/** A random number in [a, b). */
export const rnd = (a, b) => a + Math.random() * (b - a);

/** Rounds halves up, as the page's layout figures do (Math.round differs for negative halves). */
export const roundHalfUp = (v) => Math.floor(v + 0.5);

/** Resolves in a task of its own, after the current one: a message is never held back as a timer
    of a hidden window is. */
export function nextTask() {
  return new Promise((resolve) => {
    const channel = new MessageChannel();
    channel.port1.onmessage = () => {
      channel.port1.close();
      resolve();
    };
    channel.port2.postMessage(null);
  });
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
