// The detail card: its contents, opening and closing with the selection, and the uninstall flow
// against the fake host.
import { test } from "node:test";
import assert from "node:assert/strict";
import { waitInPage } from "./harness.mjs";
import { clickRow, focusRefresh, installed, markList, openList, orphan, product, readList, uiState, waitForRebuild } from "./list-probe.mjs";

const MAC = "Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/605.1.15 (KHTML, like Gecko)";

const openCard = (page) => waitInPage(page, () => document.querySelector("#list .pcard-wrap.open"));

const CARD_CASES = [
  {
    name: "installed with an update: the highest copy per format, formats in order of first appearance",
    product: installed("alpha", "1.0.0", [["VST3", "User", "1.2.0"], ["AU", "User", "1.0.0"], ["VST3", "System", "1.10.0"]],
                       { latest: "1.10.0", update: true }),
    sub: "VST3 · AU",
    kicker: "installed 1.0.0 · latest 1.10.0",
    rows: [["01", "VST3 · System", "1.10.0"], ["02", "AU · User", "1.0.0"]],
    acts: ["pbtn risk:Uninstall"],
  },
  {
    name: "a beta not owned, with a shop address",
    product: product("ghost", { latest: "2.0.0", latestChannel: "beta", tagline: "Glitch box", shopUrl: "https://vanto.example/shop" }),
    sub: "Glitch box",
    kicker: "latest 2.0.0 beta",
    rows: [["dim:Glitch box"]],
    acts: ["pbtn go:Download", "pbtn out:Learn more ↗"],
  },
  {
    name: "the same beta off Windows",
    userAgent: MAC,
    product: product("ghost", { latest: "2.0.0", latestChannel: "beta", tagline: "Glitch box", landingUrl: "https://vanto.example/g" }),
    sub: "Glitch box",
    kicker: "latest 2.0.0 beta",
    rows: [["dim:Glitch box"]],
    acts: ["pbtn go:Install", "pbtn:Download", "pbtn out:Learn more ↗"],
  },
  {
    name: "an orphan",
    product: orphan("orph", "0.9.1"),
    sub: "",
    kicker: "installed 0.9.1 · no release yet",
    rows: [["dim:Not installed"]],
    acts: ["pbtn risk:Uninstall"],
  },
  {
    name: "installed and current, with a tagline",
    product: installed("cur", "3.0.0", [["VST3", "User", "3.0.0"]], { latest: "3.0.0", tagline: "Clean" }),
    sub: "Clean",
    kicker: "installed 3.0.0 · latest 3.0.0",
    rows: [["01", "VST3 · User", "3.0.0"]],
    acts: ["pbtn risk:Uninstall"],
  },
];

for (const c of CARD_CASES) {
  test(`card: ${c.name}`, async () => {
    const { page, problems, close } = await openList(uiState([c.product]), { userAgent: c.userAgent });
    try {
      await clickRow(page, c.product.id);
      await openCard(page);
      const list = await readList(page);
      assert.equal(list.big, c.product.name);
      assert.equal(list.sub, c.sub);
      assert.deepEqual(
        { after: list.card.after, kicker: list.card.kicker, rows: list.card.rows, acts: list.card.acts, msg: list.card.msg },
        { after: c.product.id, kicker: c.kicker, rows: c.rows, acts: c.acts, msg: null });
      assert.deepEqual(problems, []);
    } finally {
      await close();
    }
  });
}

const many = (count) => Array.from({ length: count }, (_, i) => product(`p${i + 1}`, { tagline: `Tag ${i + 1}` }));

/** Counts the page's scrollIntoView calls from now on. */
const spyScrolls = (page) => page.evaluate(() => {
  window.__scrolls = [];
  const original = Element.prototype.scrollIntoView;
  Element.prototype.scrollIntoView = function (options) {
    window.__scrolls.push([this.className, JSON.stringify(options)]);
    return original.call(this, options);
  };
});
const scrolls = (page) => page.evaluate(() => window.__scrolls);

test("opening a card scrolls it into view once; a refresh keeps the selection and the open card without scrolling again", async () => {
  const { page, host, close } = await openList(uiState(many(8)), { clock: true });
  try {
    await spyScrolls(page);
    await clickRow(page, "p8");
    assert.equal((await readList(page)).card.open, false, "the card opens two frames later");
    await page.clock.runFor(50);
    await openCard(page);
    // The clock stands still: the scroll waits for the opening transition's own end.
    await waitInPage(page, () => window.__scrolls.length > 0);
    assert.deepEqual(await scrolls(page), [["pcard-wrap open", '{"block":"nearest","behavior":"smooth"}']]);
    await waitInPage(page, () => {
      const box = document.querySelector("#list .plist-scroll").getBoundingClientRect();
      const card = document.querySelector("#list .pcard-wrap").getBoundingClientRect();
      return card.bottom <= box.bottom + 1 && card.top >= box.top - 1;
    });

    await page.evaluate(() => { document.querySelector("#list .plist-scroll").scrollTop = 0; });
    await focusRefresh(page);
    const list = await readList(page);
    assert.equal(list.card.open, true, "a rebuild shows the card open at once");
    assert.equal(list.card.after, "p8");
    assert.equal(list.big, "P8");
    await page.clock.runFor(1000);
    assert.equal((await scrolls(page)).length, 1);
    assert.equal(await page.evaluate(() => document.querySelector("#list .plist-scroll").scrollTop), 0);
    assert.ok((await host.calls("getState")).length >= 3);
  } finally {
    await close();
  }
});

test("the list keeps its scroll position across a refresh", async () => {
  const { page, close } = await openList(uiState(many(12)));
  try {
    await page.evaluate(() => { document.querySelector("#list .plist-scroll").scrollTop = 120; });
    await focusRefresh(page);
    assert.equal(await page.evaluate(() => document.querySelector("#list .plist-scroll").scrollTop), 120);
  } finally {
    await close();
  }
});

for (const motion of ["no-preference", "reduce"]) {
  test(`reselecting closes the card, and the list is rebuilt when it has shrunk (${motion})`, async () => {
    const { page, close } = await openList(uiState(many(3)), { clock: true, reducedMotion: motion });
    try {
      await clickRow(page, "p2");
      await page.clock.runFor(400);
      await openCard(page);
      await markList(page);

      await clickRow(page, "p2");
      const closing = await readList(page);
      assert.equal(closing.card && closing.card.open, false, "the card starts to close at once");
      assert.equal(closing.groups[0].rows[1].on, false);
      if (motion === "reduce") {
        await page.clock.runFor(299);
        assert.ok(await page.evaluate(() => document.querySelector("#list .plist-scroll").__old), "rebuilt before 300 ms");
        await page.clock.runFor(1);
      }
      // With motion the clock stands still: only the transition's end can rebuild the list.
      await waitForRebuild(page);
      const list = await readList(page);
      assert.equal(list.card, null);
      assert.equal(list.big, "—");
      assert.equal(list.sub, "select a product");
    } finally {
      await close();
    }
  });
}

test("switching products closes the old card first, then opens the new one", async () => {
  const { page, close } = await openList(uiState(many(3)), { clock: true });
  try {
    await clickRow(page, "p1");
    await page.clock.runFor(400);
    await openCard(page);
    await markList(page);

    await clickRow(page, "p3");
    const closing = await readList(page);
    assert.deepEqual([closing.card.after, closing.card.open], ["p1", false]);
    assert.deepEqual(closing.groups[0].rows.map((r) => r.on), [false, false, true]);

    await waitForRebuild(page);
    const switched = await readList(page);
    assert.deepEqual([switched.card.after, switched.card.open, switched.big], ["p3", false, "P3"]);
    await page.clock.runFor(400);
    await openCard(page);
    assert.equal((await readList(page)).card.after, "p3");
  } finally {
    await close();
  }
});

test("the selected product vanishing shows no selection and no card; the selection holds until it returns", async () => {
  const products = many(2);
  const { page, host, close } = await openList(uiState(products));
  try {
    await clickRow(page, "p2");
    await openCard(page);

    await host.set("getState", { result: uiState([products[0]]) });
    await focusRefresh(page);
    let list = await readList(page);
    assert.deepEqual([list.kick, list.big, list.sub, list.card], ["1 product", "—", "select a product", null]);

    await host.set("getState", { result: uiState(products) });
    await focusRefresh(page);
    list = await readList(page);
    assert.deepEqual([list.big, list.card.after, list.groups[0].rows[1].on], ["P2", "p2", true]);
  } finally {
    await close();
  }
});

// ---- the uninstall flow ----

const ALPHA = installed("alpha", "1.2.0", [["VST3", "User", "1.2.0"]], { latest: "1.2.0", landingUrl: "https://vanto.example/a" });
const ACTS = ["pbtn risk:Uninstall", "pbtn out:Learn more ↗"];

async function openAlphaCard(options = {}) {
  const session = await openList(uiState([ALPHA, product("beta")]), options);
  await clickRow(session.page, "alpha");
  await openCard(session.page);
  return session;
}

async function pressCardButton(page, label) {
  await markList(page);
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
  { needsPassword: true, userAgent: MAC, question: "Remove ALPHA from this Mac?", note: "macOS asks for your password" },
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
