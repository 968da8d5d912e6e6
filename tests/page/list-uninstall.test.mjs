// The uninstall flow of the detail card against the fake host: the plan, the remove question, the
// removal and the host's answers.
import { test } from "node:test";
import assert from "node:assert/strict";
import { waitInPage } from "./harness.mjs";
import {
  cardButtonTakesClicks, clickRow, installed, markList, openList, product, readList, uiState, waitForRebuild, MAC_AGENT,
  waitForOpenCard,
} from "./list-probe.mjs";

const ALPHA = installed("alpha", "1.2.0", [["VST3", "User", "1.2.0"]], { latest: "1.2.0", landingUrl: "https://vanto.example/a" });
const ACTS = ["pbtn risk:Uninstall", "pbtn out:Learn more ↗"];

async function openAlphaCard(options = {}) {
  const session = await openList(uiState([ALPHA, product("beta")]), options);
  await clickRow(session.page, "alpha");
  await waitForOpenCard(session.page);
  return session;
}

async function pressCardButton(page, label) {
  await markList(page);
  await cardButtonTakesClicks(page, label);
  await page.click(`#list .pcard button:text-is("${label}")`);
  await waitForRebuild(page);
}

for (const [name, plan] of [
  ["a count of 0", { result: { count: 0, needsPassword: true } }],
  ["no answer", { result: null }],
  ["an answer without a count", { result: { needsPassword: false } }],
  ["a call that cannot be sent", { fail: true }],
]) {
  test(`Uninstall with ${name} from the plan says "Nothing to remove" as a warning`, async () => {
    const { page, host, close } = await openAlphaCard({ answers: { uninstallPlan: plan } });
    try {
      await pressCardButton(page, "Uninstall");
      const card = (await readList(page)).card;
      assert.deepEqual([card.msg, card.msgWarn, card.question, card.acts], ["Nothing to remove", true, null, ACTS]);
      assert.deepEqual((await host.calls("uninstallPlan")).map((c) => c.params), [["alpha"]]);
      assert.equal((await host.calls("uninstallProduct")).length, 0);
    } finally {
      await close();
    }
  });
}

for (const c of [
  { needsPassword: true, question: "Remove ALPHA from this PC?", note: "Windows asks for permission" },
  { needsPassword: false, question: "Remove ALPHA from this PC?", note: null },
  { needsPassword: true, userAgent: MAC_AGENT, question: "Remove ALPHA from this Mac?", note: "macOS asks for your password" },
]) {
  test(`the remove question (${c.userAgent ? "off Windows" : "Windows"}, password ${c.needsPassword}); Keep it withdraws it`, async () => {
    const { page, host, close } = await openAlphaCard({
      userAgent: c.userAgent, answers: { uninstallPlan: { result: { count: 2, needsPassword: c.needsPassword } } },
    });
    try {
      await pressCardButton(page, "Uninstall");
      let card = (await readList(page)).card;
      assert.deepEqual([card.question, card.note, card.ask, card.acts, card.msg],
                       [c.question, c.note, ["pbtn:Keep it", "pbtn risk:Remove"], null, null]);

      await pressCardButton(page, "Keep it");
      card = (await readList(page)).card;
      assert.deepEqual([card.question, card.acts, card.msg], [null, ACTS, null]);
      assert.equal((await host.calls("uninstallProduct")).length, 0);
    } finally {
      await close();
    }
  });
}

for (const c of [
  { name: "removed", answer: { ok: true, cancelled: false, removed: 1, message: "Removed 1 copy.", failures: [] }, msg: "Removed 1 copy.", warn: false },
  { name: "a failure", answer: { ok: false, cancelled: false, removed: 0, message: "Could not delete the plug-in.", failures: [] }, msg: "Could not delete the plug-in.", warn: true },
  { name: "an unknown product", answer: { ok: false, message: "This product is not known to the app" }, msg: "This product is not known to the app", warn: true },
  { name: "ok without a message", answer: { ok: true, message: "" }, msg: "Could not remove", warn: false },
  { name: "no answer", answer: null, msg: "Could not remove", warn: true },
  { name: "markup in the message", answer: { ok: false, message: '<img src=x onerror="window.__pwned=1">' }, msg: '<img src=x onerror="window.__pwned=1">', warn: true },
]) {
  test(`Remove shows "Removing…", then the host's answer: ${c.name}`, async () => {
    const { page, host, close } = await openAlphaCard({
      answers: { uninstallPlan: { result: { count: 1, needsPassword: false } }, uninstallProduct: { never: true } },
    });
    try {
      await pressCardButton(page, "Uninstall");
      await pressCardButton(page, "Remove");
      let card = (await readList(page)).card;
      assert.deepEqual([card.msg, card.msgWarn, card.question, card.acts], ["Removing…", false, null, ACTS]);
      const [call] = await host.waitForCall("uninstallProduct");
      assert.deepEqual(call.params, ["alpha"]);

      const refreshes = (await host.calls("getState")).length;
      await markList(page);
      await host.complete(call, c.answer);
      await host.waitForCall("getState", { count: refreshes + 1 });
      await waitInPage(page, (text) => document.querySelector("#list .pcard-msg").textContent === text, c.msg);
      card = (await readList(page)).card;
      assert.deepEqual([card.msg, card.msgWarn, card.acts], [c.msg, c.warn, ACTS]);
      assert.equal(await page.evaluate(() => window.__pwned === undefined && !document.querySelector("#list .pcard-msg *")), true);
    } finally {
      await close();
    }
  });
}

test("Remove whose call cannot be sent says \"Could not remove\"; the message goes with the selection", async () => {
  const { page, close } = await openAlphaCard({
    answers: { uninstallPlan: { result: { count: 1, needsPassword: false } }, uninstallProduct: { fail: true } },
  });
  try {
    await pressCardButton(page, "Uninstall");
    await cardButtonTakesClicks(page, "Remove");
    await page.click('#list .pcard button:text-is("Remove")');
    await waitInPage(page, () => document.querySelector("#list .pcard-msg").textContent === "Could not remove");
    assert.equal((await readList(page)).card.msgWarn, true);

    await clickRow(page, "beta");
    await waitInPage(page, () => document.querySelector("#list .pcard-wrap.open .id-kicker"));
    await clickRow(page, "alpha");
    await waitInPage(page, () => {
      const wrap = document.querySelector("#list .pcard-wrap.open");
      return wrap && wrap.previousElementSibling.dataset.id === "alpha";
    });
    assert.equal((await readList(page)).card.msg, null);
  } finally {
    await close();
  }
});
