// Start-up of the page: asks the host for its version and UI settings and shows both.
import { getNativeFunction } from "juce-framework-frontend-mirror";

async function callNative(name, ...args) {
  try {
    return await getNativeFunction(name)(...args);
  } catch (e) {
    return null;
  }
}

function show(id, text) {
  document.getElementById(id).textContent = text;
}

async function boot() {
  const version = await callNative("getPluginVersion");
  const settings = await callNative("getUiSettings");

  show("ver", typeof version === "string" && version ? "v" + version : "—");
  show("settings", settings ? JSON.stringify(settings) : "—");

  const connected = typeof version === "string" && version.length > 0
    && settings !== null && typeof settings === "object" && "theme" in settings;
  const bridge = document.getElementById("bridge");
  bridge.className = connected ? "ok" : "failed";
  bridge.textContent = connected ? "HOST CONNECTED" : "HOST NOT REACHED";
}

boot();
