// The product list: its head, the big entry, the two groups and the rows, for UI states the host
// answers; mascots, platform texts, markup in catalogue texts, and a running job's row.
import { test } from "node:test";
import assert from "node:assert/strict";
import { waitInPage } from "./harness.mjs";
import {
  clickRow, focusRefresh, installed, markList, mascotFolder, openList, orphan, product, readList, stillUnbuilt, uiState, MAC_AGENT, waitForOpenCard,
} from "./list-probe.mjs";

const row = (id, name, meta, version, action, extra = {}) => ({ id, name, meta, version, action, ...extra });
const pick = (r) => ({ id: r.id, name: r.name, meta: r.meta, version: r.version, action: r.action });

const MIXED = [
  product("ghost", { latest: "2.0.0", latestChannel: "beta", tagline: "Glitch box", mascot: "/mascots/ghost.svg?v=5" }),
  installed("alpha", "1.1.0", [["VST3", "User", "1.1.0"], ["AU", "User", "1.3.0"]],
            { latest: "1.3.0", update: true, tagline: "Warm tape", mascot: "/mascots/alpha.svg?v=5" }),
  product("norel", { latest: "", tagline: "Not released" }),
  orphan("orph", "0.9.1"),
  installed("current", "3.0.0", [["VST3", "System", "3.0.0"]], { latest: "3.0.0", tagline: "Clean" }),
];

const LIST_CASES = [
  {
    name: "no catalogue and nothing installed",
    state: uiState([], { catalogReady: false }),
    kick: "0 products",
    empty: ["No catalog connected", "Press Refresh to load the catalogue."],
    groups: [],
  },
  {
    name: "a catalogue whose only product has no release and is not installed",
    state: uiState([product("norel", { latest: "" })]),
    kick: "0 products",
    empty: ["Nothing found", "Neither installed nor offered."],
    groups: [],
  },
  {
    name: "one product offered: one group, no title for the empty one",
    state: uiState([product("solo", { tagline: "Alone", latest: "1.4.0" })]),
    kick: "1 product",
    empty: null,
    groups: [{ title: "Not owned", rows: [row("solo", "SOLO", "Alone", "1.4.0", "Download")] }],
  },
  {
    name: "installed, orphan, beta and unreleased products",
    state: uiState(MIXED),
    kick: "4 products",
    empty: null,
    groups: [
      {
        title: "Installed",
        rows: [
          row("alpha", "ALPHA", "Warm tape", "1.1.0", "Download"),
          row("orph", "ORPH", "Installed, not in catalog", "0.9.1", "Up to date"),
          row("current", "CURRENT", "Clean", "3.0.0", "Up to date"),
        ],
      },
      { title: "Not owned", rows: [row("ghost", "GHOST", "Glitch box", "2.0.0 beta", "Download")] },
    ],
  },
];

for (const c of LIST_CASES) {
  test(`list: ${c.name}`, async () => {
    const { page, problems, close } = await openList(c.state);
    try {
      const list = await readList(page);
      assert.equal(list.kick, c.kick);
      assert.equal(list.big, "—");
      assert.equal(list.sub, "select a product");
      assert.deepEqual(list.empty, c.empty);
      assert.deepEqual(list.groups.map((g) => ({ title: g.title, rows: g.rows.map(pick) })), c.groups);
      assert.equal(list.card, null);
      assert.deepEqual(problems, []);
    } finally {
      await close();
    }
  });
}

test("a refresh keeps a mascot whose picture stays, and makes one anew when its address or dimming changes", async () => {
  const mascots = mascotFolder(["alpha", "beta", "gamma", "gamma2"]);
  const before = [
    installed("alpha", "1.0.0", undefined, { mascot: "/mascots/alpha.svg?v=1" }),
    product("beta", { mascot: "/mascots/beta.svg?v=1" }),
    installed("gamma", "1.0.0", undefined, { mascot: "/mascots/gamma.svg?v=1" }),
  ];
  const after = [before[0], { ...before[1], installed: true, installedVersion: "1.0.0" }, { ...before[2], mascot: "/mascots/gamma2.svg?v=1" }];
  const { page, host, close } = await openList(uiState(before), { mascots });
  try {
    await waitInPage(page, () => [...document.querySelectorAll("#list .pmascot img")].every((img) => img.complete && img.naturalWidth > 0));
    await page.evaluate(() => { for (const img of document.querySelectorAll("#list .pmascot img")) img.__before = true; });
    await host.set("getState", { result: uiState(after) });
    await focusRefresh(page);
    const kept = await page.evaluate(() => [...document.querySelectorAll("#list .prow")].map((row) => {
      const img = row.querySelector(".pmascot img");
      return [row.dataset.id, img.__before === true, img.getAttribute("src"), row.querySelector(".pmascot").className];
    }));
    assert.deepEqual(kept, [
      ["alpha", true, "/mascots/alpha.svg?v=1", "pmascot"],
      ["beta", false, "/mascots/beta.svg?v=1", "pmascot"],
      ["gamma", false, "/mascots/gamma2.svg?v=1", "pmascot"],
    ]);
  } finally {
    await close();
  }
});

test("row looks: action variants, dimmed mascot of a product not owned, grey box for a missing or failing image", async () => {
  const mascots = mascotFolder(["alpha", "ghost"]);
  const products = MIXED.map((p) => (p.id === "current" ? { ...p, mascot: "/mascots/current.svg?v=1" } : p));
  const { page, close } = await openList(uiState(products), { mascots });
  try {
    await waitInPage(page, () => document.querySelector('#list .prow[data-id="current"] .pmascot.none'));
    const rows = Object.fromEntries((await readList(page)).groups.flatMap((g) => g.rows).map((r) => [r.id, r]));
    assert.deepEqual(
      Object.values(rows).map((r) => [r.id, r.variant, r.mascot, r.warn]),
      [
        ["alpha", "go", "", false],
        ["orph", null, "none", false],
        ["current", null, "none", false],
        ["ghost", "go", "dim", false],
      ]);
    const images = await page.evaluate(() => [...document.querySelectorAll("#list .pmascot")].map((box) => {
      const img = box.querySelector("img");
      return [box.closest(".prow").dataset.id, box.childElementCount, img ? [img.alt, img.naturalWidth > 0] : null];
    }));
    assert.deepEqual(images, [
      ["alpha", 1, ["", true]],
      ["orph", 0, null],
      ["current", 0, null],
      ["ghost", 1, ["", true]],
    ]);
  } finally {
    await close();
  }
});

test("off Windows the row actions read Install and Update", async () => {
  const { page, close } = await openList(uiState(MIXED), { userAgent: MAC_AGENT });
  try {
    const actions = (await readList(page)).groups.flatMap((g) => g.rows).map((r) => [r.id, r.action]);
    assert.deepEqual(actions, [["alpha", "Update"], ["orph", "Up to date"], ["current", "Up to date"], ["ghost", "Install"]]);
  } finally {
    await close();
  }
});

test("markup in a product's name and tagline shows as text and runs nothing", async () => {
  const name = '<img src=x onerror="window.__pwned=1">Evil';
  const tagline = '<b onmouseover="window.__pwned=2">bold</b><script>window.__pwned=3</script>';
  const state = uiState([product("evil", { name, tagline, landingUrl: "https://vanto.example/evil" })]);
  const { page, problems, close } = await openList(state);
  try {
    await clickRow(page, "evil");
    await waitInPage(page, () => document.querySelector("#list .pcard"));
    await page.hover("#list .prow .pmeta");
    const list = await readList(page);
    assert.equal(list.groups[0].rows[0].name, name);
    assert.equal(list.groups[0].rows[0].meta, tagline);
    assert.equal(list.big, name);
    assert.equal(list.sub, tagline);
    assert.deepEqual(list.card.rows, [["dim:" + tagline]]);
    const found = await page.evaluate(() => ({
      pwned: window.__pwned === undefined ? null : window.__pwned,
      elements: document.querySelectorAll("#list img, #list b, #list script").length,
    }));
    assert.deepEqual(found, { pwned: null, elements: 0 });
    assert.deepEqual(problems, []);
  } finally {
    await close();
  }
});

test("a running job: the row offers Cancel, the card neither Download nor Uninstall, and polling never rebuilds the list", async () => {
  const running = {
    product: "alpha", stage: "downloading", running: true, fraction: 0.5, received: 5242880, total: 10485760, attempt: 1,
    message: "", error: "", delivered: "",
  };
  const state = uiState([installed("alpha", "1.0.0", undefined, { latest: "1.2.0", update: true, landingUrl: "https://vanto.example/a" })]);
  const { page, host, close } = await openList(state, {
    answers: { startInstall: { result: { ok: true, version: "1.2.0" } }, getInstallState: { result: running }, cancelInstall: { result: { ok: true } } },
  });
  try {
    await clickRow(page, "alpha");
    await waitForOpenCard(page);
    await page.click('#list .prow[data-id="alpha"] .pstate button');
    await waitInPage(page, () => document.querySelector('#list .prow[data-id="alpha"] .pstate button').textContent === "Cancel");
    await markList(page);
    const polls = (await host.calls("getInstallState")).length;
    await host.waitForCall("getInstallState", { count: polls + 3 });
    await waitInPage(page, () => document.querySelector('#list .prow[data-id="alpha"] .pmeta span').textContent.startsWith("Downloading"));

    const list = await readList(page);
    assert.equal(await stillUnbuilt(page), true, "rebuilt while polling");
    assert.deepEqual(pick(list.groups[0].rows[0]), row("alpha", "ALPHA", list.groups[0].rows[0].meta, "1.0.0", "Cancel"));
    assert.equal(list.groups[0].rows[0].variant, "");
    assert.equal(list.groups[0].rows[0].on, true, "the button's click reached the row");
    assert.deepEqual(list.card.acts, ["pbtn out:Learn more ↗"]);
    assert.deepEqual((await host.calls("startInstall")).map((c) => c.params), [["alpha"]]);

    await page.click('#list .prow[data-id="alpha"] .pstate button');
    const cancels = await host.waitForCall("cancelInstall");
    assert.deepEqual(cancels.map((c) => c.params), [["alpha"]]);
    assert.equal((await readList(page)).groups[0].rows[0].on, true);
  } finally {
    await close();
  }
});
