// The landscape in the header's display: sky, hills, fog and the camp fire, drawn once as SVG, with
// its stars, ground lines and stones placed by a fixed pattern. It moves only by stepped CSS
// animations, never per frame. The stage's creatures stand in front of it.
import { byId, SVG_NS } from "./shared.js";

/** The landscape's own width and height; the display stretches it to its size. */
export const SCENE_W = 520;
const SCENE_H = 124;
const FIRE_CX = 260;

const roundHalfUp = (v) => Math.floor(v + 0.5);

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

