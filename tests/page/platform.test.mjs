// Which platform's texts the page shows, by the web view's user agent.
import { test } from "node:test";
import assert from "node:assert/strict";
import { platformFor } from "../../WebUI/page/platform.js";

test("Windows and Linux web views show the Windows texts, a Mac's the macOS ones", () => {
  const windows = { IS_WINDOWS: true, OS_NAME: "Windows", OS_NOUN: "this PC" };
  const mac = { IS_WINDOWS: false, OS_NAME: "macOS", OS_NOUN: "this Mac" };
  const rows = [
    ["Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/131.0.0.0 Safari/537.36 Edg/131.0.0.0", windows],
    ["Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/18.0 Safari/605.1.15", windows],
    ["mozilla/5.0 (WINDOWS nt 10.0)", windows],
    ["Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/605.1.15 (KHTML, like Gecko)", mac],
    ["", mac],
    [undefined, mac],
  ];
  for (const [agent, expected] of rows) assert.deepEqual(platformFor(agent), expected, String(agent));
});
