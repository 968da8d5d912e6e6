// The program's own answers, written by its C++ tests (tests/unit/PageAnswersTest.cpp) into the
// build tree: "getState" of a small catalogue and "getInstallState" of every stage. Page tests
// build their states from these, so a member the program renames or drops fails them.
import { existsSync, readFileSync } from "node:fs";
import { join } from "node:path";
import { REPO } from "./harness.mjs";

/** The folder with the samples: CTest's, else the usual build tree's. */
export function answersDir() {
  const dir = process.env.PLUGDOCK_ANSWERS_DIR || join(REPO, "build/asan/test-output/page-answers");
  if (!existsSync(join(dir, "ui-state.json"))) {
    throw new Error(`no sample answers in ${dir}: run ctest -R '^page\\.answers$' first`);
  }
  return dir;
}

const cache = new Map();
/** One sample answer, parsed afresh for every caller. */
export function sample(name) {
  if (!cache.has(name)) cache.set(name, readFileSync(join(answersDir(), name), "utf8"));
  return JSON.parse(cache.get(name));
}

/** `values` in the member order of `shape`; a member the program doesn't send is a fault of the
    test's data, so it throws. `extra` adds or replaces members freely (hostile or odd values). */
export function shaped(shape, values, extra = {}, what = "answer") {
  const unknown = Object.keys(values).filter((key) => !(key in shape));
  if (unknown.length) throw new Error(`the program's ${what} has no member ${unknown.join(", ")}`);
  const out = {};
  for (const key of Object.keys(shape)) out[key] = key in values ? values[key] : shape[key];
  return { ...out, ...extra };
}

const products = () => sample("ui-state.json").products;

/** A catalogue entry's members, as the program sends them. */
export const catalogueEntry = () => products().find((p) => !p.orphan && !p.installed);
/** An installed catalogue entry (with locations). */
export const installedEntry = () => products().find((p) => !p.orphan && p.installed);
/** An installed group that no catalogue entry claims. */
export const orphanEntry = () => products().find((p) => p.orphan === true);
/** The UI state's members. */
export const uiStateShape = () => sample("ui-state.json");
/** The install state of a stage, as "getInstallState" answers it. */
export const installStateOf = (stage) => sample(`install-state-${stage}.json`);
