// Which image and module addresses the page takes: files lying directly in the program's own cache
// folders, under the page's own root on either platform's scheme. By table, under node.
import { test } from "node:test";
import assert from "node:assert/strict";
import { MASCOTS, BANNERS, cacheAddress } from "../../WebUI/page/rules.js";

const ROOTS = ["https://juce.backend/", "juce://juce.backend/"];

test("a file directly in the cache folder is taken as it is, query and all", () => {
  for (const base of ROOTS) {
    for (const [address, folder] of [["/mascots/bromvex-2.svg?v=123", MASCOTS], ["/mascots/a b.mjs", MASCOTS],
                                     ["/banners/n1.svg?v=9", BANNERS], ["/mascots/x.svg#part", MASCOTS],
                                     ["/mascots/.hidden.svg", MASCOTS], ["/mascots/a..b?v=/../x", MASCOTS]]) {
      assert.equal(cacheAddress(address, folder, base), address, `${address} on ${base}`);
    }
  }
});

test("anything else reads as no address", () => {
  const refused = [
    ["https://elsewhere.example/m.svg", MASCOTS], ["//elsewhere.example/mascots/m.svg", MASCOTS],
    ["https://juce.backend/mascots/m.svg", MASCOTS], ["mascots/m.svg", MASCOTS], ["/Mascots/m.svg", MASCOTS],
    ["/mascots/", MASCOTS], ["/mascots/?v=1", MASCOTS], ["/mascots/sub/m.svg", MASCOTS],
    ["/mascots/../registry-cache.json", MASCOTS], ["/mascots/%2e%2e/registry-cache.json", MASCOTS],
    ["/mascots/.%2E/registry-cache.json", MASCOTS], ["/mascots/..%2Fregistry-cache.json", MASCOTS],
    ["/mascots/..%5cregistry-cache.json", MASCOTS], ["/mascots/..\\registry-cache.json", MASCOTS],
    ["/mascots/m.svg", BANNERS], ["/banners/b.svg", MASCOTS], ["data:image/svg+xml,<svg/>", MASCOTS],
    ["/mascots/.", MASCOTS], ["/mascots/..?v=1", MASCOTS], ["/mascots/.%2e#x", MASCOTS], ["/mascots/m\t/../../x.svg", MASCOTS],
    ["/mascots/m.svg\n/../../x", MASCOTS], ["javascript:alert(1)", MASCOTS], ["", MASCOTS], [null, MASCOTS], [{ toString: 1 }, MASCOTS], [7, MASCOTS],
  ];
  for (const base of ROOTS) {
    for (const [address, folder] of refused) {
      assert.equal(cacheAddress(address, folder, base), "", `${JSON.stringify(address)} in ${folder} on ${base}`);
    }
  }
});

test("a page address without a path takes none", () => {
  assert.equal(cacheAddress("/mascots/m.svg", MASCOTS, "about:blank"), "");
});
