// The members the page reads, checked against the program's own sample answers: a renamed or
// retyped member fails here in milliseconds, before any browser starts.
import { test } from "node:test";
import assert from "node:assert/strict";
import { sample } from "../page/answers.mjs";
import { BANNERS, MASCOTS, cacheAddress, isManagerJob, jobText } from "../../WebUI/page/rules.js";

const STAGES = ["idle", "downloading", "verifying", "checking", "installing", "done", "failed", "cancelled"];
const RUNNING = ["downloading", "verifying", "checking", "installing"];

function assertTypes(object, members, what) {
  for (const [member, type] of Object.entries(members)) {
    assert.ok(member in object, `${what} has ${member}`);
    const actual = object[member] === null ? "null" : Array.isArray(object[member]) ? "array" : typeof object[member];
    assert.ok(type.split("|").includes(actual), `${what}.${member} is ${type}, not ${actual}`);
  }
}

test("getInstallState: the members the page reads, the running stages and the fraction", () => {
  for (const stage of STAGES) {
    const state = sample(`install-state-${stage}.json`);
    assertTypes(state, {
      product: "string", stage: "string", running: "boolean", fraction: "number", received: "number",
      total: "number", attempt: "number", message: "string", error: "string", delivered: "string",
    }, stage);
    assert.equal(state.stage, stage);
    assert.equal(state.running, RUNNING.includes(stage), stage);
    assert.equal(state.fraction, stage === "done" ? 1 : -1, stage); // no total size announced
  }
});

test("getState: the members the page reads", () => {
  const state = sample("ui-state.json");
  assertTypes(state, {
    products: "array", catalogReady: "boolean", fetchedAt: "string", appVersion: "string", appUpdate: "object",
    notice: "object", downloadsUrl: "string", supportMail: "string",
  }, "state");
  assertTypes(state.appUpdate, { state: "string", version: "string", ready: "boolean" }, "appUpdate");
  assertTypes(state.notice, { id: "string", image: "string", url: "string" }, "notice");

  const [installed, beta, orphan] = state.products;
  const entry = {
    id: "string", name: "string", tagline: "string", mascot: "string", mascotModule: "string", mascotMotion: "string",
    landingUrl: "string", shopUrl: "string", latest: "string", latestChannel: "string", installed: "boolean",
    installedVersion: "string|null", update: "boolean", locations: "array",
  };
  assertTypes(installed, entry, "installed entry");
  assertTypes(beta, entry, "catalogue entry");
  assertTypes(orphan, { id: "string", name: "string", tagline: "string", installed: "boolean",
                        installedVersion: "string", update: "boolean", orphan: "boolean" }, "orphan entry");
  assert.equal(beta.latestChannel, "beta");
  assert.equal(beta.installedVersion, null);
  for (const location of installed.locations) assertTypes(location, { format: "string", scope: "string", version: "string" }, "location");
  assert.ok(installed.locations.length > 0);
});

// The values the program and the page share (WebUI/page/host-contract.json) as the program sends them.
const ROOT = "https://juce.backend/";

test("getState: the mascot and banner addresses lie in the page's own cache folders", () => {
  const state = sample("ui-state.json");
  const [installed] = state.products;
  for (const [address, folder] of [[installed.mascot, MASCOTS], [installed.mascotModule, MASCOTS], [state.notice.image, BANNERS]]) {
    assert.ok(address.startsWith(folder), `${address} in ${folder}`);
    assert.equal(cacheAddress(address, folder, ROOT), address);
  }
});

test("getInstallState: the page shows the installer's own text of a stage, and knows the manager's job", () => {
  for (const stage of ["verifying", "checking", "cancelled"]) {
    const state = sample(`install-state-${stage}.json`);
    assert.notEqual(state.message, "", stage);
    assert.equal(jobText(state), state.message, stage);
  }
  assert.ok(isManagerJob(sample("install-state-manager.json")));
  assert.ok(!isManagerJob(sample("install-state-downloading.json")));
});
