// Page tests in a real browser: Debian's Chromium (the engine of the Windows web view) driven by
// playwright-core, the built page files served the way the program's resource provider serves
// them, and a scripted fake host behind JUCE's front-end protocol. See README.md.
import { after } from "node:test";
import { execFileSync } from "node:child_process";
import { existsSync, mkdtempSync, readFileSync, rmSync, statSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { chromium } from "playwright-core";

const here = dirname(fileURLToPath(import.meta.url));
export const REPO = resolve(here, "../..");

/** The address the page is loaded from: the resource-provider root of the Windows web view. */
export const ROOT = "https://juce.backend/";

/** The functions the program registers, in its order. */
export const HOST_FUNCTIONS = [
  "getState", "openUrl", "contactSupport", "refreshCatalog", "dismissNotice", "startInstall",
  "startAppUpdate", "applyAppUpdate", "skipAppUpdate", "startDownload", "cancelInstall",
  "getInstallState", "uninstallPlan", "uninstallProduct", "getPluginVersion", "getUiSettings",
  "setEditorSize",
];

/** What the fake host answers unless a test says otherwise: the program's fixed answers and an
    empty catalogue. Every other registered function answers null; unknown names are never answered. */
export const DEFAULT_ANSWERS = {
  getPluginVersion: { result: "1.0.0" },
  getUiSettings: { result: { uiScale: 1.0, contrast: "high", theme: "white" } },
  setEditorSize: { result: true },
  getState: { result: { products: [], catalogReady: true, appVersion: "1.0.0" } },
  refreshCatalog: { result: { ok: true, fromCache: false, message: "" } },
};

const BROWSER_ARGS = [
  "--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
  "--disable-background-networking", "--disable-component-update", "--disable-sync",
];

const EMBEDDED = ["index.html", "bundle.js", "vanto-logo.svg"];
const MIME_RULES = [
  [".html", "text/html"], [".css", "text/css"], [".js", "text/javascript"],
  [".mjs", "text/javascript"], [".svg", "image/svg+xml"],
];

export function mimeTypeFor(name) {
  const rule = MIME_RULES.find(([ending]) => name.endsWith(ending));
  return rule ? rule[1] : "application/octet-stream";
}

/** The name a request path asks for, as the program reads it. */
export function requestedName(path) {
  if (path === "" || path === "/") return "index.html";
  const slash = path.indexOf("/");
  if (slash < 0) return "";
  const rest = path.slice(slash + 1);
  const query = rest.indexOf("?");
  return query < 0 ? rest : rest.slice(0, query);
}

let builtPageDir = null;

/** The folder with the built index.html and bundle.js: the build tree's when CTest runs the test,
    else a fresh build of the working tree's page. */
export function pageDir() {
  if (process.env.PLUGDOCK_PAGE_DIR) return process.env.PLUGDOCK_PAGE_DIR;
  if (!builtPageDir) {
    builtPageDir = mkdtempSync(join(tmpdir(), "plugdock-page-"));
    execFileSync(process.execPath, [join(REPO, "scripts/build-page.mjs"), builtPageDir], { stdio: "inherit" });
    process.on("exit", () => rmSync(builtPageDir, { recursive: true, force: true }));
  }
  return builtPageDir;
}

function embeddedFile(name) {
  if (!EMBEDDED.includes(name)) return null;
  const file = name === "vanto-logo.svg" ? join(REPO, "resources", name) : join(pageDir(), name);
  return readFileSync(file);
}

function cachedFile(folder, name) {
  if (!folder) return null;
  const relative = name.slice(name.indexOf("/") + 1);
  const file = resolve(folder, relative);
  if (dirname(file) !== resolve(folder) || !existsSync(file) || !statSync(file).isFile()) return null;
  return readFileSync(file);
}

/** With the `clock` option the page's time stands still at this value until the test moves it. */
export const CLOCK_START = 1000;

/** Installs Playwright's clock and pauses it at CLOCK_START; returns where it stands. The installed
    clock runs until it is paused, so on a loaded machine it may already have passed that time: then
    it is paused as far after the time it shows, and the session counts from there. */
async function installPausedClock(page) {
  await page.clock.install({ time: 0 });
  for (let at = CLOCK_START; ; at = (await page.evaluate(() => Date.now())) + CLOCK_START) {
    try {
      await page.clock.pauseAt(at);
      return at;
    } catch (error) {
      if (!String(error).includes("to the past")) throw error;
    }
  }
}

let browserPromise = null;

export function browser() {
  if (!browserPromise) {
    browserPromise = chromium.launch({ executablePath: "/usr/bin/chromium", args: BROWSER_ARGS });
  }
  return browserPromise;
}

after(async () => {
  if (browserPromise) await (await browserPromise).close();
});

/** The fake host as the test sees it. */
export class FakeHost {
  constructor(page) {
    this.page = page;
  }

  /** Every call so far, in order: { name, params, resultId, at, answered, failed, result }. */
  async calls(name) {
    const all = await this.page.evaluate(() => window.__JUCE__.fakeHost.record.calls.map((c) => ({ ...c })));
    return name ? all.filter((c) => c.name === name) : all;
  }

  /** The names of the calls so far, in order. */
  async names() {
    return (await this.calls()).map((c) => c.name);
  }

  /** Messages other than calls that the page sent. */
  async events() {
    return this.page.evaluate(() => window.__JUCE__.fakeHost.record.events.slice());
  }

  /** Changes how the host answers `name` from now on (see README.md for the forms). A function in
      the behaviour is compiled by the browser's debugging protocol, which the page's policy (no
      eval) does not bind, as it binds the host's own code. */
  async set(name, behaviour) {
    await this.page.evaluate(`window.__JUCE__.fakeHost.setBehaviour(${JSON.stringify(name)}, ${behaviourSource(behaviour)})`);
  }

  /** Answers a call that is still pending (one set to `never`, or delayed). */
  async complete(call, result) {
    const resultId = typeof call === "object" ? call.resultId : call;
    return this.page.evaluate(([id, r]) => window.__JUCE__.fakeHost.complete(id, r), [resultId, result]);
  }

  /** Waits until `name` has been called `count` times, and gives those calls. */
  async waitForCall(name, { count = 1, timeout = 60000 } = {}) {
    return this.#waitForCalls(name, count, false, timeout);
  }

  /** Waits until the `count`-th call of `name` has its answer. The page's handling of an answer
      runs in the task that delivered it, so by then the page has acted on it (started its
      poller, say) and a clock moved next reaches what it set up. */
  async waitForAnswer(name, { count = 1, timeout = 60000 } = {}) {
    return this.#waitForCalls(name, count, true, timeout);
  }

  async #waitForCalls(name, count, answered, timeout) {
    await this.page.waitForFunction(([n, k, mustBeAnswered]) => {
      const calls = window.__JUCE__.fakeHost.record.calls.filter((c) => c.name === n);
      return calls.length >= k && (!mustBeAnswered || calls[k - 1].answered);
    }, [name, count, answered], { timeout, polling: 50 });
    return this.calls(name);
  }
}

/** A behaviour as the source text of an expression, its functions written in as functions. */
function behaviourSource(behaviour) {
  if (typeof behaviour === "function") return `{ answer: (${behaviour}) }`;
  if (behaviour && typeof behaviour.answer === "function") {
    const { answer, ...rest } = behaviour;
    return `{ ...${JSON.stringify(rest)}, answer: (${answer}) }`;
  }
  if (behaviour && Array.isArray(behaviour.sequence)) {
    const { sequence, ...rest } = behaviour;
    return `{ ...${JSON.stringify(rest)}, sequence: [${sequence.map(behaviourSource).join(", ")}] }`;
  }
  return JSON.stringify(behaviour === undefined ? null : behaviour);
}

function encode(behaviour) {
  if (typeof behaviour === "function") return { answerSource: behaviour.toString() };
  if (behaviour && typeof behaviour.answer === "function") {
    const { answer, ...rest } = behaviour;
    return { ...rest, answerSource: answer.toString() };
  }
  if (behaviour && Array.isArray(behaviour.sequence)) return { ...behaviour, sequence: behaviour.sequence.map(encode) };
  return behaviour;
}

/**
 * Opens the page in a fresh browser context.
 * Options: answers (name -> behaviour, over DEFAULT_ANSWERS), functions (the registered names),
 * clock (true: Playwright's clock, paused at CLOCK_START, or later on a loaded machine (installPausedClock),
 * while the page loads; move it with
 * session.clockTo(ms) or page.clock), viewport,
 * reducedMotion, userAgent, deviceScaleFactor, files (served name -> text, Buffer or null for
 * "not found"), mascots and banners (cache folders), goto (false: don't load yet).
 */
export async function openPage(options = {}) {
  const context = await (await browser()).newContext({
    viewport: options.viewport || { width: 560, height: 640 },
    deviceScaleFactor: options.deviceScaleFactor || 1,
    reducedMotion: options.reducedMotion || "no-preference",
    ...(options.userAgent ? { userAgent: options.userAgent } : {}),
  });
  // Generous deadlines: the tests wait for events, and a loaded machine may take its time.
  context.setDefaultTimeout(60000);
  const page = await context.newPage();
  const problems = [];
  page.on("pageerror", (error) => problems.push(String(error)));

  const behaviours = {};
  for (const [name, b] of Object.entries({ ...DEFAULT_ANSWERS, ...(options.answers || {}) })) behaviours[name] = encode(b);
  const config = { functions: options.functions || HOST_FUNCTIONS, behaviours };
  const hostSource = readFileSync(join(here, "fake-host.js"), "utf8");
  await page.addInitScript({ content: `(${hostSource})(${JSON.stringify(config)});` });

  // Nothing leaves the machine: the page reaches only the resource provider's root.
  await context.route("**/*", (route) => route.abort("blockedbyclient"));
  await context.route(`${ROOT}**`, (route) => serve(route, options));

  const clockStart = options.clock ? await installPausedClock(page) : CLOCK_START;

  const session = {
    context,
    page,
    host: new FakeHost(page),
    problems,
    close: () => context.close(),
    /** With `clock`: runs the paused clock until `ms` after the page's scripts started. */
    clockTo: async (ms) => {
      const now = await page.evaluate(() => Date.now());
      await page.clock.runFor(Math.max(0, clockStart + ms - now));
    },
  };
  if (options.goto !== false) await page.goto(ROOT, { waitUntil: "commit" });
  return session;
}

function serve(route, options) {
  const url = new URL(route.request().url());
  const name = requestedName(url.pathname + url.search);
  const files = options.files || {};
  let body = null;

  if (Object.prototype.hasOwnProperty.call(files, name)) body = files[name];
  else if (name.startsWith("mascots/")) body = cachedFile(options.mascots, name);
  else if (name.startsWith("banners/")) body = cachedFile(options.banners, name);
  else body = embeddedFile(name);

  if (body === null || body === undefined) return route.fulfill({ status: 404, body: "" });
  return route.fulfill({ status: 200, contentType: mimeTypeFor(name), body });
}

/** Polls `probe` in the page until it gives a truthy value; returns it. */
export async function waitInPage(page, probe, arg, timeout = 60000) {
  const handle = await page.waitForFunction(probe, arg, { timeout, polling: 50 });
  return handle.jsonValue();
}

/** The custom property `name` as the cascade gives it on `selector` (trimmed). */
export async function tokenOf(page, name, selector = "body") {
  return page.evaluate(([n, s]) => getComputedStyle(document.querySelector(s)).getPropertyValue(n).trim(), [name, selector]);
}

/** Opens the page, runs `body` with the session, and closes it whatever happens. */
export async function withPage(options, body) {
  const session = await openPage(options);
  try {
    await body(session);
  } finally {
    await session.close();
  }
}
