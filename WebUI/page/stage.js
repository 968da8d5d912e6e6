// The stage in the header's display: the visible products stand on it as creatures in front of
// the landscape. It is built anew only when the products or their mascots change.
import { ui, byId, rnd, nextTask } from "./shared.js";
import { visibleProducts, textOf, idOf, isInstalled } from "./rules.js";
import { loadDrawings, picturesOf, pictureKey, ownMascot } from "./mascots.js";
import { SCENE_W } from "./landscape.js";
import { Walker, Flyer, GHOST_GAP } from "./creatures.js";

/** What every creature of the current stage shares: the display it stands in and its width, both
    read once per build, the number of ghosts standing at the right, the troupes that move the
    creatures' bodies (`troupeOf`), and what a click on a creature does, given by the list's owner
    with each build. */
const stage = { display: null, width: SCENE_W, ghosts: 0, troupes: new Map(), select: () => {} };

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
  for (const troupe of stage.troupes.values()) troupe.remove();
  stage.troupes.clear();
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

/** Puts the visible products on the stage as creatures; unchanged products keep their creatures.
    A click on a creature runs `select` with its product id. */
export async function buildStage(select) {
  const host = byId("display");
  if (!host) return;
  stage.select = select;
  const products = visibleProducts(ui.state);
  const key = stageKeyOf(products);
  if (key === ui.stageKey) return;
  ui.stageKey = key;
  const gen = ++ui.stageGen;
  clearStage();

  // The list just built is shown first: asking the modules for their pictures waits for the next task.
  await nextTask();
  if (gen !== ui.stageGen) return;
  const ghosts = products.filter((p) => !isInstalled(p)).length;
  // Every module is loaded first, each address once; then the whole stage is built in one go, so no
  // frame or creature step runs between two creatures of a build. The width is read only then: by
  // that time the list just built has usually been laid out by a frame of its own.
  const draws = await loadDraws(products);
  if (gen !== ui.stageGen) return;
  const w = host.clientWidth || SCENE_W;
  stage.display = host;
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
    const flies = draw && p.mascotMotion === "fly";
    enterStage(idOf(p), flies ? new Flyer(stage, p, draw, x, rnd(14, 44)) : new Walker(stage, p, draw, x));
  }
  for (const [id, being] of ui.beings) being.setSelected(id === ui.picked);
}

