// What a mascot module's picture may put on the page. A module answers SVG text; the page parses it
// as SVG, never as HTML, and keeps only the drawing itself: no script, no event handler, nothing
// that leads out of the drawing or could load a resource.
import { SVG_NS } from "./shared.js";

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
const pictures = new WeakMap();

/** The value kept in `store` under `key`, made by `make` when missing; at most `limit` kept. */
function keptIn(store, key, limit, make) {
  if (!store.has(key)) {
    if (store.size >= limit) store.clear();
    store.set(key, make());
  }
  return store.get(key);
}

/** A copy of the drawing that `markup`, an answer of the module behind `draw`, shows, or null when
    it is no SVG document. */
export function drawingOf(draw, markup) {
  let kept = pictures.get(draw);
  if (!kept) pictures.set(draw, (kept = new Map()));
  const drawing = keptIn(kept, markup, PICTURES_KEPT, () => drawingFrom(markup));
  return drawing ? drawing.cloneNode(true) : null;
}

