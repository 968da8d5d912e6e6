// The maker's UI kit: fits the frame into the window by a zoom factor, asks the host window for the
// frame's size, switches the theme, contrast and low-DPI classes, applies the host's UI settings,
// builds the settings overlay and derives accent colours from one colour.
import { call, el } from "./page/shared.js";

export const SCALE_STEPS = { S: 1, M: 1.3, L: 1.6, XL: 2 };
export const ALL_SCALE_KEYS = ["S", "M", "L", "XL"];

export const ACCENTS = {
  cyan: { accent: "#29d9e6", line: "#1c4a52", bg: "#08222a", ink: "#04212a", neg: "#e06a90" },
  green: { accent: "#35e07a", line: "#2a4a38", bg: "#0f1a14", ink: "#06210f" },
  lavender: { accent: "#a98fd6", line: "#3a2f55", bg: "#161028", ink: "#1a1030" },
  amber: { accent: "#e0b020", line: "#4a3a12", bg: "#221903", ink: "#201700" },
  rose: { accent: "#e06a90", line: "#4a2030", bg: "#220a12", ink: "#200810" },
  rainbow: { stops: ["#ffadad", "#ffd6a5", "#fdffb6", "#caffbf", "#9bf6ff", "#a0c4ff", "#bdb2ff", "#ffc6ff", "#fffffc"] },
  meadow: { stops: ["#d9ed92", "#b5e48c", "#99d98c", "#76c893", "#52b69a", "#34a0a4", "#168aad", "#1a759f", "#1e6091", "#184e77"] },
  aurora: { stops: ["#7400b8", "#6930c3", "#5e60ce", "#5390d9", "#4ea8de", "#48bfe3", "#56cfe1", "#64dfdf", "#72efdd", "#80ffdb"] },
  dream: { stops: ["#ffcbf2", "#f3c4fb", "#ecbcfd", "#e5b3fe", "#e2afff", "#deaaff", "#d8bbff", "#d0d1ff", "#c8e7ff", "#c0fdff"] },
  sunset: { stops: ["#ff7b00", "#ff8800", "#ff9500", "#ffa200", "#ffaa00", "#ffb700", "#ffc300", "#ffd000", "#ffdd00", "#ffea00"] },
  cascade: { stops: ["#2d00f7", "#6a00f4", "#8900f2", "#a100f2", "#b100e8", "#bc00dd", "#d100d1", "#db00b6", "#e500a4", "#f20089"] },
  magenta: { stops: ["#b7094c", "#a01a58", "#892b64", "#723c70", "#5c4d7d", "#455e89", "#2e6f95", "#1780a1", "#0091ad"] },
  summer: { stops: ["#ff69eb", "#ff86c8", "#ffa3a5", "#ffbf81", "#ffdc5e"] },
  spring: { stops: ["#007f5f", "#2b9348", "#55a630", "#80b918", "#aacc00", "#bfd200", "#d4d700", "#dddf00", "#eeef20", "#ffff3f"] },
};

const FALLBACK_ACCENT = "#29d9e6";
const PAPER = "#f4f5f7";
const FALLBACK_HSL = { h: 187, s: 0.8, l: 0.53 };
const ZOOM_STEP = 0.0015; // smaller moves are not written, so the frame watcher and the zoom cannot feed each other
const LOW_DPI_BELOW = 1.5;

let scaleKeys = ALL_SCALE_KEYS.slice();
let defaultScale = SCALE_STEPS.M;
let DESIGN_W = 640;
let userScale = defaultScale;
let appliedScale = NaN;
let UICFG = {};
let plugin = null;
let stage = null;
let backdrop = null;
let accentEnabled = false;
let accentDefault = "cyan";
let accentKey = "cyan";
let extraPainters = [];
let theme = "dark";
let contrast = "normal";

const roundHalfUp = (v) => Math.floor(v + 0.5);
const root = () => document.documentElement;

// ---------------------------------------------------------------- start-up

export function init(opts = {}) {
  DESIGN_W = opts.designW || 640;
  plugin = document.querySelector(".plugin");
  stage = document.querySelector(".stage");
  if (!plugin) return;

  if (Array.isArray(opts.sizes)) {
    const offered = ALL_SCALE_KEYS.filter((key) => opts.sizes.includes(key));
    if (offered.length) scaleKeys = offered;
  }
  defaultScale = scaleKeys.includes(opts.defaultSize) ? SCALE_STEPS[opts.defaultSize] : nearestScale(1.3);
  userScale = defaultScale;

  if (opts.accent && Object.prototype.hasOwnProperty.call(ACCENTS, opts.accent)) {
    accentEnabled = true;
    accentDefault = accentKey = opts.accent;
  }

  buildSettingsOverlay(opts);
  wireSettings(opts.trigger);
  wireExtraRows(opts.rows);

  watchFrame();
  applyFit();
  updateScaleUI();

  applyLowDpi();
  window.addEventListener("resize", applyLowDpi);
  watchPixelRatio();

  const fontsReady = document.fonts && document.fonts.ready ? document.fonts.ready : Promise.resolve();
  fontsReady.then(loadUiSettings).then((settings) => {
    UICFG = settings;
    applyStoredSettings();
    requestAnimationFrame(() => {
      applyFit();
      requestHostSize();
      root().classList.remove("boot");
    });
  });
}

function watchFrame() {
  if (typeof ResizeObserver === "function")
    new ResizeObserver(() => requestAnimationFrame(applyFit)).observe(plugin);
  window.addEventListener("resize", applyFit);
}

function watchPixelRatio() {
  try {
    const query = window.matchMedia(`(resolution: ${window.devicePixelRatio || 1}dppx)`);
    if (query.addEventListener) query.addEventListener("change", applyLowDpi);
    else query.addListener(applyLowDpi);
  } catch (e) {
    // A web view without such listeners keeps the class it found at start-up and on resizes.
  }
}

// ---------------------------------------------------------------- fit and size

export function measure() {
  if (!plugin) return { zoom: 1, h: 0 };
  const box = plugin.getBoundingClientRect();
  const zoom = box.width ? box.width / DESIGN_W : 1;
  return { zoom, h: box.height / zoom };
}

export function applyFit() {
  if (!plugin) return;
  const designH = roundHalfUp(measure().h);
  if (designH < 1) return;
  const s = Math.min(userScale, window.innerWidth / DESIGN_W, window.innerHeight / designH);
  if (Math.abs(s - appliedScale) < ZOOM_STEP) return;
  appliedScale = s;
  root().style.setProperty("--uiscale", String(s));
}

export function requestHostSize() {
  if (!plugin) return;
  const designH = measure().h;
  if (designH < 1) return;
  call("setEditorSize", roundHalfUp(DESIGN_W * userScale), roundHalfUp(designH * userScale));
}

export function nearestScale(v) {
  let best = null;
  let bestDistance = Infinity;
  for (const key of scaleKeys) {
    const distance = Math.abs(SCALE_STEPS[key] - v);
    if (distance < bestDistance - 1e-9) {
      best = SCALE_STEPS[key];
      bestDistance = distance;
    }
  }
  return best;
}

export function setUserScale(v, persist = true) {
  if (v === undefined || v === null) return;
  userScale = v;
  applyFit();
  requestHostSize();
  updateScaleUI();
  if (persist) saveSetting("uiScale", v);
}

export function updateScaleUI() {
  document.querySelectorAll(".size-cell").forEach((cell) => {
    cell.classList.toggle("on", Math.abs(SCALE_STEPS[cell.dataset.key] - userScale) < 0.001);
  });
}

// ---------------------------------------------------------------- theme classes

export function applyTheme(mode, persist = true) {
  theme = mode === "white" ? "white" : "dark";
  document.body.classList.toggle("white", theme === "white");
  markCells("#themeSeg", theme);
  if (accentEnabled) applyAccent(accentKey, false);
  if (persist) saveSetting("theme", theme);
}

export function applyContrast(mode, persist = true) {
  contrast = mode === "high" ? "high" : "normal";
  document.body.classList.toggle("hc", contrast === "high");
  markCells("#contrastSeg", contrast);
  if (persist) saveSetting("contrast", contrast);
}

export function applyLowDpi() {
  document.body.classList.toggle("lowdpi", (window.devicePixelRatio || 1) < LOW_DPI_BELOW);
}

function markCells(segSelector, value) {
  document.querySelectorAll(`${segSelector} .cell`).forEach((cell) => {
    cell.classList.toggle("on", cell.dataset.value === value);
  });
}

// ---------------------------------------------------------------- host settings

export async function loadUiSettings() {
  const answer = await call("getUiSettings");
  return answer && typeof answer === "object" ? answer : {};
}

export function applyStoredSettings() {
  const scale = Number(UICFG.uiScale);
  if (Number.isFinite(scale) && scale > 0) userScale = nearestScale(scale);
  updateScaleUI();
  applyTheme(UICFG.theme === "white" ? "white" : "dark", false);
  if (accentEnabled)
    applyAccent(Object.prototype.hasOwnProperty.call(ACCENTS, UICFG.accent) ? UICFG.accent : accentDefault, false);
  applyContrast(UICFG.contrast === "high" ? "high" : "normal", false);
}

export function saveSetting(key, value) {
  UICFG[key] = value;
  call("setUiSetting", key, value);
}

// ---------------------------------------------------------------- settings overlay

export function buildSettingsOverlay(opts = {}) {
  backdrop = el("div", "cfg-backdrop");
  backdrop.id = "cfgBackdrop";
  const panel = el("div", "cfg-panel");

  const head = el("div", "cfg-head");
  const titles = el("div", "cfg-titles");
  titles.append(el("div", "cfg-title", opts.product ? String(opts.product).toUpperCase() : "SETTINGS"),
                el("div", "cfg-sub", "SETTINGS"));
  const close = el("button", "cfg-x", "×");
  close.type = "button";
  close.id = "cfgClose";
  close.title = "Close";
  head.append(titles, close);

  const body = el("div", "cfg-body");
  body.append(segmentRow("THEME", "themeSeg", [["dark", "DARK"], ["white", "WHITE"]]));
  if (accentEnabled) body.append(accentRow());
  body.append(segmentRow("CONTRAST", "contrastSeg", [["normal", "NORMAL"], ["high", "HIGH"]]));
  const sizeRow = segmentRow("UI SIZE", "sizeSeg", scaleKeys.map((key) => [key, key]), "size-cell");
  sizeRow.classList.add("gend");
  body.append(sizeRow);
  for (const row of Array.isArray(opts.rows) ? opts.rows : []) body.append(extraRow(row));

  const foot = el("div", "cfg-foot", String(opts.subtitle || "").toUpperCase());
  const version = el("div", "cfg-version");
  version.id = "cfgVersion";
  version.hidden = true;

  panel.append(head, body, foot, version);
  backdrop.append(panel);
  (plugin || document.body).append(backdrop);
  return backdrop;
}

function settingsRow(label, control) {
  const row = el("div", "cfg-row");
  row.append(el("div", "cfg-label", label), control);
  return row;
}

function segmentRow(label, id, cells, cellClass) {
  const seg = el("div", "seg");
  seg.id = id;
  for (const [value, text] of cells) {
    const cell = el("button", cellClass ? `cell ${cellClass}` : "cell", text);
    cell.type = "button";
    cell.dataset.value = value;
    if (cellClass === "size-cell") cell.dataset.key = value;
    seg.append(cell);
  }
  return settingsRow(label, seg);
}

function accentRow() {
  const seg = el("div", "swatches");
  seg.id = "accentSeg";
  for (const [key, palette] of Object.entries(ACCENTS)) {
    const swatch = el("button", "swatch");
    swatch.type = "button";
    swatch.title = key.toUpperCase();
    swatch.dataset.value = key;
    const ring = palette.accent || palette.stops[0];
    swatch.style.background = palette.accent || `linear-gradient(135deg, ${palette.stops.join(", ")})`;
    swatch.style.setProperty("--ring", ring);
    seg.append(swatch);
  }
  return settingsRow("ACCENT COLOR", seg);
}

function extraRow(row) {
  if (row.button) {
    const button = el("button", "cfg-btn", row.button);
    button.type = "button";
    const node = settingsRow(String(row.label || ""), button);
    node.classList.toggle("gend", !!row.gend);
    node.extraRow = row;
    return node;
  }
  const node = segmentRow(String(row.label || ""), row.id || "", (row.values || []).map((v) => [String(v.value), v.text]));
  node.classList.toggle("gend", !!row.gend);
  node.extraRow = row;
  return node;
}

function isOpen() {
  return !!backdrop && backdrop.classList.contains("open");
}

function openOverlay() {
  updateScaleUI();
  repaintSettings();
  backdrop.classList.add("open");
}

function closeOverlay() {
  if (backdrop) backdrop.classList.remove("open");
}

export function wireSettings(trigger) {
  if (!backdrop) return;
  const opener = typeof trigger === "string" ? document.querySelector(trigger) : trigger;
  if (opener && opener.addEventListener) {
    opener.addEventListener("click", (event) => {
      event.stopPropagation();
      if (isOpen()) closeOverlay();
      else openOverlay();
    });
  }
  backdrop.querySelector("#cfgClose").addEventListener("click", closeOverlay);
  backdrop.addEventListener("click", (event) => { if (event.target === backdrop) closeOverlay(); });
  document.addEventListener("keydown", (event) => { if (event.key === "Escape" && isOpen()) closeOverlay(); });

  const onCell = (selector, apply) => backdrop.querySelectorAll(selector).forEach((cell) => {
    cell.addEventListener("click", () => apply(cell.dataset.value));
  });
  onCell("#themeSeg .cell", (v) => applyTheme(v, true));
  onCell("#contrastSeg .cell", (v) => applyContrast(v, true));
  onCell("#sizeSeg .size-cell", (v) => setUserScale(SCALE_STEPS[v], true));
  onCell("#accentSeg .swatch", (v) => applyAccent(v, true));
}

export function wireExtraRows(rows) {
  extraPainters = [];
  if (!backdrop || !Array.isArray(rows)) return;
  backdrop.querySelectorAll(".cfg-row").forEach((node) => {
    const row = node.extraRow;
    if (!row) return;
    if (row.button) {
      node.querySelector(".cfg-btn").addEventListener("click", () => { if (row.onClick) row.onClick(); });
      return;
    }
    const cells = node.querySelectorAll(".cell");
    const paint = () => {
      const current = row.get ? String(row.get()) : null;
      cells.forEach((cell) => cell.classList.toggle("on", cell.dataset.value === current));
    };
    cells.forEach((cell) => cell.addEventListener("click", () => {
      if (row.set) row.set(cell.dataset.value);
      paint();
    }));
    extraPainters.push(paint);
  });
}

export function repaintSettings() {
  markCells("#themeSeg", theme);
  markCells("#contrastSeg", contrast);
  document.querySelectorAll("#accentSeg .swatch").forEach((s) => s.classList.toggle("on", s.dataset.value === accentKey));
  extraPainters.forEach((paint) => paint());
}

// ---------------------------------------------------------------- accent colours

export function applyAccent(key, persist = true) {
  accentKey = Object.prototype.hasOwnProperty.call(ACCENTS, key) ? key : accentDefault;
  const palette = ACCENTS[accentKey] || {};
  const stops = palette.stops || [];
  let accent = palette.accent || stops[0] || FALLBACK_ACCENT;
  let negative = palette.neg || stops[stops.length - 1] || complement(accent);
  let tones;

  if (theme === "white") {
    tones = lightDerivation(accent);
    accent = tones.accent;
    negative = raiseContrast(negative);
  } else {
    const derived = darkDerivation(accent);
    tones = { line: palette.line || derived.line, bg: palette.bg || derived.bg, ink: palette.ink || derived.ink };
  }

  const style = root().style;
  style.setProperty("--accent", accent);
  style.setProperty("--accent-line", tones.line);
  style.setProperty("--accent-bg", tones.bg);
  style.setProperty("--accent-ink", tones.ink);
  style.setProperty("--accent-neg", negative);
  style.setProperty("--accent-rgb", (hexToRgb(accent) || hexToRgb(FALLBACK_ACCENT)).join(","));
  document.querySelectorAll("#accentSeg .swatch").forEach((s) => s.classList.toggle("on", s.dataset.value === accentKey));
  if (persist) saveSetting("accent", accentKey);
}

export function darkDerivation(accent) {
  const { h } = hexToHsl(accent);
  return { line: hslToHex(h, 0.30, 0.245), bg: hslToHex(h, 0.55, 0.09), ink: hslToHex(h, 0.60, 0.075) };
}

export function lightDerivation(accent) {
  const { h } = hexToHsl(accent);
  return {
    accent: raiseContrast(accent),
    line: hslToHex(h, 0.40, 0.80),
    bg: hslToHex(h, 0.45, 0.94),
    ink: hslToHex(h, 0.40, 0.97),
  };
}

/** The colour darkened until it reaches the contrast on the paper tone; a passing colour stays as it is. */
export function raiseContrast(colour, target = 3) {
  if (contrastOnPaper(colour) >= target) return colour;
  const { h, s, l } = hexToHsl(colour);
  const saturation = Math.max(s, 0.45);
  let result = hslToHex(h, saturation, 0);
  let low = 0;
  let high = l;
  for (let step = 0; step < 12; step++) {
    const mid = (low + high) / 2;
    const candidate = hslToHex(h, saturation, mid);
    if (contrastOnPaper(candidate) >= target) {
      result = candidate;
      low = mid;
    } else {
      high = mid;
    }
  }
  return result;
}

function contrastOnPaper(colour) {
  return (luminance(PAPER) + 0.05) / (luminance(colour) + 0.05);
}

function luminance(colour) {
  const [r, g, b] = (hexToRgb(colour) || hexToRgb(FALLBACK_ACCENT)).map((c) => {
    const v = c / 255;
    return v <= 0.03928 ? v / 12.92 : Math.pow((v + 0.055) / 1.055, 2.4);
  });
  return 0.2126 * r + 0.7152 * g + 0.0722 * b;
}

function complement(colour) {
  const { h, s, l } = hexToHsl(colour);
  return hslToHex((h + 180) % 360, s, l);
}

function hexToRgb(colour) {
  const match = /^#?([0-9a-f]{6})$/i.exec(String(colour));
  if (!match) return null;
  const n = parseInt(match[1], 16);
  return [(n >> 16) & 255, (n >> 8) & 255, n & 255];
}

function hexToHsl(colour) {
  const rgb = hexToRgb(colour);
  if (!rgb) return { ...FALLBACK_HSL };
  const [r, g, b] = rgb.map((c) => c / 255);
  const max = Math.max(r, g, b);
  const min = Math.min(r, g, b);
  const l = (max + min) / 2;
  if (max === min) return { h: 0, s: 0, l };
  const d = max - min;
  const s = l > 0.5 ? d / (2 - max - min) : d / (max + min);
  let h;
  if (max === r) h = (g - b) / d + (g < b ? 6 : 0);
  else if (max === g) h = (b - r) / d + 2;
  else h = (r - g) / d + 4;
  return { h: h * 60, s, l };
}

function hslToHex(h, s, l) {
  const hue = (((h % 360) + 360) % 360) / 360;
  const channel = (t) => {
    let x = t;
    if (x < 0) x += 1;
    if (x > 1) x -= 1;
    if (x < 1 / 6) return p + (q - p) * 6 * x;
    if (x < 1 / 2) return q;
    if (x < 2 / 3) return p + (q - p) * (2 / 3 - x) * 6;
    return p;
  };
  const q = l < 0.5 ? l * (1 + s) : l + s - l * s;
  const p = 2 * l - q;
  const rgb = s === 0 ? [l, l, l] : [channel(hue + 1 / 3), channel(hue), channel(hue - 1 / 3)];
  return "#" + rgb.map((c) => roundHalfUp(c * 255).toString(16).padStart(2, "0")).join("");
}
