"""The local HTTPS download host for end-to-end tests of the real program: the demo site
(tests/support/make-demo-site.py) served by tests/host/download_host.py on the port that test
builds compile in (PLUGDOCK_LOCAL_PORT), with the run's CA (PLUGDOCK_TEST_TLS_DIR). Each test runs
in a private network (with-private-locks.sh), so the fixed port is its own."""
import json
import os
import subprocess
import sys
import time

E2E = os.path.dirname(os.path.abspath(__file__))
TESTS = os.path.dirname(E2E)


class LocalHost:
    def __init__(self, folder):
        self.folder = folder
        self.port = int(os.environ["PLUGDOCK_LOCAL_PORT"])
        self.tls = os.environ["PLUGDOCK_TEST_TLS_DIR"]
        self.base = f"https://localhost:{self.port}"
        self.process = None
        os.makedirs(folder, exist_ok=True)
        subprocess.run([sys.executable, os.path.join(TESTS, "support", "make-demo-site.py"),
                        folder, self.base, self.tls], check=True)
        with open(os.path.join(folder, "site.json"), encoding="utf-8") as f:
            self.site = json.load(f)

    def start(self):
        port_file = os.path.join(self.folder, "port")
        if os.path.exists(port_file):
            os.remove(port_file)
        self.process = subprocess.Popen(
            [sys.executable, os.path.join(TESTS, "host", "download_host.py"), "--tls-dir", self.tls,
             "--state-dir", self.folder, "--port", str(self.port), "--log", os.path.join(self.folder, "host.log")])
        end = time.monotonic() + 30
        while not os.path.exists(port_file):
            if self.process.poll() is not None or time.monotonic() > end:
                raise RuntimeError(f"the local host did not start on port {self.port}")
            time.sleep(0.05)
        return self

    def stop(self):
        if self.process and self.process.poll() is None:
            self.process.terminate()
            self.process.wait(timeout=10)
        self.process = None

    def routes(self):
        with open(os.path.join(self.folder, "routes.json"), encoding="utf-8") as f:
            return json.load(f)["routes"]

    def set_routes(self, routes):
        path = os.path.join(self.folder, "routes.json")
        with open(path + ".tmp", "w", encoding="utf-8") as f:
            json.dump({"routes": routes}, f)
        os.replace(path + ".tmp", path)

    def change_route(self, path, **members):
        """Changes what one path answers (members of a route, see download_host.py)."""
        routes = self.routes()
        routes[path] = dict(routes.get(path, {}), **members)
        self.set_routes(routes)

    def requests(self):
        try:
            with open(os.path.join(self.folder, "requests.log"), encoding="utf-8") as f:
                return f.read().split()
        except OSError:
            return []

    def installer(self, product, channel="stable"):
        """(file name, path on the host, path of the served file) of a product's installer."""
        release = next(r for r in self.site["products"][product] if r["channel"] == channel)
        return release["filename"], "/files/" + release["filename"], release["path"]
