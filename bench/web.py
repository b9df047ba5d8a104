#!/usr/bin/python3
"""The page's figures: module sizes, page load, first frame, waiting.

    bench/web.py [NATIVE_BUILD] [PAGE_FOLDER] [RUNS] [IDLE_S]
        defaults: build, build-web/web, 11, 20

In one run, in headless Chromium (as the browser tests start it) with the
page served by python3 -m http.server on 127.0.0.1:
  - size: each program's module (NAME.wasm + NAME.js + NAME.worker.js), each
    file gzip -9, summed; the target is under 150 KB (150 000 bytes);
  - page load: from the navigation's start (performance.timeOrigin) until
    the module's run-time is up and its calls can be made (`run.ready`, the
    module's onRuntimeInitialized), with the page starting the program as
    soon as it has loaded; beside bench/ref/hello_web.c, built here with
    emcc and the programs' own link flags (read from the page build's link
    line of hueview), loaded by a page of its own that includes the same
    isolation script and starts it at its load.  RUNS rounds, every target
    once a round (interleaved); medians;
  - first frame: from celkit.start() until the canvas was last drawn before
    the program first waits for a key (its first complete screen), beside
    the same program under celkit-run: the whole of `celkit-run --dump d.bin
    PROGRAM ARGS`, which takes the dump at the program's first wait and ends
    it there with Esc (so its first frame and its end).  RUNS rounds,
    interleaved; medians;
  - waiting: the CPU time (user + system, /proc/PID/stat) of Chromium's
    renderer process, and of all its processes, while hueview waits for a
    key, over IDLE_S seconds.
Needs emcc (scripts/web.sh builds the page), Chromium and chromedriver, and a
native build (its celkit-run, converters and art/).
"""

import gzip
import os
import pathlib
import shlex
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

root = pathlib.Path(__file__).resolve().parents[1]
sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, str(root / "tests" / "web"))

from browser import Browser, Page, StaticServer  # noqa: E402
from run_browser_tests import Native, make_fixtures  # noqa: E402

PROGRAMS = ["cutcel", "cutreel", "celreel", "huegrab", "celpng", "pngcel", "grabcel", "hueview", "celview", "reelrun"]
GRAPHICAL = {
    "hueview": ["game.pal"],
    "grabcel": ["title.pcx"],
    "celview": ["walk0.spr", "game.pal"],
    "reelrun": ["walk.ani", "game.pal"],
}
LIMIT_BYTES = 150_000

HELLO_PAGE = """<!DOCTYPE html>
<html lang="en"><head><meta charset="utf-8"><title>hello</title>
<script src="isolate.js"></script>
</head><body>
<script>
// As celkit's page does: the module's script loaded once the page has.
window.addEventListener("load", () => {
  const script = document.createElement("script");
  script.src = "hello_web.js";
  script.onload = () => celkit_hello_web({
    print: () => {},
    onRuntimeInitialized: () => { window.benchReady = performance.now(); },
  });
  document.head.appendChild(script);
});
</script>
</body></html>
"""

# Added to celkit's page (before its own scripts): starts the program named
# by ?bench=NAME once the page has loaded and notes when it is ready.
CELKIT_START = """
window.addEventListener("load", () => {
  const name = new URLSearchParams(location.search).get("bench");
  if (!name || typeof celkit !== "object") return;
  celkit.listen((what) => { if (what === "start") window.benchReady = performance.now(); });
  celkit.start(name, []);
});
"""


def gzipped(path):
    return len(gzip.compress(path.read_bytes(), compresslevel=9))


def sizes(page):
    print("## Module sizes (gzip -9, bytes)\n")
    print("| program | .wasm | .js | .worker.js | total | under 150 KB |")
    print("|---|---|---|---|---|---|")
    for name in PROGRAMS:
        parts = [gzipped(page / (name + suffix)) for suffix in (".wasm", ".js", ".worker.js")]
        total = sum(parts)
        print(
            "| `%s` | %s | %s | %s | %s (%.1f KB) | %s |"
            % (name, *("{:,}".format(p) for p in parts), "{:,}".format(total), total / 1000,
               "yes" if total < LIMIT_BYTES else "**no**")
        )
    print()


def build_hello(page, work):
    """hello_web.js/.wasm/.worker.js in `work`, linked with hueview's flags."""
    link = page.parent / "tools" / "entry" / "CMakeFiles" / "hueview.dir" / "link.txt"
    flags = []
    for word in shlex.split(link.read_text()):
        if word.startswith("-sEXPORTED_FUNCTIONS="):
            flags.append("-sEXPORTED_FUNCTIONS=_main")
        elif word.startswith("-sEXPORT_NAME="):
            flags.append("-sEXPORT_NAME=celkit_hello_web")
        elif word.startswith(("-O", "-s", "-D")) or word == "-pthread":
            flags.append(word)
    command = ["emcc", *flags, str(root / "bench" / "ref" / "hello_web.c"), "-o", str(work / "hello_web.js")]
    env = dict(os.environ, NODE_PATH="/usr/share/nodejs")
    subprocess.run(command, check=True, env=env)
    (work / "hello.html").write_text(HELLO_PAGE)
    print("hello_web built with: " + " ".join(command[:-3]) + " hello_web.c\n")
    gz = sum(gzipped(work / ("hello_web" + s)) for s in (".wasm", ".js", ".worker.js"))
    print("hello_web's module: %s bytes gzipped\n" % "{:,}".format(gz))


def median_line(values):
    return "%.1f ms (%.1f–%.1f)" % (statistics.median(values), min(values), max(values))


def wait_for(driver, expression, timeout_s=20):
    deadline = time.monotonic() + timeout_s
    while time.monotonic() < deadline:
        value = driver.execute_script("return " + expression)
        if value is not None:
            return value
        time.sleep(0.005)
    raise RuntimeError("timed out waiting for " + expression)


def page_load(browser, server, runs):
    driver = browser.driver
    driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {"source": CELKIT_START})
    # The first visits install the service worker (and reload once).
    Page(browser, server.url("hello.html"), script="celkit_hello_web")
    Page(browser, server.url("index.html"))
    targets = ["hello_web"] + PROGRAMS
    times = {t: [] for t in targets}
    for _ in range(runs):
        for target in targets:
            url = server.url("hello.html" if target == "hello_web" else "index.html?bench=" + target)
            driver.get(url)
            times[target].append(wait_for(driver, "window.benchReady"))
    hello = statistics.median(times["hello_web"])
    print("## Page load to the program ready (%d rounds, interleaved)\n" % runs)
    print("| page | load to ready, median (fastest–slowest) | × hello_web |")
    print("|---|---|---|")
    for target in targets:
        label = "hello_web (bench/ref/hello_web.c)" if target == "hello_web" else "`%s`" % target
        print("| %s | %s | %.2f × |" % (label, median_line(times[target]), statistics.median(times[target]) / hello))
    print()


def native_first_frame(native, program, args, files):
    """ms of a whole `celkit-run --dump d.bin PROGRAM ARGS`: it ends at the
    program's first wait (the dump taken there, then Esc), so this is the
    first frame and the end together."""
    with tempfile.TemporaryDirectory(prefix="celkit-bench-", dir="/dev/shm") as folder:
        for name, data in files.items():
            pathlib.Path(folder, name).write_bytes(data)
        started = time.perf_counter()
        subprocess.run([str(native.build / "celkit-run"), "--dump", "d.bin", program] + args, cwd=folder,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
        return (time.perf_counter() - started) * 1e3


BROWSER_FIRST_FRAME = """
const [program, programArgs, prepared] = args;
if (prepared) await celkit.prepare(program);
if (!window.benchDraws) {
  window.benchDraws = [];
  const put = CanvasRenderingContext2D.prototype.putImageData;
  CanvasRenderingContext2D.prototype.putImageData = function (...a) {
    benchDraws.push(performance.now());
    return put.apply(this, a);
  };
}
benchDraws.length = 0;
const started = performance.now();
const run = celkit.start(program, programArgs);
let ready = null;
celkit.listen((what, r) => { if (what === "start" && r === run) ready = performance.now(); });
await celkit.settled();
const settled = performance.now();
const frame = benchDraws.filter((t) => t <= settled).pop();
celkit.close();
await run.done;
return [frame - started, ready - started];
"""


def first_frame(browser, server, native, files, runs):
    page = Page(browser, server.url("index.html"))
    page.put_files(files)
    times = {p: ([], [], [], []) for p in GRAPHICAL}
    for program, args in GRAPHICAL.items():  # a first run of each loads its script
        page.js(BROWSER_FIRST_FRAME, program, args, False)
    for _ in range(runs):
        for program, args in GRAPHICAL.items():
            frame, ready = page.js(BROWSER_FIRST_FRAME, program, args, False)
            times[program][0].append(frame)
            times[program][1].append(ready)
            # As the page's Run button finds it: the module made ready when
            # the program was chosen.
            frame, _ = page.js(BROWSER_FIRST_FRAME, program, args, True)
            times[program][2].append(frame)
            times[program][3].append(native_first_frame(native, program, args, files))
    print("## Start to first frame (%d rounds, interleaved)\n" % runs)
    print("| program | a module made at the start | of which to the module ready "
          "| the module made ready before | under celkit-run | × celkit-run (made before) |")
    print("|---|---|---|---|---|---|")
    for program, (cold, ready, warm, run) in times.items():
        print("| `%s` | %s | %s | %s | %s | %.2f × |" % (
            program, median_line(cold), median_line(ready), median_line(warm), median_line(run),
            statistics.median(warm) / statistics.median(run)))
    print()


def ticks(pids):
    total = 0
    for pid in pids:
        try:
            with open("/proc/%d/stat" % pid) as f:
                fields = f.read().rsplit(")", 1)[1].split()
            total += int(fields[11]) + int(fields[12])  # utime, stime
        except OSError:
            pass
    return total


def describe(pid):
    """A Chromium process by its --type (the browser's has none), and for a
    renderer how many web workers it runs (the program's threads)."""
    try:
        with open("/proc/%d/cmdline" % pid, "rb") as f:
            words = f.read().replace(b"\0", b" ").split()
    except OSError:
        return "process %d (gone)" % pid
    kind = next((w[7:].decode() for w in words if w.startswith(b"--type=")), "browser")
    if kind != "renderer":
        return kind
    workers = 0
    for task in os.listdir("/proc/%d/task" % pid):
        try:
            with open("/proc/%d/task/%s/comm" % (pid, task)) as f:
                workers += f.read().startswith("DedicatedWorker")
        except OSError:
            pass
    return "renderer (%d web workers)" % workers


def cpu_over(browser, idle_s):
    """Each Chromium process's CPU ticks over `idle_s` seconds, and their sum."""
    every = browser.pids()
    groups = [(pid, [pid]) for pid in every] + [("all", every)]
    labels = {pid: describe(pid) for pid in every}
    before = [ticks(pids) for _, pids in groups]
    time.sleep(idle_s)
    return [(key, labels.get(key), ticks(pids) - b) for (key, pids), b in zip(groups, before)]


def waiting(browser, server, files, idle_s):
    """The page with no program, then with hueview waiting for a key."""
    page = Page(browser, server.url("index.html"))
    page.put_files(files)
    time.sleep(1)
    without = {key: used for key, _, used in cpu_over(browser, idle_s)}
    page.js("window.benchRun = celkit.start('hueview', ['game.pal']); await celkit.settled();")
    time.sleep(1)
    waits = cpu_over(browser, idle_s)
    page.js("celkit.close(); await benchRun.done;")
    hz = os.sysconf("SC_CLK_TCK")
    share = lambda t: "%d ticks, %.2f %%" % (t, 100.0 * t / hz / idle_s)  # noqa: E731
    print("## Waiting for a key (hueview, %g s; then the same page with no program)\n" % idle_s)
    print("| process | hueview waiting: CPU, share of a core | no program |")
    print("|---|---|---|")
    for key, kind, used in waits:
        label = "all of Chromium's %d processes" % (len(waits) - 1) if key == "all" else "%d, %s" % (key, kind)
        before = without.get(key)
        print("| %s | %s | %s |" % (label, share(used), "(not running)" if before is None else share(before)))
    print()


def main():
    native = Native(sys.argv[1] if len(sys.argv) > 1 else root / "build")
    page = pathlib.Path(sys.argv[2] if len(sys.argv) > 2 else root / "build-web" / "web").resolve()
    runs = int(sys.argv[3]) if len(sys.argv) > 3 else 11
    idle_s = float(sys.argv[4]) if len(sys.argv) > 4 else 20
    sizes(page)
    work = pathlib.Path(tempfile.mkdtemp(prefix="celkit-bench-web-", dir="/dev/shm"))
    server = browser = None
    try:
        build_files = shutil.ignore_patterns("CMakeFiles", "*.cmake", "Makefile")
        shutil.copytree(page, work, dirs_exist_ok=True, ignore=build_files)
        build_hello(page, work)
        art, made = make_fixtures(native)
        files = {n: d for n, d in {**art, **made}.items() if n in ("title.pcx", "game.pal", "walk0.spr", "walk.ani")}
        server = StaticServer(str(work))
        browser = Browser()
        page_load(browser, server, runs)
        first_frame(browser, server, native, files, runs)
        waiting(browser, server, files, idle_s)
    finally:
        if browser:
            browser.close()
        if server:
            server.close()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
