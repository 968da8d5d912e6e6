// The page's own modules import one way only: a circle among them fails here. The import graph is
// read by esbuild, the page's own bundler, from every script under WebUI/.
import { test } from "node:test";
import assert from "node:assert/strict";
import { readdirSync } from "node:fs";
import { dirname, join, relative, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { build } from "esbuild";

const REPO = resolve(dirname(fileURLToPath(import.meta.url)), "../..");
const WEBUI = join(REPO, "WebUI");

function scripts(folder) {
  return readdirSync(folder, { withFileTypes: true }).flatMap((entry) => {
    const path = join(folder, entry.name);
    if (entry.isDirectory()) return scripts(path);
    return /\.m?js$/.test(entry.name) ? [path] : [];
  });
}

/** Module → the page modules it imports, every path relative to WebUI/. */
async function importGraph() {
  const result = await build({
    entryPoints: scripts(WEBUI), bundle: true, write: false, metafile: true, format: "esm",
    outdir: "out", logLevel: "silent", absWorkingDir: REPO,
  });
  const own = (path) => resolve(REPO, path).startsWith(WEBUI + "/");
  const name = (path) => relative(WEBUI, resolve(REPO, path));
  const graph = new Map();
  for (const [path, input] of Object.entries(result.metafile.inputs)) {
    if (!own(path)) continue;
    graph.set(name(path), input.imports.filter((i) => !i.external && own(i.path)).map((i) => name(i.path)));
  }
  return graph;
}

/** The first circle found, as the modules along it, or null. */
export function findCircle(graph) {
  const done = new Set();
  const path = [];
  const visit = (node) => {
    if (path.includes(node)) return [...path.slice(path.indexOf(node)), node];
    if (done.has(node)) return null;
    path.push(node);
    for (const next of graph.get(node) || []) {
      const circle = visit(next);
      if (circle) return circle;
    }
    path.pop();
    done.add(node);
    return null;
  };
  for (const node of graph.keys()) {
    const circle = visit(node);
    if (circle) return circle;
  }
  return null;
}

test("the circle finder finds circles and only circles", () => {
  const cases = [
    [[["a", ["b"]], ["b", ["c"]], ["c", []]], null],
    [[["a", ["b", "c"]], ["b", ["c"]], ["c", []]], null],
    [[["a", ["b"]], ["b", ["c"]], ["c", ["a"]]], ["a", "b", "c", "a"]],
    [[["a", ["a"]]], ["a", "a"]],
    [[["x", []], ["a", ["b"]], ["b", ["a"]]], ["a", "b", "a"]],
  ];
  for (const [edges, circle] of cases) assert.deepEqual(findCircle(new Map(edges)), circle, JSON.stringify(edges));
});

test("no import circle among the page's modules", async () => {
  const graph = await importGraph();
  for (const module of ["main.js", "kit.js", "page/shared.js", "page/rules.js", "page/list.js", "page/jobs.js",
                        "page/landscape.js", "page/stage.js", "page/creatures.js", "page/drawing-filter.js", "page/view.js"]) {
    assert.ok(graph.has(module), module + " is read");
  }
  assert.ok(graph.get("main.js").includes("page/view.js"), "the imports are read");
  assert.equal(findCircle(graph), null);
});

test("the page's rules import nothing but the values they share with the program: no elements, no native calls", async () => {
  const graph = await importGraph();
  assert.deepEqual(graph.get("page/rules.js"), ["page/host-contract.json"]);
});
