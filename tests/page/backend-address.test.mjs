// JUCE's front-end library resolves the page's resource addresses by the platform name the program
// sends in its initialisation data ("windows" from the WebView2 back end, "linux" from WebKitGTK),
// onto the resource root each back end serves.
import { test } from "node:test";
import assert from "node:assert/strict";
import { createRequire } from "node:module";
import { build } from "esbuild";

globalThis.window = globalThis;
window.__JUCE__ = {
  initialisationData: {
    __juce__platform: [],
    __juce__functions: [],
    __juce__registeredGlobalEventIds: [],
    __juce__sliders: [],
    __juce__toggles: [],
    __juce__comboBoxes: [],
  },
  postMessage() {},
};
const { getBackendResourceAddress } = await importAsThePageGetsIt("juce-framework-frontend-mirror");

/** The library is ES module code in a package that doesn't say so, which only newer versions of node
    detect by themselves; esbuild bundles it for the page, so it is bundled here the same way. */
async function importAsThePageGetsIt(name) {
  const entry = createRequire(import.meta.url).resolve(name);
  const { outputFiles } = await build({ entryPoints: [entry], bundle: true, format: "esm", write: false, logLevel: "silent" });
  return import(`data:text/javascript;base64,${Buffer.from(outputFiles[0].contents).toString("base64")}`);
}

function resolveAs(platform, path) {
  window.__JUCE__.initialisationData.__juce__platform = platform === undefined ? [] : [platform];
  return getBackendResourceAddress(path);
}

test("the names the program sends resolve onto the root its back end serves", () => {
  const rows = [
    ["windows", "https://juce.backend/"],
    ["linux", "juce://juce.backend/"],
  ];
  for (const [platform, root] of rows) {
    for (const path of ["index.html", "mascots/bromvex-2.svg", "banners/n1.svg?v=123"])
      assert.equal(resolveAs(platform, path), root + path, platform);
  }
});

test("a name the library does not know, such as \"Linux\", leaves the path without a root", () => {
  const warn = console.warn;
  const warnings = [];
  console.warn = (text) => warnings.push(text);
  try {
    for (const platform of ["Linux", "Windows", "", undefined])
      assert.equal(resolveAs(platform, "mascots/x.svg"), "mascots/x.svg", String(platform));
  } finally {
    console.warn = warn;
  }
  assert.equal(warnings.length, 4);
  assert.match(warnings[0], /no JUCE native backend/);
});
