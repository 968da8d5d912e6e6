"""PlugDock.exe under wine64 against a stand-in WebView2 runtime (WebView2StandIn.c, built as
WebView2Loader.dll): every WebView2 call of the program's back end is run and written to a call log.

One CTest entry records: it runs the real program once per scenario of the stand-in, on a private
X server, and keeps each run's call log, served bodies and program log. The other entries each
check one behaviour in what was recorded, so the program starts under Wine only four times.

Usage: test_webview2_standin.py record OUT WINE-SH WINE-PREFIX PROGRAM.exe STAND-IN.dll XCLOSE
       test_webview2_standin.py check OUT PAGE-DIR RESOURCES-DIR [unittest names...]
"""
import glob
import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

TITLE = "VANTO Plugdock"
ROOT = "https://juce.backend/"
SCENARIOS = ("page", "setup-fails", "navigate-fails", "late-controller")
FAILED_CALL = "failed (0x80004005)"


def windows_path(path):
    return "Z:" + path.replace("/", "\\")


# ---------------------------------------------------------------------------------------------
# Recording


class Recorder:
    def __init__(self, out, wine_sh, prefix, program, standin, xclose):
        from xsession import WM_ATOMS, XSession
        self.out, self.wine_sh, self.prefix, self.xclose = out, wine_sh, prefix, xclose
        self.x = XSession().__enter__()
        self.x.intern_atoms(WM_ATOMS)
        self.folder = tempfile.mkdtemp(prefix="plugdock-webview2-")
        self.program = shutil.copy(program, self.folder)
        shutil.copy(standin, os.path.join(self.folder, "WebView2Loader.dll"))
        # The prefix is made on first use (wine.sh): once, before the first run.
        subprocess.run(["bash", self.wine_sh, self.prefix, "cmd", "/c", "exit 0"], env=self.env(),
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=600, check=True)

    def close(self):
        self.x.__exit__(None, None, None)
        shutil.rmtree(self.folder, ignore_errors=True)

    def env(self, **extra):
        return self.x.env(PLUGDOCK_WINE_GRAPHICS="x11", **extra)

    def data_folder(self):
        users = [u for u in glob.glob(os.path.join(self.prefix, "drive_c", "users", "*"))
                 if os.path.basename(u) != "Public" and os.path.isdir(os.path.join(u, "AppData", "Local"))]
        if len(users) != 1:
            raise AssertionError(f"expected one user in the Wine prefix, found {users}")
        return os.path.join(users[0], "AppData", "Local", "VANTO", "Plug Dock")

    def record(self, scenario, until):
        """Runs the program in the scenario until the call log has a line for which until() holds,
        then closes its window; keeps the call log and the program log. Answers the exit code."""
        data = self.data_folder()
        shutil.rmtree(data, ignore_errors=True)
        log = os.path.join(self.out, f"{scenario}.log")
        process = subprocess.Popen(["bash", self.wine_sh, self.prefix, self.program],
                                   env=self.env(PLUGDOCK_WEBVIEW2_LOG=windows_path(log),
                                                PLUGDOCK_WEBVIEW2_SCENARIO=scenario),
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)
        try:
            window = self.x.wait_for_window(TITLE, timeout=180)
            if not wait_for_line(log, until, process, timeout=180):
                raise AssertionError(f"{scenario}: the stand-in's log never reached its mark:\n{read_text(log)}")
            self.x.run(self.xclose, str(window))
            code = process.wait(timeout=60)
        finally:
            if process.poll() is None:
                os.killpg(process.pid, signal.SIGKILL)
                process.wait()
        manager_log = os.path.join(data, "logs", "manager.log")
        if os.path.exists(manager_log):
            shutil.copy(manager_log, os.path.join(self.out, f"{scenario}.manager.log"))
        return code


def read_text(path):
    try:
        with open(path, encoding="utf-8", errors="replace", newline="") as f:
            return f.read()
    except OSError:
        return ""


def read_lines(path):
    return [json.loads(line) for line in read_text(path).splitlines() if line.strip()]


def wait_for_line(path, until, process, timeout):
    """Waits until a line of the call log satisfies until() (or the program has ended)."""
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        if any(until(line) for line in read_lines(path)):
            return True
        if process.poll() is not None:
            return False
        time.sleep(0.05)
    return False


MARKS = {
    "page": lambda line: line.get("step") == "done",
    "setup-fails": lambda line: line.get("released") == "AddScriptToExecuteOnDocumentCreatedCompletedHandler",
    "navigate-fails": lambda line: line.get("call") == "Navigate",
    "late-controller": lambda line: line.get("call") == "CreateCoreWebView2Controller",
}


def record(out, *arguments):
    shutil.rmtree(out, ignore_errors=True)
    os.makedirs(out)
    recorder = Recorder(out, *arguments)
    runs = {}
    try:
        for scenario in SCENARIOS:
            started = time.monotonic()
            runs[scenario] = {"exitCode": recorder.record(scenario, MARKS[scenario]),
                              "seconds": round(time.monotonic() - started, 1)}
            print(f"{scenario}: exit code {runs[scenario]['exitCode']}, {runs[scenario]['seconds']} s")
    finally:
        recorder.close()
    with open(os.path.join(out, "runs.json"), "w") as f:
        json.dump(runs, f)
    return 0


# ---------------------------------------------------------------------------------------------
# Checks

OUT = PAGE_DIR = RESOURCES_DIR = None


def calls(lines, name):
    return [line for line in lines if line.get("call") == name]


def index_of(lines, predicate, start=0):
    for i in range(start, len(lines)):
        if predicate(lines[i]):
            return i
    raise AssertionError("no such line")


def completion_payload(script):
    """The {promiseId, result} object a completion script delivers to the page."""
    prefix = 'window.__JUCE__.backend.emitByBackend("__juce__complete", '
    assert script.startswith(prefix) and script.endswith(");"), script
    return json.loads(json.loads(script[len(prefix):-2]))


class WebView2StandIn(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        with open(os.path.join(OUT, "runs.json")) as f:
            cls.runs = json.load(f)
        cls.logs = {s: read_lines(os.path.join(OUT, f"{s}.log")) for s in SCENARIOS}
        cls.manager_logs = {s: read_text(os.path.join(OUT, f"{s}.manager.log")) for s in SCENARIOS}

    def page(self):
        return self.logs["page"]

    def step(self, name):
        return index_of(self.page(), lambda line: line.get("step") == name)

    def test_every_run_closes_with_exit_code_0_and_no_unexpected_call(self):
        for scenario in SCENARIOS:
            with self.subTest(scenario):
                self.assertEqual(self.runs[scenario]["exitCode"], 0)
                lines = self.logs[scenario]
                self.assertEqual(lines[-1], {"step": "end"}, "the stand-in saw the process end")
                self.assertEqual([l for l in lines if l.get("call") in ("unexpected", "QueryInterface")], [])

    def test_set_up_comes_before_navigating_to_the_providers_root(self):
        lines = self.page()
        environment = calls(lines, "CreateCoreWebView2EnvironmentWithOptions")
        self.assertEqual(len(environment), 1)
        self.assertIsNone(environment[0]["browserFolder"])
        self.assertTrue(environment[0]["userDataFolder"].endswith("\\AppData\\Local\\VANTO\\Plug Dock\\WebView2"),
                        environment[0]["userDataFolder"])
        self.assertEqual(calls(lines, "CreateCoreWebView2Controller"), [{"call": "CreateCoreWebView2Controller",
                                                                        "parentIsWindow": True}])

        self.assertEqual(calls(lines, "AddWebResourceRequestedFilter"),
                         [{"call": "AddWebResourceRequestedFilter", "uri": "https://juce.backend/*", "context": 0}])
        script = calls(lines, "AddScriptToExecuteOnDocumentCreated")
        self.assertEqual(len(script), 1)
        self.assertTrue(script[0]["script"].startswith("window.__JUCE__ = {"), script[0]["script"][:80])
        self.assertIn("window.chrome.webview.postMessage(message);", script[0]["script"])
        self.assertIn('"getPluginVersion"', script[0]["script"])
        self.assertIn('"windows"', script[0]["script"])

        navigate = index_of(lines, lambda line: line.get("call") == "Navigate")
        self.assertEqual(calls(lines, "Navigate"), [{"call": "Navigate", "uri": ROOT}])
        for before in (lambda l: l.get("call") == "AddWebResourceRequestedFilter",
                       lambda l: l.get("call") == "add_WebResourceRequested",
                       lambda l: l.get("call") == "add_WebMessageReceived",
                       lambda l: l.get("event") == "AddScriptToExecuteOnDocumentCreatedCompleted"):
            self.assertLess(index_of(lines, before), navigate)
        self.assertEqual(calls(lines, "put_Bounds")[-1]["bounds"], [0, 0, 560, 640], "the view fills the content area")
        self.assertNotIn("WebView2:", self.manager_logs["page"], "nothing failed")

    def test_resource_requests_are_answered_with_the_providers_bytes_type_and_status(self):
        answers = {line["uri"]: line for line in self.page() if line.get("event") == "WebResourceRequested"}
        expected = {
            ROOT: (200, "OK", "Content-Type: text/html", os.path.join(PAGE_DIR, "index.html")),
            ROOT + "no-such-file.js": (404, "Not Found", "", None),
            ROOT + "vanto-logo.svg?v=123": (200, "OK", "Content-Type: image/svg+xml",
                                            os.path.join(RESOURCES_DIR, "vanto-logo.svg")),
        }
        self.assertEqual(sorted(answers), sorted(expected))
        for uri, (status, reason, headers, source) in expected.items():
            with self.subTest(uri):
                answer = answers[uri]
                self.assertEqual((answer["status"], answer["reason"], answer["headers"]), (status, reason, headers))
                if source is None:
                    self.assertIsNone(answer["body"])
                    continue
                with open(os.path.join(OUT, f"page.log.{answer['body']}.body"), "rb") as served, open(source, "rb") as f:
                    self.assertEqual(served.read(), f.read())
                self.assertEqual(answer["streamRemaining"], 0, "the body's copy is freed once the runtime has read it")

    def test_native_calls_are_answered_through_execute_script_and_only_for_the_programs_page(self):
        answers = [completion_payload(line["script"]) for line in calls(self.page(), "ExecuteScript")]
        self.assertEqual(answers, [{"promiseId": 1, "result": "1.0.0"},
                                   {"promiseId": 3, "result": {"uiScale": 1.0, "contrast": "high", "theme": "white"}}],
                         "the call from https://elsewhere.example/ (promise 2) is never answered")
        foreign = index_of(self.page(), lambda l: l.get("source") == "https://elsewhere.example/")
        answered = index_of(self.page(), lambda l: l.get("call") == "ExecuteScript", foreign)
        self.assertEqual(self.page()[answered - 1].get("source"), "https://juce.backend/index.html")

    def test_minimise_and_restore_reach_is_visible(self):
        lines = self.page()
        minimise, restore, move = self.step("minimise"), self.step("restore"), self.step("move")
        self.assertIn({"call": "put_IsVisible", "visible": False}, lines[minimise:restore])
        self.assertNotIn({"call": "put_IsVisible", "visible": True}, lines[minimise:restore])
        self.assertIn({"call": "put_IsVisible", "visible": True}, lines[restore:move])
        self.assertEqual(calls(lines[:minimise], "put_IsVisible")[-1]["visible"], True)

    def test_moving_the_window_notifies_webview2(self):
        lines = self.page()
        self.assertEqual(calls(lines[:self.step("move")], "NotifyParentWindowPositionChanged"), [])
        self.assertEqual(len(calls(lines[self.step("move"):self.step("done")], "NotifyParentWindowPositionChanged")), 1)

    def test_teardown_removes_both_handlers_then_closes_the_controller(self):
        lines = self.page()
        after = lines[self.step("done"):]
        teardown = [line["call"] for line in after if line.get("call")]
        self.assertEqual(teardown, ["remove_WebMessageReceived", "remove_WebResourceRequested", "Close"])
        for name in ("WebMessageReceived", "WebResourceRequested"):
            self.assertEqual(calls(lines, "add_" + name)[0]["token"], calls(lines, "remove_" + name)[0]["token"])
        for scenario in SCENARIOS:
            self.assertEqual([l for l in self.logs[scenario] if l.get("afterClose")], [], scenario)

    def test_every_object_and_handler_is_released_to_its_last_reference(self):
        for scenario in SCENARIOS:
            with self.subTest(scenario):
                lines = self.logs[scenario]
                objects = [line for line in lines if "object" in line and "references" in line]
                self.assertTrue(objects)
                self.assertEqual([o for o in objects if o["references"] != 1], [],
                                 "each object the stand-in handed out is held only by the stand-in at the end")
                released = [line for line in lines if "released" in line]
                self.assertTrue(released)
                self.assertEqual([r for r in released if r["remaining"] != 0], [],
                                 "each handler is gone once the runtime releases it")
                self.assertEqual([l for l in lines if "overReleased" in l or "never removed" in l.get("call", "")], [])

    def test_failed_set_up_is_logged_and_the_page_not_loaded(self):
        lines = self.logs["setup-fails"]
        self.assertEqual(calls(lines, "Navigate"), [], "no page without its files, messages and window.__JUCE__")
        log = self.manager_logs["setup-fails"]
        for call in ("AddWebResourceRequestedFilter", "add_WebResourceRequested", "add_WebMessageReceived",
                     "AddScriptToExecuteOnDocumentCreated"):
            self.assertIn(f"WebView2: {call} {FAILED_CALL}\r\n", log)
        teardown = [line["call"] for line in lines[index_of(lines, MARKS["setup-fails"]):] if line.get("call")]
        self.assertEqual(teardown, ["Close"], "nothing was registered, so nothing is removed")

    def test_failed_navigation_is_logged(self):
        self.assertIn(f"WebView2: Navigate {FAILED_CALL}\r\n", self.manager_logs["navigate-fails"])
        self.assertEqual(len(calls(self.logs["navigate-fails"], "Navigate")), 1)

    def test_a_controller_that_comes_after_the_window_closed_is_closed(self):
        lines = self.logs["late-controller"]
        destroyed = index_of(lines, lambda l: l.get("step") == "window destroyed")
        arrived = index_of(lines, lambda l: l.get("event") == "ControllerCompleted", destroyed)
        closed = index_of(lines, lambda l: l.get("call") == "Close", arrived)
        self.assertEqual(lines[closed]["controller"], lines[arrived]["controller"])
        self.assertEqual([l for l in lines if l.get("call") in ("put_Bounds", "Navigate", "add_WebMessageReceived")], [])


def check(out, page_dir, resources_dir, *names):
    global OUT, PAGE_DIR, RESOURCES_DIR
    OUT, PAGE_DIR, RESOURCES_DIR = out, page_dir, resources_dir
    program = unittest.main(module=__name__, argv=[sys.argv[0], *names], verbosity=2, exit=False)
    return 0 if program.result.wasSuccessful() else 1


if __name__ == "__main__":
    command, arguments = sys.argv[1], sys.argv[2:]
    if command == "record":
        sys.exit(record(*arguments))
    sys.exit(check(arguments[0], arguments[1], arguments[2], *arguments[3:]))
