// The scene in the header's display and the creatures that stand for the products.
// Everything here moves in steps: timers at TICK and stepped CSS animations, never per frame.
import { ui, el, byId } from "./shared.js";
import { MASCOTS, visibleProducts, metaFor, textOf, idOf, nameOf, isInstalled, cacheAddress } from "./rules.js";
import { loadDrawings, picturesOf, pictureKey } from "./mascots.js";

const TICK = 110;
const WALK_POSES = ["walkL", "stand", "walkR", "stand"];
const FIRE_X = 0.5;

const SVG_NS = "http://www.w3.org/2000/svg";
const SCENE_W = 520;
const SCENE_H = 124;
const FIRE_CX = 260;
const GHOST_GAP = 52;
const WING_MS = 90;
const BLINK_MS = 140;

const rnd = (a, b) => a + Math.random() * (b - a);
const clamp = (v, lo, hi) => Math.min(Math.max(v, lo), hi);
const roundHalfUp = (v) => Math.floor(v + 0.5);

// ---------------------------------------------------------------------------------------------
// The landscape

const rect = (x, y, width, height, cls) => ["rect", { x, y, width, height }, cls];

const FLAMES = [
  ["f1", [[258, 96, 4, 5, "fa"], [259, 92, 2, 4, "fb"], [256, 99, 2, 2, "fc"], [262, 98, 2, 3, "fc"]]],
  ["f2", [[257, 95, 5, 6, "fa"], [260, 90, 2, 5, "fb"], [255, 98, 2, 3, "fc"], [263, 97, 1.6, 2, "fb"]]],
  ["f3", [[258, 97, 4, 4, "fa"], [258, 93, 2, 4, "fb"], [262, 94, 1.6, 2, "fb"], [256, 99, 2, 2, "fc"]]],
  ["f4", [[257, 96, 6, 5, "fa"], [259, 91, 2, 5, "fb"], [261, 89, 1.6, 2, "fb"], [255, 98, 2, 3, "fc"],
          [263, 98, 2, 3, "fc"]]],
];

const points = (list) => list.map(([x, y]) => `${x},${y}`).join(" ");

/** The scene's layers in drawing order: [tag, attributes, class, children?]. */
const LAYERS = [
  rect(0, 0, SCENE_W, SCENE_H, "sky"),
  ["g", { id: "hstars" }, "stars"],
  ["circle", { cx: 420, cy: 30, r: 15 }, "moon"],
  ["circle", { cx: 414, cy: 25, r: 13 }, "moon2"],
  ["circle", { cx: 420, cy: 30, r: 12 }, "sun"],
  rect(424, 33, 3, 3, "crater"),
  rect(430, 27, 2, 2, "crater"),
  rect(427, 39, 2, 2, "crater"),
  rect(120, 10, 7, 1.2, "shoot"),
  ["polygon", { points: points([[0, 96], [0, 58], [60, 50], [130, 66], [210, 44], [290, 62], [360, 46],
                                [430, 60], [520, 48], [520, 96]]) }, "far"],
  rect(-30, 70, 600, 6, "fog a"),
  ["polygon", { points: points([[0, 102], [0, 76], [48, 68], [118, 80], [196, 64], [262, 78], [338, 66],
                                [402, 76], [470, 64], [520, 72], [520, 102]]) }, "mid"],
  rect(-30, 88, 600, 5, "fog b"),
  ["polygon", { points: points([[0, 124], [0, 98], [90, 92], [200, 101], [320, 94], [440, 101], [520, 96],
                                [520, 124]]) }, "near"],
  rect(0, 103, SCENE_W, 1, "ground"),
  ["g", { id: "hlines" }, "lines"],
  ["g", { id: "hstones" }, "stones"],
  ["g", {}, "fire", [
    ["ellipse", { cx: FIRE_CX, cy: 106, rx: 58, ry: 7 }, "glow"],
    ["g", {}, "ring", [rect(248, 105, 3, 2), rect(253, 107, 3, 2), rect(264, 107, 3, 2), rect(269, 105, 3, 2),
                       rect(258, 108, 4, 1.5)]],
    rect(254, 103, 12, 2, "wood"),
    rect(256, 101, 8, 2, "wood2"),
    ...FLAMES.map(([frame, parts]) => ["g", {}, `flame ${frame}`, parts.map(([x, y, w, h, c]) => rect(x, y, w, h, c))]),
    rect(259, 90, 1.4, 1.4, "spark a fb"),
    rect(262, 92, 1.2, 1.2, "spark b fa"),
    rect(256.5, 91, 1.2, 1.2, "spark c fb"),
    rect(258, 100, 4, 1.5, "ember"),
    ["g", {}, "smoke a", [rect(258, 94, 3, 3), rect(260, 91, 2, 2)]],
    ["g", {}, "smoke b", [rect(257, 95, 2, 2), rect(259, 92, 3, 3)]],
  ]],
];

function shape(tag, attrs, cls) {
  const node = document.createElementNS(SVG_NS, tag);
  for (const [name, value] of Object.entries(attrs)) node.setAttribute(name, String(value));
  if (cls) node.setAttribute("class", cls);
  return node;
}

function drawLayers(parent, layers) {
  for (const [tag, attrs, cls, children] of layers) {
    const node = shape(tag, attrs, cls);
    if (children) drawLayers(node, children);
    parent.append(node);
  }
}

/** Draws the fixed landscape into an empty scene element; a scene that already has content stays. */
function drawScene() {
  const svg = document.querySelector("svg.hscene");
  if (!svg || svg.childElementCount) return;
  svg.setAttribute("viewBox", `0 0 ${SCENE_W} ${SCENE_H}`);
  svg.setAttribute("preserveAspectRatio", "none");
  svg.setAttribute("aria-hidden", "true");
  drawLayers(svg, LAYERS);
}

/** The generator of the scene's fixed pattern: a 32-bit linear congruential sequence in [0, 1). */
function sequence(seed) {
  let s = seed >>> 0;
  return () => {
    s = (Math.imul(s, 1664525) + 1013904223) >>> 0;
    return s / 4294967296;
  };
}

function addStars(group) {
  const r = sequence(11);
  for (let i = 0; i < 22; i++) {
    const x = roundHalfUp(8 + 500 * r());
    const y = roundHalfUp(6 + 44 * r());
    const big = r() > 0.55;
    const twinkling = r() > 0.6;
    const size = big ? 1.4 : 1.2;
    const star = shape("rect", { x, y, width: size, height: size }, (big ? "s1" : "s2") + (twinkling ? " tw" : ""));
    if (twinkling) star.style.animationDelay = `${(-3.4 * r()).toFixed(2)}s`;
    group.append(star);
  }
}

function addGroundLines(group) {
  const r = sequence(77);
  for (let i = 0; i < 6; i++) {
    const x = roundHalfUp(440 * r());
    const y = roundHalfUp(107 + 14 * r());
    const width = roundHalfUp(30 + 90 * r());
    group.append(shape("rect", { x, y, width, height: 1 }));
  }
}

function addStones(group) {
  const r = sequence(41);
  for (let i = 0; i < 10; i++) {
    const x = roundHalfUp(4 + 508 * r());
    if (Math.abs(x - FIRE_CX) < 26) continue;
    const y = roundHalfUp(106 + 12 * r());
    const width = r() > 0.5 ? 3 : 2;
    const cls = r() > 0.5 ? "s1" : "s2";
    group.append(shape("rect", { x, y, width, height: 1.5 }, cls));
  }
}

/** Draws the landscape and its generated parts, once. */
export function seedScene() {
  drawScene();
  const stars = byId("hstars");
  const lines = byId("hlines");
  const stones = byId("hstones");
  if (!stars || !lines || !stones || stars.childElementCount) return;
  addStars(stars);
  addGroundLines(lines);
  addStones(stones);
}

// ---------------------------------------------------------------------------------------------
// The stage

const display = () => byId("display");
/** The address of a file in the program's own mascot folder, else "". */
const ownMascot = (address) => cacheAddress(address, MASCOTS, document.baseURI);

/** What every creature of the current stage shares: the display's width, read once per build, and
    the number of ghosts standing at the right. */
const stage = { width: SCENE_W, ghosts: 0 };

/** One timer for all creatures that step at the same pace: a stage of many creatures wakes the page
    once per step, not once per creature. A creature joins while it moves and leaves when it stops. */
class Beat {
  constructor(ms) {
    this.ms = ms;
    this.steps = new Set();
    this.handle = null;
  }

  join(step) {
    this.steps.add(step);
    if (this.handle === null) this.handle = setInterval(() => this.steps.forEach((s) => s()), this.ms);
  }

  leave(step) {
    this.steps.delete(step);
    if (this.steps.size > 0 || this.handle === null) return;
    clearInterval(this.handle);
    this.handle = null;
  }
}

const walkBeat = new Beat(TICK);
const wingBeat = new Beat(WING_MS);

function stageKeyOf(products) {
  return products.map((p) => [idOf(p), textOf(p.mascotModule), isInstalled(p)].join(":")).join("|");
}

/** The drawing function of each product's module, in product order (null without one). Each module
    is asked once, in its worker, for every picture that its creatures of this build can show. */
async function loadDraws(products) {
  const wanted = new Map(); // module address -> picture key -> picture options
  for (const p of products) {
    const address = ownMascot(p.mascotModule);
    if (!address) continue;
    if (!wanted.has(address)) wanted.set(address, new Map());
    for (const opts of picturesOf(p.mascotMotion === "fly", isInstalled(p) && !ui.reduce)) {
      wanted.get(address).set(pictureKey(opts), opts);
    }
  }
  const pictures = new Map([...wanted].map(([address, byKey]) => [address, [...byKey.values()]]));
  const drawings = await loadDrawings(pictures, document.baseURI);
  return products.map((p) => drawings.get(ownMascot(p.mascotModule)) || null);
}

function clearStage() {
  for (const being of ui.beings.values()) being.destroy();
  ui.beings.clear();
  stage.ghosts = 0;
}

function enterStage(id, being) {
  const replaced = ui.beings.get(id); // an id listed twice keeps one creature
  if (replaced) {
    replaced.destroy();
    if (replaced.ghost) stage.ghosts -= 1;
  }
  ui.beings.set(id, being);
  if (being.ghost) stage.ghosts += 1;
}

// What a click on a creature does: given by the list's owner with each build.
let selectProduct = () => {};

/** Puts the visible products on the stage as creatures; unchanged products keep their creatures.
    A click on a creature runs `select` with its product id. */
export async function buildStage(select) {
  const host = display();
  if (!host) return;
  selectProduct = select;
  const products = visibleProducts(ui.state);
  const key = stageKeyOf(products);
  if (key === ui.stageKey) return;
  ui.stageKey = key;
  const gen = ++ui.stageGen;
  clearStage();

  const ghosts = products.filter((p) => !isInstalled(p)).length;
  // Every module is loaded first, each address once; then the whole stage is built in one go, so no
  // frame or creature step runs between two creatures of a build. The width is read only then: by
  // that time the list just built has usually been laid out by a frame of its own.
  const draws = await loadDraws(products);
  if (gen !== ui.stageGen) return;
  const w = host.clientWidth || SCENE_W;
  stage.width = w;
  let gx = w - 40;
  for (const [i, p] of products.entries()) {
    const draw = draws[i];
    let x;
    if (isInstalled(p)) {
      x = rnd(60, Math.max(80, w - 80 - GHOST_GAP * ghosts));
    } else {
      x = gx;
      gx -= GHOST_GAP;
    }
    enterStage(idOf(p), draw && p.mascotMotion === "fly" ? new Flyer(p, draw, x, rnd(14, 44)) : new Walker(p, draw, x));
  }
  for (const [id, being] of ui.beings) being.setSelected(id === ui.picked);
}

// ---------------------------------------------------------------------------------------------
// A mascot's drawing

// What a drawing may hold: shapes, groups and their paint. Scripts, foreign content, links,
// images and animation elements are left out, whatever the module returns.
const DRAWING_ELEMENTS = new Set([
  "svg", "g", "defs", "title", "desc", "rect", "circle", "ellipse", "line", "polyline", "polygon", "path",
  "use", "linearGradient", "radialGradient", "stop", "clipPath", "mask",
]);

// The only functions a drawing's attribute values may call: colours, transforms and arithmetic.
// Everything else is dropped, since url(), image(), image-set(), cross-fade(), element() and the
// like can load a resource. url() is kept only for a part of the drawing itself ("#id").
const PAINT_FUNCTIONS = new Set([
  "rgb", "rgba", "hsl", "hsla", "hwb", "calc", "matrix", "translate", "translatex", "translatey", "scale",
  "scalex", "scaley", "rotate", "skewx", "skewy",
]);
const CALL = /([\w-]*)\(/g;
const INNER_REFERENCE = /^url\(\s*(['"]?)#[\w.:-]*\1\s*\)/i;

/** A value that could load a resource: an escape or an at-rule (either can hide anything), or a
    call of any function but the paint functions and url() of a part of the drawing. */
function mayLoad(value) {
  if (/[\\@]/.test(value)) return true;
  for (const call of value.matchAll(CALL)) {
    const name = call[1].toLowerCase();
    if (name === "url" ? !INNER_REFERENCE.test(value.slice(call.index)) : !PAINT_FUNCTIONS.has(name)) return true;
  }
  return false;
}

// An event handler, a reference that leads out of the drawing, or a value that may load something.
const leavesTheDrawing = ({ name, value }) => /^on/i.test(name)
  || (/(^|:)href$/i.test(name) && !value.trim().startsWith("#"))
  || /(^|:)base$/i.test(name)
  || mayLoad(value);

function keepDrawingOnly(node) {
  for (const child of [...node.children]) {
    if (child.namespaceURI === SVG_NS && DRAWING_ELEMENTS.has(child.localName)) keepDrawingOnly(child);
    else child.remove();
  }
  for (const attribute of [...node.attributes]) {
    if (leavesTheDrawing(attribute)) node.removeAttribute(attribute.name);
  }
}

/** The module's SVG text as a drawing for the page, or null when it is no SVG document. Parsed as
    SVG, never as HTML, and cut down to the drawing itself. */
function drawingFrom(markup) {
  const doc = new DOMParser().parseFromString(markup, "image/svg+xml");
  const root = doc.documentElement;
  if (root.namespaceURI !== SVG_NS || root.localName !== "svg" || doc.getElementsByTagName("parsererror").length) {
    return null;
  }
  keepDrawingOnly(root);
  return document.importNode(root, true);
}

// A module answers the same few pictures over and over (poses or wing frames, with and without the
// blink): each is parsed and cut down once per module, and each creature copies it once and keeps
// its copy. A module that never repeats itself gains nothing from keeping, so a full store starts over.
const PICTURES_KEPT = 32;
const CREATURE_PICTURES_KEPT = 8;
const pictures = new WeakMap();

/** The value kept in `store` under `key`, made by `make` when missing; at most `limit` kept. */
function keptIn(store, key, limit, make) {
  if (!store.has(key)) {
    if (store.size >= limit) store.clear();
    store.set(key, make());
  }
  return store.get(key);
}

function drawingOf(draw, markup) {
  let kept = pictures.get(draw);
  if (!kept) pictures.set(draw, (kept = new Map()));
  const drawing = keptIn(kept, markup, PICTURES_KEPT, () => drawingFrom(markup));
  return drawing ? drawing.cloneNode(true) : null;
}

// ---------------------------------------------------------------------------------------------
// The creatures

// What this module last wrote into each element's inline style. Reading the inline style back costs
// a serialisation per read, and hundreds of creatures compare several properties on every step.
const written = new WeakMap();

/** Sets a style property (a custom one too) only when it changes. */
function setStyle(node, name, value) {
  let values = written.get(node);
  if (!values) written.set(node, (values = new Map()));
  if (values.get(name) === value) return;
  values.set(name, value);
  if (name.startsWith("--")) node.style.setProperty(name, value);
  else node.style[name] = value;
}

/** A part of a creature that shows only now and then, its bubble or its selection spot. It follows
    the creature only while it shows or fades out: hundreds of hidden ones cost nothing per step. */
class Mark {
  constructor(node) {
    this.node = node;
    this.follows = false;
    node.addEventListener("transitionend", (e) => {
      if (e.propertyName === "visibility" && !this.shown()) this.follows = false;
    });
  }

  shown() {
    return this.node.classList.contains("on");
  }

  /** Shows or hides it; `place` puts it in place before it shows. */
  show(on, place) {
    if (on === this.shown()) return;
    if (on) {
      this.follows = true;
      place();
    }
    this.node.classList.toggle("on", on);
    if (!on && ui.reduce) this.follows = false; // no fade to wait for
  }
}

/** A product's creature: walks to and fro, idles, blinks; a ghost (not installed) stands still. */
class Walker {
  constructor(p, draw, x, y = 0) {
    this.id = idOf(p);
    this.name = nameOf(p);
    this.draw = draw || null;
    this.x = x;
    this.y = y;
    this.dir = 1;
    this.target = x;
    this.ghost = !isInstalled(p);
    this.blink = false;
    this.step = 0;
    this.state = "idle";
    this.timers = new Set();
    this.beats = new Map();
    this.dead = false;
    this.picture = null; // the markup shown
    this.frames = new Map(); // markup -> the frame in the inner box that holds this creature's copy of it
    this.sayWidth = 0; // measured when it first shows

    this.shadow = el("div", "shadow");
    this.spot = el("div", "spot");
    this.node = el("div", this.ghost ? "being ghost" : "being");
    this.inner = el("div", "inner");
    this.inner.style.animationDelay = `-${rnd(0, 1.1).toFixed(2)}s`;
    const image = this.draw ? "" : ownMascot(p.mascot);
    if (image) this.inner.append(staticImage(image));
    this.node.append(this.inner);
    this.say = el("div", "say");
    this.speak(p);
    this.sayMark = new Mark(this.say);
    this.spotMark = new Mark(this.spot);

    display().append(this.shadow, this.spot, this.node, this.say);
    this.node.addEventListener("click", () => selectProduct(this.id));
    this.node.addEventListener("pointerenter", () => this.showSay(true));
    this.node.addEventListener("pointerleave", () => {
      if (ui.picked !== this.id) this.showSay(false);
    });

    this.render();
    this.place();
    if (this.alive()) {
      this.scheduleIdle();
      this.scheduleBlink();
    }
  }

  /** Only an installed product's creature with a drawing moves, and only when motion is wanted. */
  alive() {
    return !this.ghost && !!this.draw && !ui.reduce;
  }

  width() {
    return stage.width;
  }

  speak(p) {
    this.say.replaceChildren(
      el("div", "say-name", this.name),
      el("div", "say-meta", metaFor(p, null)),
      el("i", "tail-o"),
      el("i", "tail-i"));
  }

  /** Draws the mascot with the given options; a drawing that fails keeps the last picture, and the
      same picture again changes nothing. */
  paint(opts) {
    if (!this.draw) return;
    let markup;
    try {
      markup = this.draw(opts);
    } catch (e) {
      return;
    }
    if (typeof markup !== "string" || markup === this.picture) return;
    const frame = this.frames.get(markup) || this.keep(markup);
    if (!frame) return;
    if (this.picture !== null) this.frames.get(this.picture).hidden = true;
    frame.hidden = false;
    this.picture = markup;
  }

  /** Puts a hidden frame with a copy of the drawing into the inner box and keeps it there: showing a
      kept picture again only swaps which frame is hidden, and a hidden frame keeps its layout, so a
      step lays nothing out anew. A module that never repeats itself gains nothing from keeping, so
      a full box starts over. */
  keep(markup) {
    const drawing = drawingOf(this.draw, markup);
    if (!drawing) return null;
    if (this.frames.size >= CREATURE_PICTURES_KEPT) {
      this.inner.replaceChildren();
      this.frames.clear();
      this.picture = null;
    }
    const frame = el("div", "frame");
    frame.hidden = true;
    frame.append(drawing);
    this.inner.append(frame);
    this.frames.set(markup, frame);
    return frame;
  }

  render() {
    const pose = this.state === "walk" ? WALK_POSES[this.step % WALK_POSES.length] : "stand";
    this.paint({ pose, blink: this.blink });
  }

  place() {
    setStyle(this.node, "left", `${this.x - 22}px`);
    setStyle(this.node, "transform", `scaleX(${this.dir})`);
    if (this.spotMark.follows) setStyle(this.spot, "left", `${this.x - 15}px`);
    setStyle(this.shadow, "left", `${this.x - 15}px`);
    this.placeSay(this.x);
  }

  /** Shows or hides the bubble. It is measured when it first shows (its text never changes), so
      that a stage of thousands of creatures isn't laid out for bubbles nobody looks at. */
  showSay(on) {
    this.sayMark.show(on, () => {
      if (!this.sayWidth) {
        this.say.classList.add("measured");
        this.sayWidth = this.say.offsetWidth;
      }
      this.place();
    });
  }

  /** Keeps the bubble inside the display with its tail pointing at x, while it shows. */
  placeSay(x, top) {
    if (!this.sayMark.follows) return;
    const w = this.sayWidth || 60;
    const left = Math.max(3, Math.min(x - w / 2, this.width() - w - 3));
    setStyle(this.say, "left", `${left}px`);
    if (top !== undefined) setStyle(this.say, "top", `${top}px`);
    const tail = `${clamp(x - left, 8, w - 8)}px`;
    setStyle(this.say, "--tail", tail);
  }

  later(fn, ms) {
    if (this.dead) return;
    const handle = setTimeout(() => {
      this.timers.delete(handle);
      fn();
    }, ms);
    this.timers.add(handle);
  }

  /** Steps with every beat of the shared timer until `stopBeat`. */
  onBeat(beat, step) {
    if (this.dead) return;
    this.stopBeat(beat);
    this.beats.set(beat, step);
    beat.join(step);
  }

  stopBeat(beat) {
    const step = this.beats.get(beat);
    if (!step) return;
    this.beats.delete(beat);
    beat.leave(step);
  }

  scheduleIdle() {
    this.state = "idle";
    this.render();
    this.later(() => this.startWalk(), rnd(1200, 5200));
  }

  startWalk() {
    const g = stage.ghosts;
    const zone = g > 0 ? 40 + GHOST_GAP * g : 30;
    const w = this.width();
    const fire = w * FIRE_X;
    let target;
    if (Math.random() < 0.5) {
      const side = Math.random() < 0.5 ? -1 : 1;
      target = fire + side * rnd(38, 70);
    } else {
      target = rnd(30, w - zone);
      if (Math.abs(target - fire) < 34) target = fire + (target < fire ? -34 : 34);
    }
    this.target = clamp(target, 30, w - zone);
    if (Math.abs(this.target - this.x) < 24) {
      this.scheduleIdle();
      return;
    }
    this.dir = this.target > this.x ? 1 : -1;
    this.state = "walk";
    this.step = 0;
    this.onBeat(walkBeat, () => this.walkStep());
  }

  walkStep() {
    this.x += 2 * this.dir;
    this.step += 1;
    if (this.arrived()) {
      this.stopBeat(walkBeat);
      this.scheduleIdle();
    }
    this.render();
    this.place();
  }

  arrived() {
    return this.dir > 0 ? this.x >= this.target : this.x <= this.target;
  }

  scheduleBlink() {
    this.later(() => {
      this.scheduleBlink();
      this.blink = true;
      this.render();
      this.later(() => {
        this.blink = false;
        this.render();
      }, BLINK_MS);
    }, rnd(3500, 5500));
  }

  setSelected(on) {
    this.spotMark.show(!!on, () => this.place());
    this.showSay(!!on);
  }

  destroy() {
    this.dead = true;
    for (const handle of this.timers) clearTimeout(handle);
    this.timers.clear();
    for (const beat of [...this.beats.keys()]) this.stopBeat(beat);
    this.shadow.remove();
    this.spot.remove();
    this.node.remove();
    this.say.remove();
  }
}

function staticImage(address) {
  const img = el("img");
  img.alt = "";
  img.draggable = false;
  img.src = address;
  return img;
}

/** A creature that flies: flaps its wings, drifts across the whole display, its bubble below it. */
class Flyer extends Walker {
  constructor(p, draw, x, y) {
    super(p, draw, x, y);
    this.targetY = y;
    this.wing = 0;
    this.node.classList.add("fly");
    this.spot.remove();
    this.shadow.remove();
    this.say.classList.add("below");
    if (this.alive()) {
      this.onBeat(wingBeat, () => {
        this.wing = (this.wing + 1) % 3;
        this.render();
      });
    }
    this.place();
  }

  render() {
    this.paint({ wing: 1 + (this.wing || 0), blink: this.blink });
  }

  place() {
    setStyle(this.node, "left", `${this.x - 18}px`);
    setStyle(this.node, "top", `${this.y}px`);
    setStyle(this.node, "transform", `scaleX(${this.dir})`);
    this.placeSay(this.x, this.y + 46);
  }

  scheduleIdle() {
    this.state = "idle";
    this.render();
    this.later(() => this.startWalk(), rnd(600, 2400));
  }

  startWalk() {
    const w = this.width();
    this.target = rnd(40, w - 40);
    this.targetY = rnd(12, 48);
    this.dir = this.target > this.x ? 1 : -1;
    this.state = "walk";
    this.onBeat(walkBeat, () => this.walkStep());
  }

  walkStep() {
    this.x += 1.5 * this.dir;
    this.y += this.y < this.targetY ? 0.8 : -0.8;
    if (this.arrived()) {
      this.stopBeat(walkBeat);
      this.scheduleIdle();
    }
    this.place();
  }

  setSelected(on) {
    this.showSay(!!on);
  }
}
