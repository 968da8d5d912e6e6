// Product list and detail card.
import { ui, call } from "./shared.js";

export async function refresh() {
  const state = await call("getState");
  if (state && typeof state === "object") ui.state = state;
  render();
}
export function render() {}
export function visibleProducts() { return []; }
export function metaFor(p) { return ""; }
export function actionFor(p) { return null; }
export function shownLocations(p) { return []; }
export function detailFor(p) { return null; }
export function cmpVersion(a, b) { return 0; }
export function selectProduct(id) {}
