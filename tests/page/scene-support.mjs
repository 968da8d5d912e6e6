// Shared setup of the scene tests: a page whose random source is seeded, whose clock is paused,
// whose creatures' timers are tracked and whose every creature picture and place is logged as the
// page sets it. The sample mascots of tests/fixtures/mascots are the mascot cache.
import { join } from "node:path";
import { openPage, REPO, ROOT, waitInPage } from "./harness.mjs";

export const MASCOTS = join(REPO, "tests", "fixtures", "mascots");
export const TICK = 110;

/** A catalogue product whose mascot is one of the sample mascots (walker, flyer, broken, plain). */
export function product(id, { installed = true, kind = "walker", motion, tagline = `the ${id} tagline`, ...rest } = {}) {
  return {
    id, name: `Name ${id}`, tagline, installed, latest: "1.0.0", latestChannel: "stable",
    mascot: `/mascots/${kind}.svg?v=1`, mascotModule: `/mascots/${kind}.mjs?v=1`,
    mascotMotion: motion ?? (kind === "flyer" ? "fly" : "walk"), landingUrl: "", shopUrl: "",
    installedVersion: installed ? "1.0.0" : null, update: false, locations: [], ...rest,
  };
}

export const stateOf = (products) => ({ products, catalogReady: true, appVersion: "1.0.0", appUpdate: { state: "upToDate" } });

/** Runs in the page before its scripts: the picture a creature shows, the one drawing in its inner box
    that isn't hidden (null when it shows none), and a creature's other parts (its "say", "spot" or
    "shadow"), which stand in the display apart from its body and name the same product. */
export function shownPicture() {
  window.__shownPicture = (being) => [...being.querySelectorAll(".inner svg")].find((svg) => !svg.parentElement.closest("[hidden], svg")) ?? null;
  window.__partOf = (being, part) => [...document.getElementById("display").children]
    .find((e) => e.classList.contains(part) && e.dataset.id === being.dataset.id) ?? null;
}

/** Runs in the page before its scripts. */
function instrument(seed) {
  // A seeded uniform source (mulberry32), so a run can be repeated exactly.
  let a = seed >>> 0;
  Math.random = () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = Math.imul(a ^ (a >>> 15), a | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };

  // Timers started from a creature's methods, until they fire (once) or are cleared.
  const pending = new Map();
  const track = (make, clear, once) => {
    const realMake = window[make];
    const realClear = window[clear];
    window[make] = function (fn, ms, ...rest) {
      const creature = /\b(Walker|Flyer)\d*\./.test(new Error().stack || "");
      let handle;
      const run = once ? function (...args) { pending.delete(handle); return fn.apply(this, args); } : fn;
      handle = realMake.call(this, run, ms, ...rest);
      if (creature) pending.set(handle, { ms, repeats: !once });
      return handle;
    };
    window[clear] = function (handle) {
      pending.delete(handle);
      return realClear.call(this, handle);
    };
  };
  track("setTimeout", "clearTimeout", true);
  track("setInterval", "clearInterval", false);

  // Every picture and place of a creature, written as the page sets it, stamped with the page's clock.
  const log = [];
  const snap = (being) => {
    const svg = window.__shownPicture(being);
    log.push({
      t: Date.now(), name: window.__partOf(being, "say")?.querySelector(".say-name")?.textContent,
      x: parseFloat(being.style.left), y: parseFloat(being.style.top), mirror: being.style.transform,
      wing: svg?.dataset.wing, pose: svg?.dataset.pose, blink: svg?.dataset.blink,
    });
  };
  const styleOf = Object.getOwnPropertyDescriptor(HTMLElement.prototype, "style").get;
  Object.defineProperty(HTMLElement.prototype, "style", {
    configurable: true,
    get() {
      const decl = styleOf.call(this);
      if (!this.classList.contains("being")) return decl;
      return new Proxy(decl, {
        set: (target, key, value) => {
          target[key] = value;
          if (key === "left" || key === "top") snap(this);
          return true;
        },
        get: (target, key) => (typeof target[key] === "function" ? target[key].bind(target) : target[key]),
      });
    },
  });
  const replaceChildren = Element.prototype.replaceChildren;
  Element.prototype.replaceChildren = function (...nodes) {
    replaceChildren.apply(this, nodes);
    if (nodes.length && this.classList.contains("inner") && this.parentElement?.isConnected) snap(this.parentElement);
  };
  // A creature may keep several pictures in its inner box and show one by unhiding it.
  const hidden = Object.getOwnPropertyDescriptor(HTMLElement.prototype, "hidden");
  Object.defineProperty(HTMLElement.prototype, "hidden", {
    ...hidden,
    set(value) {
      hidden.set.call(this, value);
      const inner = this.parentElement;
      if (!value && inner?.classList.contains("inner") && inner.parentElement?.isConnected) snap(inner.parentElement);
    },
  });

  Object.defineProperty(window, "__sceneProbe", {
    enumerable: false,
    value: {
      creatureTimers: () => [...pending.keys()],
      creatureIntervals: () => [...pending.values()].filter((t) => t.repeats).map((t) => t.ms),
      log: () => log.filter((e) => Number.isFinite(e.x)),
    },
  });
}

/**
 * Opens the page with these products in the host's state, a paused clock and a seeded random
 * source, and waits until every visible product stands on the stage.
 */
export async function openStage(products, { seed = 1, reducedMotion, answers = {}, before } = {}) {
  const session = await openPage({
    answers: { getState: { result: stateOf(products) }, ...answers },
    clock: true, reducedMotion, mascots: MASCOTS, goto: false,
  });
  await session.page.addInitScript(shownPicture);
  await session.page.addInitScript(instrument, seed);
  if (before) await before(session);
  await session.page.goto(ROOT, { waitUntil: "commit" });
  await standing(session.page, products.length);
  return session;
}

/** Waits until `count` creatures stand on the stage. */
export function standing(page, count) {
  return waitInPage(page, (n) => document.querySelectorAll("#display .being").length === n, count);
}

/** Gives the host a new state and lets the page refresh as it does when the window gets focus. */
export async function refreshWith(session, products) {
  const { page, host } = session;
  const asked = (await host.calls("getState")).length;
  await host.set("getState", { result: stateOf(products) });
  await page.evaluate(() => window.dispatchEvent(new Event("focus")));
  await waitInPage(page, async (n) => {
    const calls = window.__JUCE__.fakeHost.record.calls.filter((c) => c.name === "getState");
    return calls.length > n && calls.every((c) => c.answered);
  }, asked);
}

export const creatureTimers = (page) => page.evaluate(() => window.__sceneProbe.creatureTimers());

/** The periods of the repeating timers that creatures have running, in ms. */
export const creatureIntervals = (page) => page.evaluate(() => window.__sceneProbe.creatureIntervals());

/** The logs of the named creatures, with x as each one's centre (a flyer, placed by its top, is 36 wide; a
    walker 44). */
export async function logsOf(page, names) {
  const log = await page.evaluate((wanted) => window.__sceneProbe.log().filter((e) => wanted.includes(e.name)), names);
  return names.map((name) => log.filter((e) => e.name === name).map((e) => ({ ...e, x: e.x + (Number.isFinite(e.y) ? 18 : 22) })));
}

export const logOf = async (page, name) => (await logsOf(page, [name]))[0];

/**
 * The walks in a walker's log: runs of 2px steps one TICK apart. Each gives its start, its end and
 * its direction; the last one may have been cut off by the end of the run and is left out.
 */
export function walksOf(entries) {
  const walks = [];
  let current = null;
  for (let i = 1; i < entries.length; i++) {
    const [p, q] = [entries[i - 1], entries[i]];
    const dx = q.x - p.x;
    if (Math.abs(Math.abs(dx) - 2) > 0.01) continue; // a picture, or the same place written again
    if (current && Math.abs(q.t - current.t - TICK) < 1 && Math.sign(dx) === current.dir) {
      current.end = q.x;
      current.t = q.t;
      continue;
    }
    if (current) walks.push(current);
    current = { start: p.x, end: q.x, dir: Math.sign(dx), t: q.t };
  }
  return walks;
}
