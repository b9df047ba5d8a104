"""The page in a real browser, for the browser tests and the benchmark.

Serves a built page folder (build-web/web/) on 127.0.0.1 with Python's own
static server (no special headers: the page isolates itself through its
service worker), starts headless Chromium through chromedriver, and runs
JavaScript in the page.
"""

import base64
import json
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import time

from selenium import webdriver
from selenium.common.exceptions import WebDriverException
from selenium.webdriver.chrome.options import Options
from selenium.webdriver.chrome.service import Service

CHROMIUM = "/usr/bin/chromium"
CHROMEDRIVER = "/usr/bin/chromedriver"


def free_port():
    """A TCP port of 127.0.0.1 that nothing listens on just now."""
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class StaticServer:
    """python3 -m http.server on 127.0.0.1 for `folder`, on a free port."""

    def __init__(self, folder):
        self.port = free_port()
        self.process = subprocess.Popen(
            [sys.executable, "-m", "http.server", "--bind", "127.0.0.1", str(self.port), "--directory", folder],
            stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL,
        )
        deadline = time.monotonic() + 10
        while time.monotonic() < deadline:
            try:
                socket.create_connection(("127.0.0.1", self.port), timeout=0.2).close()
                return
            except OSError:
                time.sleep(0.05)
        self.close()
        raise RuntimeError("the static server did not start on 127.0.0.1:%d" % self.port)

    def url(self, path=""):
        return "http://127.0.0.1:%d/%s" % (self.port, path)

    def close(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(timeout=5)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()


class Browser:
    """Headless Chromium with a fresh profile, driven by Selenium."""

    def __init__(self):
        self.profile = tempfile.mkdtemp(prefix="celkit-chromium-")
        options = Options()
        options.binary_location = CHROMIUM
        for flag in [
            "--headless=new",
            "--disable-gpu",
            "--no-first-run",
            "--disable-background-networking",
            "--disable-component-update",
            "--disable-sync",
            "--window-size=1024,768",
            "--user-data-dir=" + self.profile,
        ]:
            options.add_argument(flag)
        # Chromium's sandbox refuses to start as root.
        if os.geteuid() == 0:
            options.add_argument("--no-sandbox")
        self.service = Service(CHROMEDRIVER)
        self.driver = webdriver.Chrome(service=self.service, options=options)

    def pids(self):
        """The process ids of Chromium's processes (the driver's children)."""
        found = []
        try:
            top = self.service.process.pid
        except AttributeError:
            return found
        pending = [top]
        while pending:
            pid = pending.pop()
            children = []
            # Each thread's own children: Chromium starts its processes
            # from a thread other than the main one.
            try:
                tasks = os.listdir("/proc/%d/task" % pid)
            except OSError:
                tasks = []
            for task in tasks:
                try:
                    with open("/proc/%d/task/%s/children" % (pid, task)) as f:
                        children += [int(c) for c in f.read().split()]
                except OSError:
                    pass
            found.extend(children)
            pending.extend(children)
        return found

    def close(self):
        try:
            self.driver.quit()
        except WebDriverException:
            pass
        shutil.rmtree(self.profile, ignore_errors=True)


class Page:
    """celkit's page, loaded and cross-origin isolated, in `browser`."""

    def __init__(self, browser, url, script="celkit"):
        self.driver = browser.driver
        self.url = url
        self.script = script  # the global the page's scripts define
        self.load()

    def load(self):
        """(Re)loads the page and waits until it is isolated and its script there."""
        self.driver.get(self.url)
        deadline = time.monotonic() + 15
        while time.monotonic() < deadline:
            state = self.driver.execute_script(
                "return [window.crossOriginIsolated === true, typeof %s !== 'undefined', document.readyState]"
                % self.script
            )
            if state[0] and state[1] and state[2] == "complete":
                return
            time.sleep(0.05)
        raise RuntimeError("the page did not become cross-origin isolated: %s" % self.driver.current_url)

    def js(self, body, *args, timeout_s=30):
        """Runs `body` (the text of an async function of `args`) in the page
        and returns what it resolves with (through JSON); raises with the
        page's error when it throws."""
        self.driver.set_script_timeout(timeout_s)
        script = (
            "const done = arguments[arguments.length - 1];"
            "(async (args) => {" + body + "})(JSON.parse(arguments[0])).then("
            "  (value) => done(JSON.stringify({ value: value === undefined ? null : value })),"
            "  (error) => done(JSON.stringify({ error: String(error) + '\\n' + (error && error.stack) })));"
        )
        answer = json.loads(self.driver.execute_async_script(script, json.dumps(args)))
        if "error" in answer:
            raise RuntimeError("in the page: " + answer["error"])
        return answer["value"]

    def put_files(self, files):
        """Makes the program folder hold exactly `files` (name -> bytes)."""
        encoded = {name: base64.b64encode(data).decode() for name, data in files.items()}
        self.js(
            """
            const [files] = args;
            for (const name of celkit.files()) celkit.removeFile(name);
            for (const [name, text] of Object.entries(files)) {
              celkit.putFile(name, Uint8Array.from(atob(text), (c) => c.charCodeAt(0)));
            }
            """,
            encoded,
        )

    def get_file(self, name):
        """The bytes of `name` in the program folder, or None."""
        text = self.js(RESULT_JS + "const bytes = celkit.getFile(args[0]); return bytes ? encode(bytes) : null;", name)
        return None if text is None else base64.b64decode(text)


# JavaScript helpers the tests share: the result of a run with its written
# files as base64, and the screen as one dump (indices then colours).
RESULT_JS = """
const encode = (bytes) => {
  let s = '';
  for (let i = 0; i < bytes.length; i += 8192) s += String.fromCharCode.apply(null, bytes.subarray(i, i + 8192));
  return btoa(s);
};
const resultOf = (r) => ({
  status: r.status, stdout: r.stdout, stderr: r.stderr, console: r.console,
  written: Object.fromEntries(Object.entries(r.written).map(([n, b]) => [n, encode(b)])),
});
const dumpOf = () => {
  const s = celkit.screen();
  if (!s) return null;
  const all = new Uint8Array(s.indices.length + s.colours.length);
  all.set(s.indices);
  all.set(s.colours, s.indices.length);
  return all;
};
const digest = async (bytes) =>
  Array.from(new Uint8Array(await crypto.subtle.digest('SHA-256', bytes)))
    .map((b) => b.toString(16).padStart(2, '0')).join('');
"""


def decode_result(result):
    """A run's result from the page with its written files as bytes."""
    result["written"] = {n: base64.b64decode(t) for n, t in result["written"].items()}
    return result
