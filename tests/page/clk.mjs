import { openPage } from "/work/wt/page/tests/page/harness.mjs";
const { page, close } = await openPage({ clock: true, files: { "bundle.js": null } });
await page.waitForSelector("#booterr");
console.log(await page.evaluate(() => [Date.now(), document.documentElement.className, [...document.querySelectorAll('#booterr > div')].map(d => d.textContent)]));
await page.clock.runFor(1999);
console.log(await page.evaluate(() => [Date.now(), [...document.querySelectorAll('#booterr > div')].map(d => d.textContent)]));
await page.clock.runFor(1);
console.log(await page.evaluate(() => [Date.now(), [...document.querySelectorAll('#booterr > div')].map(d => d.textContent)]));
await close();
