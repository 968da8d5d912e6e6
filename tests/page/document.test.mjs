// The served document: its head in order, both style layers written in, the body's fixed structure,
// and the page files with the program's MIME types.
import { test } from "node:test";
import assert from "node:assert/strict";
import { join } from "node:path";
import { openPage, withPage, waitInPage, REPO, ROOT } from "./harness.mjs";

test("the head holds charset, policy, viewport, title, boot script, kit layer, app layer and the deferred bundle, in this order", () =>
  withPage({ answers: { getPluginVersion: { never: true }, getUiSettings: { never: true } } }, async ({ page }) => {
    await page.waitForSelector("body", { state: "attached" });
    const head = await page.evaluate(() => ({
      root: [document.documentElement.lang, document.doctype && document.doctype.name],
      title: document.title,
      order: [...document.head.children].map((e) => e.tagName.toLowerCase()
        + (e.getAttribute("charset") ? `[charset=${e.getAttribute("charset")}]` : "")
        + (e.name ? `[${e.name}=${e.content}]` : "")
        + (e.httpEquiv ? `[http-equiv=${e.httpEquiv}]` : "")
        + (e.src ? `[src=${e.getAttribute("src")}${e.defer ? " defer" : ""}]` : "")),
      layers: [...document.head.querySelectorAll("style")].map((s) => [...s.textContent.matchAll(/^\/\* (\w+\.css) \*\/$/gm)].map((m) => m[1])),
    }));
    assert.deepEqual(head, {
      root: ["de", "html"],
      title: "VANTO Plugdock",
      order: ["meta[charset=utf-8]", "meta[http-equiv=Content-Security-Policy]", "meta[viewport=width=device-width, initial-scale=1]",
              "title", "script", "style", "style",
              "script[src=bundle.js defer]"],
      layers: [["kit.css"], ["app.css", "list.css", "jobs.css", "scene.css"]],
    });
  }));

test("the body's structure: frame, crop marks, header, display, list, footer and help dialog with their texts", () =>
  withPage({}, async ({ page }) => {
    await waitInPage(page, () => window.__vantoUiAlive === true);
    const body = await page.evaluate(() => {
      const q = (s) => document.querySelector(s);
      const text = (s) => q(s).textContent.trim();
      return {
        frame: [q(".stage").parentElement === document.body, q(".plugin").parentElement.className],
        frameChildren: [...q(".plugin").children].map((e) => e.tagName.toLowerCase() + "." + e.className.replace(/ /g, ".")),
        headRow: [...q(".head-row").children].map((e) => e.id || e.className),
        texts: [text(".title"), text(".subtitle"), text("#updTitle"), text("#updSkip"), text("#updGo"), text("#helpBtn"),
                text("#refreshBtn"), text(".lc-title"), text(".lc-sub"), text("#helpClose"), text("#helpDownloads"),
                text("#helpWrite"), text(".lc-field label"), ...[...document.querySelectorAll(".lc-lead")].map((e) => e.textContent)],
        hidden: ["#appUpd", "#banner", "#upd"].map((s) => q(s).hidden),
        brand: [q(".brand").getAttribute("src"), q(".brand").alt, q(".brand").naturalWidth > 0],
        banner: [q("#bannerImg").alt, q("#bannerImg").draggable, q("#bannerX").getAttribute("aria-label"),
                 q("#bannerX svg").getAttribute("viewBox"), q("#bannerX path").getAttribute("d").match(/M/g).length],
        shimmer: q("#shimmer").getAttribute("aria-hidden"),
        list: [q("#list").tagName, q("#list").className, q("#list").parentElement.className],
        footer: [...q(".foot").children].map((e) => e.id || e.className),
        mail: [q("#helpMail").readOnly, q("#helpMail").spellcheck, q("#helpMail").autocomplete, q(".lc-field label").htmlFor],
        buttons: [...document.querySelectorAll("button")].filter((b) => b.getAttribute("type") !== "button").map((b) => b.id || b.className),
      };
    });
    assert.deepEqual(body, {
      frame: [true, "stage"],
      frameChildren: ["span.crop.tl", "span.crop.tr", "span.crop.bl", "span.crop.br", "header.header", "main.body",
                      "footer.foot", "div.lc-backdrop", "div.cfg-backdrop"],
      headRow: ["shimmer", "titleblock", "spacer", "appUpd", "brand"],
      texts: ["VANTO PLUGDOCK", "YOUR PLUGINS · ONE PLACE", "Update", "Skip", "Install and restart", "Help", "Refresh",
              "HELP", "IF SOMETHING DOES NOT WORK", "×", "OPEN THE DOWNLOAD PAGE ↗", "WRITE AN EMAIL", "SUPPORT",
              "Every plugin is also available as a single installer. Download it from our website and run it yourself.",
              "Still stuck? Write to us and tell us what happened."],
      hidden: [true, true, true],
      brand: ["vanto-logo.svg", "VANTO", true],
      banner: ["Notice", false, "Close", "0 0 7 7", 13],
      shimmer: "true",
      list: ["SECTION", "plist", "body"],
      footer: ["ver", "hint", "spacer", "helpBtn", "refreshBtn"],
      mail: [true, false, "off", "helpMail"],
      buttons: [],
    });
    assert.deepEqual(await page.evaluate(() => [...document.querySelectorAll(".crop")].map((c) => c.textContent)), ["+", "+", "+", "+"]);
  }));

test("the page files come with the program's MIME types; other names are not found", () =>
  withPage({}, async ({ page }) => {
    await waitInPage(page, () => window.__vantoUiAlive === true);
    const fetched = await page.evaluate(async (root) => {
      const out = {};
      for (const path of ["", "index.html?x=1", "bundle.js", "vanto-logo.svg", "INDEX.HTML", "a/bundle.js", "kit.js"]) {
        const r = await fetch(root + path);
        out[path] = r.ok ? r.headers.get("content-type") : r.status;
      }
      return out;
    }, ROOT);
    assert.deepEqual(fetched, {
      "": "text/html", "index.html?x=1": "text/html", "bundle.js": "text/javascript", "vanto-logo.svg": "image/svg+xml",
      "INDEX.HTML": 404, "a/bundle.js": 404, "kit.js": 404,
    });
  }));

/** Runs in the page before its scripts: notes every breach of the document's policy. */
function noteViolations() {
  window.__violations = [];
  document.addEventListener("securitypolicyviolation", (e) => {
    window.__violations.push(`${e.effectiveDirective} ${e.blockedURI}`);
  });
}

test("the document's policy lets the page load only the program's own files and run only its own scripts", async () => {
  const product = (id, kind) => ({
    id, name: id, tagline: "", installed: true, latest: "1.0.0", latestChannel: "stable", mascot: `/mascots/${kind}.svg?v=1`,
    mascotModule: `/mascots/${kind}.mjs?v=1`, mascotMotion: kind === "flyer" ? "fly" : "walk", landingUrl: "", shopUrl: "",
    installedVersion: "1.0.0", update: false, locations: [],
  });
  const products = [product("w", "walker"), product("f", "flyer")];
  const session = await openPage({
    answers: { getState: { result: { products, catalogReady: true, appVersion: "1.0.0" } } },
    mascots: join(REPO, "tests", "fixtures", "mascots"), goto: false,
  });
  const { page, problems, close } = session;
  try {
    await page.addInitScript(noteViolations);
    await page.goto(ROOT, { waitUntil: "commit" });

    // The whole page loads under its policy: the bundle, the logo, the list's images and the drawn creatures.
    await waitInPage(page, () => window.__vantoUiAlive === true
      && document.querySelectorAll("#display .being .inner svg").length >= 2
      && [...document.images].filter((i) => i.getAttribute("src")).every((i) => i.complete && i.naturalWidth > 0));
    assert.deepEqual(await page.evaluate(() => window.__violations), []);

    const refused = await page.evaluate(async () => {
      const away = "https://elsewhere.example";
      const fails = async (attempt) => {
        try {
          await attempt();
          return false;
        } catch (e) {
          return true;
        }
      };
      const script = document.createElement("script");
      script.textContent = "window.__inlineRan = true;";
      document.head.append(script);
      const image = await new Promise((done) => {
        const img = new Image();
        img.onload = () => done(false);
        img.onerror = () => done(true);
        img.src = `${away}/picture.png`;
      });
      return {
        inline: window.__inlineRan !== true,
        eval: await fails(() => eval("1")),
        fetch: await fails(() => fetch(`${away}/data`)),
        import: await fails(() => import(`${away}/module.mjs`)),
        image,
        ownFile: !(await fails(async () => { if (!(await fetch("/vanto-logo.svg")).ok) throw new Error("not found"); })),
      };
    });
    assert.deepEqual(refused, { inline: true, eval: true, fetch: true, import: true, image: true, ownFile: true });
    // Workers come only from the page's own blobs, not even from the program's files.
    await page.evaluate(() => new Worker("/bundle.js"));
    await waitInPage(page, () => window.__violations.some((v) => v.startsWith("worker-src")));
    // Refused by the policy, not merely unanswered: each attempt is a breach of its directive.
    const breaches = await page.evaluate(() => window.__violations.map((v) => v.split(" ")[0]));
    for (const directive of ["script-src-elem", "script-src", "connect-src", "worker-src", "img-src"]) {
      assert.ok(breaches.includes(directive), `${directive} not enforced: ${breaches.join(", ")}`);
    }
    assert.deepEqual(problems, []);
  } finally {
    await close();
  }
});
