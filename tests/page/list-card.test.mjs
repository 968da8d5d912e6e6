// The detail card: its contents, and its opening and closing with the selection.
import { test } from "node:test";
import assert from "node:assert/strict";
import { waitInPage } from "./harness.mjs";
import {
  clickRow, clickRowAndRead, focusRefresh, installed, markList, openList, orphan, product, readList, uiState, waitForRebuild, MAC_AGENT,
  stillUnbuilt, waitForOpenCard,
} from "./list-probe.mjs";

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
    userAgent: MAC_AGENT,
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
      await waitForOpenCard(page);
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
    await waitForOpenCard(page);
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

// On a busy machine the two frames before the card opens may come late: the card is scrolled to
// once it has grown, not while it is still closed.
test("a card that opens late because frames come late is scrolled into view once it has its height", async () => {
  const { page, close } = await openList(uiState(many(8)), { clock: true, reducedMotion: "reduce" });
  try {
    await page.evaluate(() => {
      const frame = window.requestAnimationFrame;
      const held = [];
      window.requestAnimationFrame = (callback) => held.push(callback);
      window.__releaseFrames = () => {
        window.requestAnimationFrame = frame;
        for (const callback of held.splice(0)) frame(callback);
      };
    });
    await clickRow(page, "p8");
    await page.clock.runFor(1000); // far past the opening's fallback, and still no frame
    assert.equal((await readList(page)).card.open, false);

    await page.evaluate(() => window.__releaseFrames());
    await page.clock.runFor(1000);
    await waitForOpenCard(page);
    await waitInPage(page, () => {
      const box = document.querySelector("#list .plist-scroll").getBoundingClientRect();
      const card = document.querySelector("#list .pcard").getBoundingClientRect();
      return card.height > 40 && card.bottom <= box.bottom + 1 && card.top >= box.top - 1;
    });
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
      await waitForOpenCard(page);
      await markList(page);

      const closing = await clickRowAndRead(page, "p2");
      assert.equal(closing.card && closing.card.open, false, "the card starts to close at once");
      assert.equal(closing.groups[0].rows[1].on, false);
      if (motion === "reduce") {
        await page.clock.runFor(299);
        assert.ok(await stillUnbuilt(page), "rebuilt before 300 ms");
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
    await waitForOpenCard(page);
    await markList(page);

    const closing = await clickRowAndRead(page, "p3");
    assert.deepEqual([closing.card.after, closing.card.open], ["p1", false]);
    assert.deepEqual(closing.groups[0].rows.map((r) => r.on), [false, false, true]);

    await waitForRebuild(page);
    const switched = await readList(page);
    assert.deepEqual([switched.card.after, switched.card.open, switched.big], ["p3", false, "P3"]);
    await page.clock.runFor(400);
    await waitForOpenCard(page);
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
    await waitForOpenCard(page);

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

test("a refresh that answers while a row is pressed waits for the release, so the click still selects", async () => {
  const products = many(2);
  const { page, host, close } = await openList(uiState(products));
  try {
    const name = await page.locator('#list .prow[data-id="p1"] .pname').boundingBox();
    await page.mouse.move(name.x + name.width / 2, name.y + name.height / 2);
    await page.mouse.down();
    await host.set("getState", { result: uiState([products[0], { ...products[1], tagline: "Changed" }]) });
    const count = (await host.calls("getState")).length + 1;
    await page.evaluate(() => window.dispatchEvent(new Event("focus")));
    await host.waitForCall("getState", { count });
    await waitInPage(page, (n) => window.__JUCE__.fakeHost.record.calls.filter((c) => c.name === "getState")[n - 1].answered, count);
    await page.mouse.up();

    await waitForOpenCard(page);
    const list = await readList(page);
    assert.deepEqual([list.card.after, list.big], ["p1", "P1"]);
    assert.deepEqual(list.groups[0].rows.map((r) => [r.id, r.meta, r.on]), [["p1", "Tag 1", true], ["p2", "Changed", false]]);
  } finally {
    await close();
  }
});


// A press or a keyboard focus that brings a card button into view while the card still opens must
// not scroll the card inside its clip: the clip grows on, the scroll would fall back, and the button
// would move away between the press and the release, so the click would be lost.
test("a button brought into view while its card opens stays where it is", async () => {
  const { page, close } = await openList(uiState([installed("alpha", "1.2.0", [["VST3", "User", "1.2.0"]], { latest: "1.2.0" })]));
  try {
    // A slow opening, as on a busy machine, so the card is still opening below.
    await page.addStyleTag({ content: ".pcard-wrap { transition-duration: 60s !important; transition-timing-function: linear !important; }" });
    await clickRow(page, "alpha");
    await waitForOpenCard(page);
    const button = page.locator('#list .pcard button:text-is("Uninstall")');
    const topOf = () => button.evaluate((b) => b.getBoundingClientRect().top);
    const before = await topOf();
    await button.evaluate((b) => b.focus());
    await button.scrollIntoViewIfNeeded();
    assert.deepEqual([await page.evaluate(() => document.querySelector("#list .pcard-clip").scrollTop), await topOf()], [0, before]);
  } finally {
    await close();
  }
});
