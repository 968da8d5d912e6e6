// The products' mascot modules, each run in a worker of its own. A module comes from whatever
// address the catalogue names, so it must not run in the page: in its worker it reaches neither the
// host's native functions (window.__JUCE__ lives in the page alone) nor the page's document, and
// the page's content security policy, which the worker inherits, lets it load nothing but the
// program's own files. The page asks each module once for every picture its creatures show, then
// ends the worker; a creature's drawing function looks its pictures up in the answers.
import { MASCOTS, cacheAddress } from "./rules.js";

/** The address of a file in the program's own mascot folder, else "". */
export const ownMascot = (address) => cacheAddress(address, MASCOTS, document.baseURI);

/** How long a module may take to load and answer all its pictures. A module that takes longer, or
    never answers, leaves its creatures with the fallback: the still image. */
export const MODULE_ANSWER_MS = 8000;

/** Workers at once: a catalogue that names a module per product starts no more than these. */
const WORKERS_AT_ONCE = 4;

const POSES = ["stand", "walkL", "walkR"];
const WINGS = [1, 2, 3];
const BLINKS = [false, true];

/** The options of every picture a creature can ask for: a walker's poses or a flyer's wing beats,
    each open-eyed and blinking. A creature that never moves shows only its first picture. */
export function picturesOf(flies, moves) {
  if (!moves) return [flies ? { wing: 1, blink: false } : { pose: "stand", blink: false }];
  return flies ? WINGS.flatMap((wing) => BLINKS.map((blink) => ({ wing, blink })))
               : POSES.flatMap((pose) => BLINKS.map((blink) => ({ pose, blink })));
}

/** The key of a picture's options; the creatures ask with the same members in the same order. */
export const pictureKey = (opts) => JSON.stringify(opts);

// What a worker could use to reach beyond its drawing goes before the module is loaded. The policy
// already bounds what the worker may load; this takes the tools out of the module's hands as well.
const TAKEN = [
  "fetch", "XMLHttpRequest", "WebSocket", "WebTransport", "EventSource", "importScripts", "Worker", "SharedWorker",
  "BroadcastChannel", "indexedDB", "caches", "chrome", "webkit",
];

// The worker's own script: loads the module it is given, asks it for each picture and answers them
// all in one message (null for a module that fails to load or has no `poseSvg`).
const WORKER_SOURCE = `"use strict";
for (const name of ${JSON.stringify(TAKEN)}) {
  try { Object.defineProperty(self, name, { value: undefined, writable: false, configurable: false }); } catch (e) {}
}
self.onmessage = async (event) => {
  self.onmessage = null;
  const { address, pictures } = event.data;
  let poseSvg = null;
  try { poseSvg = (await import(address)).poseSvg; } catch (e) {}
  if (typeof poseSvg !== "function") { postMessage(null); return; }
  const answers = [];
  for (const opts of pictures) {
    let markup = null;
    try { markup = await poseSvg({ ...opts }); } catch (e) {}
    answers.push(typeof markup === "string" ? markup : null);
  }
  postMessage(answers);
};
`;

let workerScript = null;

/** The worker's script as an address of the page's own (a blob), made once. */
function workerAddress() {
  if (!workerScript) workerScript = URL.createObjectURL(new Blob([WORKER_SOURCE], { type: "text/javascript" }));
  return workerScript;
}

/** Asks the module at `address` for these pictures in a worker of its own; answers the markup of
    each (null where it gave none), or null when the module can't draw or takes too long. */
function askModule(address, pictures) {
  return new Promise((resolve) => {
    let worker;
    try {
      worker = new Worker(workerAddress());
    } catch (e) {
      resolve(null);
      return;
    }
    let timer = null;
    const done = (answers) => {
      clearTimeout(timer);
      worker.terminate();
      resolve(answers);
    };
    timer = setTimeout(() => done(null), MODULE_ANSWER_MS);
    worker.onmessage = ({ data }) => done(Array.isArray(data) && data.length === pictures.length ? data : null);
    // An error the module leaves uncaught ends its worker here; it never reaches the page's own handler.
    worker.onerror = (event) => {
      event.preventDefault();
      done(null);
    };
    worker.onmessageerror = () => done(null);
    worker.postMessage({ address, pictures });
  });
}

/** Runs the tasks, at most `limit` at a time; answers their results in order. */
async function inTurn(tasks, limit) {
  const results = new Array(tasks.length);
  let next = 0;
  const work = async () => {
    while (next < tasks.length) {
      const i = next++;
      results[i] = await tasks[i]();
    }
  };
  await Promise.all(Array.from({ length: Math.min(limit, tasks.length) }, work));
  return results;
}

/** A drawing function over a module's answers: the kept markup of a picture, undefined for one it
    was not asked for or did not give. */
function drawingFunction(pictures, answers) {
  const kept = new Map();
  pictures.forEach((opts, i) => {
    if (typeof answers[i] === "string") kept.set(pictureKey(opts), answers[i]);
  });
  return (opts) => kept.get(pictureKey(opts));
}

/**
 * The drawing functions of the modules at these addresses, each module asked in its worker for the
 * pictures `wanted` gives for it (address -> picture options). Answers address -> function, or null
 * for a module that can't draw or doesn't answer in time. `base` makes the addresses absolute.
 */
export async function loadDrawings(wanted, base) {
  const addresses = [...wanted.keys()];
  const asks = addresses.map((address) => {
    const pictures = wanted.get(address);
    return async () => {
      const answers = await askModule(new URL(address, base).href, pictures);
      return answers ? drawingFunction(pictures, answers) : null;
    };
  });
  const drawings = await inTurn(asks, WORKERS_AT_ONCE);
  return new Map(addresses.map((address, i) => [address, drawings[i]]));
}
