// Builds the page files the program embeds: bundle.js (one classic script from WebUI/main.js and
// JUCE's front-end library) and index.html (WebUI/index.html with both style layers and the boot
// script's digest written in).
// Usage: node scripts/build-page.mjs OUTPUT-FOLDER
import { build } from "esbuild";
import { createHash } from "node:crypto";
import { mkdirSync, readFileSync, writeFileSync } from "node:fs";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";

const root = resolve(dirname(fileURLToPath(import.meta.url)), "..");
const webui = join(root, "WebUI");
const out = process.argv[2];
if (!out) {
  console.error("usage: build-page.mjs OUTPUT-FOLDER");
  process.exit(2);
}

// The cascade depends on this order: the kit layer first, then the app layer, whose own
// files follow the page's layout from the frame down to the scene.
const LAYERS = {
  kit: ["kit.css"],
  app: ["app.css", "list.css", "jobs.css", "scene.css"],
};

function layerText(files) {
  return files
    .map((name) => {
      const css = readFileSync(join(webui, "styles", name), "utf8");
      if (/<\/style/i.test(css)) throw new Error(`${name} would end its style element early`);
      return `/* ${name} */\n${css.trimEnd()}\n`;
    })
    .join("");
}

// The document's policy lets only the program's own files and its one inline script, the boot
// script, run: the build writes that script's digest into the policy.
const BOOT_SCRIPT_HASH = "@boot-script-hash";

function withBootScriptHash(html) {
  const inline = [...html.matchAll(/<script>([\s\S]*?)<\/script>/g)];
  if (inline.length !== 1) throw new Error("index.html needs exactly one inline script, the boot script");
  if (html.split(BOOT_SCRIPT_HASH).length !== 2) throw new Error(`index.html needs the marker ${BOOT_SCRIPT_HASH} exactly once`);
  const digest = createHash("sha256").update(inline[0][1], "utf8").digest("base64");
  return html.replace(BOOT_SCRIPT_HASH, () => `'sha256-${digest}'`);
}

function assembleDocument() {
  let html = withBootScriptHash(readFileSync(join(webui, "index.html"), "utf8"));
  for (const [layer, files] of Object.entries(LAYERS)) {
    const marker = `/*@${layer}-layer*/`;
    if (html.split(marker).length !== 2) throw new Error(`index.html needs the marker ${marker} exactly once`);
    html = html.replace(marker, () => "\n" + layerText(files));
  }
  return html;
}

mkdirSync(out, { recursive: true });
await build({
  entryPoints: [join(webui, "main.js")],
  bundle: true,
  format: "iife",
  target: "es2020",
  charset: "utf8",
  legalComments: "inline",
  logLevel: "warning",
  outfile: join(out, "bundle.js"),
});
writeFileSync(join(out, "index.html"), assembleDocument());
