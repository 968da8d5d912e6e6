// The creatures that stand for the products on the stage: a walker walks to and fro by the fire,
// idles and blinks; a flyer drifts across the display; a ghost (a product not installed) stands
// still at the right. They move in steps, on shared timers at TICK, never per frame.
import { ui, el, rnd } from "./shared.js";
import { metaFor, idOf, nameOf, isInstalled } from "./rules.js";
import { ownMascot } from "./mascots.js";
import { drawingOf } from "./drawing-filter.js";

const TICK = 110;
const WALK_POSES = ["walkL", "stand", "walkR", "stand"];
const FIRE_X = 0.5;
/** The room each ghost takes at the right of the stage. */
export const GHOST_GAP = 52;
const WING_MS = 90;
const BLINK_MS = 140;
// The pictures a creature keeps ready in its inner box (see `keep`).
const CREATURE_PICTURES_KEPT = 8;

const clamp = (v, lo, hi) => Math.min(Math.max(v, lo), hi);

// How a creature's body moves on its own, in place: a walker bobs, a flyer hovers, a ghost holds
// still. The cycles' lengths and steps are those of the troupes' animations in scene.css.
const MOTIONS = { bob: { ms: 1100, steps: 17 }, hover: { ms: 900, steps: 9 }, still: null };
const LONGEST_CYCLE_S = 1.1;

/** The box in the display that moves a creature's body: every creature of one motion and phase
    stands in the same one. A stage of thousands of creatures thus animates a few dozen boxes instead
    of a compositor layer per creature, whose drawing alone kept the page from showing any change
    for seconds. A phase is the step the cycle starts in: the motion moves in steps anyway, so a
    creature whose own phase lies within a step looks the same in that step's troupe. */
export function troupeOf(stage, motion, phase) {
  const cycle = MOTIONS[motion];
  const step = cycle ? Math.floor(((phase * 1000) % cycle.ms) / (cycle.ms / cycle.steps)) : 0;
  const key = `${motion} ${step}`;
  let troupe = stage.troupes.get(key);
  if (!troupe) {
    troupe = el("div", `troupe ${motion}`);
    if (cycle) troupe.style.animationDelay = `-${Math.round((step * cycle.ms) / cycle.steps)}ms`;
    stage.troupes.set(key, troupe);
    stage.display.append(troupe);
  }
  return troupe;
}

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

/** A product's creature: walks to and fro, idles, blinks; a ghost (not installed) stands still.
    `stage` is what all creatures of the stage share: the display they stand in, its width, the
    number of ghosts, and `select`, what a click on a creature does with its product id. */
export class Walker {
  constructor(stage, p, draw, x, y = 0) {
    this.stage = stage;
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
    const phase = rnd(0, LONGEST_CYCLE_S);
    const image = this.draw ? "" : ownMascot(p.mascot);
    if (image) this.inner.append(staticImage(image));
    this.node.append(this.inner);
    this.say = el("div", "say");
    this.speak(p);
    this.sayMark = new Mark(this.say);
    this.spotMark = new Mark(this.spot);

    // Its parts stand apart, the body in its troupe: each names the product it stands for.
    for (const part of [this.shadow, this.spot, this.node, this.say]) part.dataset.id = this.id;
    stage.display.append(this.shadow, this.spot);
    troupeOf(stage, this.motion(), phase).append(this.node);
    stage.display.append(this.say);
    this.node.addEventListener("click", () => stage.select(this.id));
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

  /** How its body moves in place (`MOTIONS`): a walker bobs, a ghost holds still. */
  motion() {
    return this.ghost ? "still" : "bob";
  }

  /** Only an installed product's creature with a drawing moves, and only when motion is wanted. */
  alive() {
    return !this.ghost && !!this.draw && !ui.reduce;
  }

  width() {
    return this.stage.width;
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
    const g = this.stage.ghosts;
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
export class Flyer extends Walker {
  constructor(stage, p, draw, x, y) {
    super(stage, p, draw, x, y);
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

  motion() {
    return this.ghost ? "still" : "hover";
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
