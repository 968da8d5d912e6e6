// Installer jobs, the manager's update, the notice banner and the help dialog.
export async function act(what, p) {}
export function jobFor(id) { return null; }
export function jobText(j) { return ""; }
export function jobShort(j) { return ""; }
export function paintJob() {}
export function hint() {}
export function paintAppUpdate() {}
export function paintNotice() {}
export function wireHelp() {}
export function wireBanner() {}
export function wireUpdatePanel() {}
export function wireUpdateButton() {}
