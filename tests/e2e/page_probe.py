"""Reads and drives the page of the real program (test and demo builds, see
juce/web_browser/linux/PageProbe.h): a script body written into the probe folder runs in the page
as an async function, and its JSON result comes back beside it."""
import itertools
import json
import os
import time


class PageError(AssertionError):
    pass


class PageProbe:
    def __init__(self, folder):
        self.folder = folder
        os.makedirs(folder, exist_ok=True)
        self._numbers = itertools.count(1)

    def env(self):
        return {"PLUGDOCK_PAGE_PROBE": self.folder}

    def run(self, body, timeout=30):
        """Runs `body` (a function body: use `return`, `await` is allowed) and answers its result."""
        # Named by process too: another program's probe (scripts/wait-for-page.py) may use the folder.
        name = os.path.join(self.folder, f"call-{os.getpid()}-{next(self._numbers)}")
        with open(name + ".tmp", "w", encoding="utf-8") as f:
            f.write(body)
        os.replace(name + ".tmp", name + ".js")
        end = time.monotonic() + timeout
        while not os.path.exists(name + ".json"):
            if time.monotonic() > end:
                raise PageError(f"the page did not answer within {timeout} s: {body}")
            time.sleep(0.05)
        with open(name + ".json", encoding="utf-8") as f:
            answer = json.load(f)
        if not answer["ok"]:
            raise PageError(f"{answer['error']} in: {body}")
        return answer.get("value")

    def wait_for(self, body, timeout=60, what=None):
        """Runs `body` until it answers something true; answers that. The page may not exist yet."""
        end = time.monotonic() + timeout
        last = None
        while time.monotonic() < end:
            try:
                last = self.run(body, timeout=max(1.0, end - time.monotonic()))
            except PageError as e:
                last = e
            else:
                if last:
                    return last
            time.sleep(0.2)
        raise PageError(f"{what or body} not true within {timeout} s (last answer: {last})")

    def text(self, selector):
        return self.run(f"const e = document.querySelector({json.dumps(selector)}); return e ? e.textContent : null;")

    def click(self, selector):
        """Clicks an element the way the page's own code sees it (for real pointer clicks use xdotool)."""
        return self.run(f"const e = document.querySelector({json.dumps(selector)}); if (!e) return false; e.click(); return true;")

    def center_of(self, selector):
        """The element's centre in CSS pixels of the page, or None (the frame is 1:1 with the window)."""
        return self.run(f"const e = document.querySelector({json.dumps(selector)}); if (!e) return null;"
                        " const r = e.getBoundingClientRect(); return [r.left + r.width / 2, r.top + r.height / 2];")
