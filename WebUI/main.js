// The manager page's start-up. The bundle runs JUCE's front-end library, the UI kit and this module,
// and its last statement is `init()` below.
import { init as initKit } from "./kit.js";
import { ui, byId, call } from "./page/shared.js";
import { deliveredAndCurrent, refreshNote } from "./page/rules.js";
import { refresh, render, startPolling } from "./page/view.js";
import { wireHelp, wireBanner, wireUpdatePanel, wireUpdateButton } from "./page/jobs.js";
import { seedScene } from "./page/landscape.js";

const SHIMMER_UNIT = "0F5A2D8B1C7E4A93";
const SHIMMER_REPEATS = 90;

function nextFrames(count, then) {
  if (count <= 0) return then();
  requestAnimationFrame(() => nextFrames(count - 1, then));
}

function revealPage() {
  document.documentElement.classList.remove("boot");
}

/** Asks the host to fetch the catalogue; the footer tells when it could not. */
async function refreshCatalog() {
  ui.refreshNote = refreshNote(await call("refreshCatalog"), ui.refreshNote);
}

function wireFocus() {
  window.addEventListener("focus", async () => {
    await refresh();
    if (deliveredAndCurrent(ui.job, ui.state)) {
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
    await refreshCatalog();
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
  wireBanner(refresh);
  wireUpdatePanel(refresh);
  wireFocus();
  wireRefreshButton();
  wireUpdateButton(startPolling);

  window.__vantoBootOk = true;
  await refresh();
  window.__vantoUiAlive = true;
  nextFrames(2, revealPage);

  await refreshCatalog();
  await refresh();
}

init();
