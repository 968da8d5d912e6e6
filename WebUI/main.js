// The manager page's start-up. The bundle runs JUCE's front-end library, the UI kit and this module,
// and its last statement is `init()` below.
import { init as initKit } from "./kit.js";
import { ui, byId, call } from "./page/shared.js";
import { refresh, render } from "./page/list.js";
import { wireHelp, wireBanner, wireUpdatePanel, wireUpdateButton } from "./page/jobs.js";
import { seedScene } from "./page/scene.js";

const SHIMMER_UNIT = "0F5A2D8B1C7E4A93";
const SHIMMER_REPEATS = 90;

function nextFrames(count, then) {
  if (count <= 0) return then();
  requestAnimationFrame(() => nextFrames(count - 1, then));
}

function revealPage() {
  document.documentElement.classList.remove("boot");
}

/** A delivered job whose product now shows installed and current has nothing left to say. */
function deliveredAndCurrent(job) {
  if (!job || job.stage !== "done" || !job.delivered) return false;
  const products = Array.isArray(ui.state.products) ? ui.state.products : [];
  const product = products.find((p) => p && p.id === job.product);
  return !!product && product.installed === true && !product.update;
}

function wireFocus() {
  window.addEventListener("focus", async () => {
    await refresh();
    if (deliveredAndCurrent(ui.job)) {
      ui.job = null;
      render();
    }
  });
}

function wireRefreshButton() {
  const button = byId("refreshBtn");
  button.addEventListener("click", async () => {
    button.disabled = true;
    button.textContent = "…";
    await call("refreshCatalog");
    button.disabled = false;
    button.textContent = "Refresh";
    await refresh();
  });
}

export async function init() {
  initKit({
    designW: 560,
    product: "VANTO PLUGDOCK",
    subtitle: "Your plugins, one place",
    sizes: ["S"],
    defaultSize: "S",
  });
  seedScene();

  const version = await call("getPluginVersion");
  if (version) byId("ver").textContent = "v" + version;

  byId("shimmer").textContent = SHIMMER_UNIT.repeat(SHIMMER_REPEATS);
  wireHelp();
  wireBanner();
  wireUpdatePanel();
  wireFocus();
  wireRefreshButton();
  wireUpdateButton();

  window.__vantoBootOk = true;
  await refresh();
  window.__vantoUiAlive = true;
  nextFrames(2, revealPage);

  await call("refreshCatalog");
  await refresh();
}

init();
