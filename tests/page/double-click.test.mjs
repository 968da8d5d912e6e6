// A control that has just taken another's place ignores clicks for the double-click interval:
// the second click of a double click on "Download" lands on nothing.
import { test } from "node:test";
import assert from "node:assert/strict";
import { flush, installState, openJobsPage, product, uiState } from "./jobs-fixtures.mjs";

const GAPS = [80, 250, 400];
const running = installState("alpha", "downloading");

/** Clicks the centre of `selector` twice, `gap` ms of the page's clock apart, after the host has
    answered the first click's start. */
async function doubleClick(page, host, selector, gap) {
  const box = await page.locator(selector).first().boundingBox();
  const x = box.x + box.width / 2;
  const y = box.y + box.height / 2;
  await page.mouse.click(x, y);
  await host.waitForAnswer("startInstall");
  await flush(page);
  await page.clock.runFor(gap);
  await page.mouse.click(x, y);
  await flush(page);
  return { x, y };
}

for (const gap of GAPS) {
  test(`two clicks ${gap} ms apart on a row's Download start the download and don't cancel it`, async () => {
    const { page, host, problems, close } = await openJobsPage({
      startInstall: { result: { ok: true, version: "1.2.0" } },
      getInstallState: { result: running },
    });
    try {
      const { x, y } = await doubleClick(page, host, '.prow[data-id="alpha"] .pstate .pbtn', gap);
      assert.equal(await page.textContent('.prow[data-id="alpha"] .pstate .pbtn'), "Cancel");
      assert.equal((await host.calls("startInstall")).length, 1);
      assert.deepEqual(await host.calls("cancelInstall"), []);

      // Once the interval has passed, the Cancel in its place takes clicks.
      await page.clock.runFor(500 - gap);
      await page.mouse.click(x, y);
      await host.waitForCall("cancelInstall");
      assert.deepEqual(problems, []);
    } finally {
      await close();
    }
  });
}

test("in the card, Learn more sliding under the pointer after Download doesn't open the page", async () => {
  const state = uiState({ products: [product("alpha", { landingUrl: "https://www.vanto.test/alpha" }), product("beta")] });
  const { page, host, close } = await openJobsPage({
    getState: { result: state },
    startInstall: { result: { ok: true, version: "1.2.0" } },
    getInstallState: { result: running },
  });
  try {
    await page.click('.prow[data-id="alpha"]');
    await page.clock.runFor(400);
    await page.waitForSelector(".pcard-wrap.open");
    const buttons = () => page.$$eval(".pcard-acts .pbtn", (list) => list.map((b) => b.textContent));
    assert.deepEqual(await buttons(), ["Download", "Learn more ↗"]);

    for (const gap of GAPS) {
      if (gap !== GAPS[0]) {
        // Back to the card with Download in front: the job ends as cancelled.
        await host.set("getInstallState", { result: installState("alpha", "cancelled") });
        await page.clock.runFor(250);
        await host.waitForAnswer("getInstallState", { count: (await host.calls("getInstallState")).length });
        await flush(page);
        await page.clock.runFor(6000);
        await flush(page);
        assert.deepEqual(await buttons(), ["Download", "Learn more ↗"], `before the ${gap} ms pair`);
        await host.set("getInstallState", { result: running });
        await page.clock.runFor(1000);
      }
      const starts = (await host.calls("startInstall")).length;
      const box = await page.locator(".pcard-acts .pbtn").first().boundingBox();
      await page.mouse.click(box.x + box.width / 2, box.y + box.height / 2);
      await host.waitForAnswer("startInstall", { count: starts + 1 });
      await flush(page);
      assert.deepEqual(await buttons(), ["Learn more ↗"], "Learn more took Download's place");
      await page.clock.runFor(gap);
      await page.mouse.click(box.x + 4, box.y + box.height / 2);
      await flush(page);
      assert.deepEqual(await host.calls("openUrl"), [], `${gap} ms`);
    }
  } finally {
    await close();
  }
});
