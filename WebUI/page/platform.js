// Which platform's texts the page shows. This program delivers Windows installers wherever it runs:
// its Windows web view names Windows in the user agent, its Linux one (WebKitGTK) names Linux, and
// both show the Windows texts. Only a Mac's web view gets the other branch.
const WINDOWS_TEXTS = /windows|linux/i;

/** The platform texts for a web view's user agent. */
export function platformFor(userAgent) {
  const isWindows = WINDOWS_TEXTS.test(String(userAgent || ""));
  return {
    IS_WINDOWS: isWindows,
    OS_NAME: isWindows ? "Windows" : "macOS",
    OS_NOUN: isWindows ? "this PC" : "this Mac",
  };
}
