#!/usr/bin/python3
"""celkit's page in headless Chromium, against the native programs.

    run_browser_tests.py NATIVE_BUILD [PAGE_FOLDER] [--timeout S] [-k WORD]

NATIVE_BUILD is a Linux build (celkit-run, the converters and art/ in it);
PAGE_FOLDER the built page (default: build-web/web of the source tree).
Every test runs a program in the page and the same job natively: the
graphical programs' screens are taken at the same points of the same key
script (the keys typed as real key events into the page's canvas), the
converters' files, statuses and texts compared byte for byte.  Each test has
its own time limit and the whole run one; the last line is
"N passed, N failed", the status 1 when any failed.
"""

import argparse
import base64
import hashlib
import io
import os
import pathlib
import signal
import subprocess
import sys
import tempfile
import threading
import time
import traceback
import zipfile

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from selenium.webdriver.common.action_chains import ActionChains  # noqa: E402
from selenium.webdriver.common.by import By  # noqa: E402
from selenium.webdriver.common.keys import Keys  # noqa: E402

from browser import RESULT_JS, Browser, Page, StaticServer, decode_result  # noqa: E402

PAGE_BYTES = 640 * 480

# The key scripts' names of the keys the tests type, as WebDriver's keys
# (each becomes a KeyboardEvent with the physical key's code).
WEB_KEYS = {
    "esc": Keys.ESCAPE,
    "enter": Keys.ENTER,
    "space": Keys.SPACE,
    "tab": Keys.TAB,
    "backspace": Keys.BACKSPACE,
    "f1": Keys.F1,
    "ctrl": Keys.CONTROL,
    "l_shift": Keys.SHIFT,
    "r_shift": "\ue050",  # WebDriver's right Shift
    "grey_up": Keys.ARROW_UP,
    "grey_down": Keys.ARROW_DOWN,
    "grey_left": Keys.ARROW_LEFT,
    "grey_right": Keys.ARROW_RIGHT,
}


class Failure(Exception):
    pass


class TestTimeout(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


def check_equal(found, wanted, what):
    if found != wanted:
        raise Failure("%s: found %r, wanted %r" % (what, shorten(found), shorten(wanted)))


def shorten(value):
    if isinstance(value, (bytes, str)) and len(value) > 200:
        return value[:200] + (b"..." if isinstance(value, bytes) else "...")
    return value


# --- the native side -------------------------------------------------------


class Native:
    """The programs of a Linux build, run in a folder of their own."""

    def __init__(self, build):
        self.build = pathlib.Path(build).resolve()
        for needed in ["celkit-run", "cutcel", "art/title.pcx"]:
            if not (self.build / needed).exists():
                raise SystemExit("%s: no %s (give a native build folder)" % (self.build, needed))

    def art(self, name):
        return (self.build / "art" / name).read_bytes()

    def run(self, command, files, timeout_s=30):
        """Runs `command` (a program of the build and its arguments) in a
        fresh folder holding `files`; returns its status, texts, and every
        file it wrote or changed."""
        with tempfile.TemporaryDirectory(prefix="celkit-native-") as folder:
            where = pathlib.Path(folder)
            for name, data in files.items():
                (where / name).write_bytes(data)
            done = subprocess.run(
                [str(self.build / command[0])] + command[1:],
                cwd=folder,
                capture_output=True,
                timeout=timeout_s,
            )
            written = {}
            for path in where.iterdir():
                data = path.read_bytes()
                if files.get(path.name) != data:
                    written[path.name] = data
            return {
                "status": done.returncode,
                "stdout": done.stdout.decode("latin-1"),
                "stderr": done.stderr.decode("latin-1"),
                "written": written,
            }


def solid_frames(count, w, h):
    """An animation file of `count` frames of w x h, frame f a solid f + 1."""
    out = bytearray(count.to_bytes(2, "little"))
    for f in range(count):
        out += w.to_bytes(2, "little") + h.to_bytes(2, "little") + bytes([(f + 1) & 0xFF]) * (w * h)
    return bytes(out)


def make_fixtures(native):
    """The sample files the viewers' tests use, made by the native converters."""
    art = {"walk_%d.pcc" % i: native.art("walk_%d.pcc" % i) for i in range(24)}
    art["title.pcx"] = native.art("title.pcx")
    art["odd_33x20.pcc"] = native.art("odd_33x20.pcc")
    made = {}
    made.update(native.run(["cutreel", "walk_", "walk.ani", "24"], art)["written"])
    made.update(native.run(["cutcel", "walk_0.pcc", "walk0.spr"], art)["written"])
    made.update(native.run(["huegrab", "title.pcx", "game.pal"], art)["written"])
    for name in ["walk.ani", "walk0.spr", "game.pal"]:
        check(name in made, "the native converters did not make " + name)
    made["79.ani"] = solid_frames(79, 64, 64)
    made["80.ani"] = solid_frames(80, 64, 64)
    return art, made


# --- key scripts, both ways ------------------------------------------------
#
# A script is a list of steps:
#   ("tap", KEY)      the key down and up back to back (a quick tap)
#   ("press", KEY)    the key down (again: a repeat of a held key)
#   ("release", KEY)  the key up
#   ("type", TEXT)    the text's keys, one after the other
#   ("taps", KEY, N)  N quick taps sent together, as fast as a key can go
#   ("burst", CODE, N) (page) N taps of the key with KeyboardEvent.code CODE
#                     dispatched to the canvas in one task, faster than any
#                     program's turn; natively N taps of KEY (step[3])
#   ("dump", NAME)    the screen at this point
#   ("blur",)         (page only) the canvas loses the focus, and gets it back
#                     after the next step
# Natively each becomes the same line of a celkit-run key script.


def native_script(steps):
    lines = []
    for step in steps:
        if step[0] == "dump":
            lines.append("dump %s.bin" % step[1])
        elif step[0] == "taps":
            lines += ["tap " + step[1]] * step[2]
        elif step[0] == "burst":
            lines += ["tap " + step[3]] * step[2]
        elif step[0] != "blur":
            lines.append("%s %s" % step)
    return "".join(line + "\n" for line in lines)


def native_screens(native, program, args, steps, files):
    """Runs the script natively: its result and its dumps by name (plus
    "end", the screen at the end)."""
    files = dict(files)
    files["keys.txt"] = native_script(steps).encode()
    result = native.run(["celkit-run", "--keys", "keys.txt", "--dump", "end.bin", program] + args, files)
    # The runner's own note of a dump it could not take is no program's text.
    result["stderr"] = "".join(
        line for line in result["stderr"].splitlines(True) if not line.startswith("celkit-run: --dump: ")
    )
    dumps = {}
    for name in [s[1] for s in steps if s[0] == "dump"] + ["end"]:
        dumps[name] = result["written"].pop(name + ".bin", None)
    return result, dumps


class Screens:
    """A graphical program in the page, driven by real key events."""

    def __init__(self, page):
        self.page = page
        self.driver = page.driver

    def start(self, program, args, files):
        self.page.put_files(files)
        self.page.js(
            """
            window.celkitRun = celkit.start(args[0], args[1]);
            await celkit.settled();
            """,
            program,
            args,
        )
        self.focus_canvas()

    def canvas(self):
        return self.driver.find_element(By.ID, "screen")

    def focus_canvas(self):
        ActionChains(self.driver).click(self.canvas()).perform()

    def settle(self):
        check(self.page.js("return await celkit.settled(10000)"), "the program did not settle within 10 s")

    def dump(self):
        """The SHA-256 of the screen (indices then colours), at rest."""
        return self.page.js(RESULT_JS + "await celkit.settled(); const d = dumpOf(); return d && (await digest(d));")

    def dump_bytes(self):
        text = self.page.js(RESULT_JS + "const d = dumpOf(); return d && encode(d);")
        return None if text is None else base64.b64decode(text)

    def play(self, steps, on_dump):
        blurred = False
        for step in steps:
            op = step[0]
            actions = ActionChains(self.driver)
            if op == "dump":
                on_dump(step[1], self.dump())
                continue
            if op == "burst":
                self.page.js(
                    """
                    const canvas = document.getElementById('screen');
                    for (let i = 0; i < args[1]; ++i) {
                      for (const type of ['keydown', 'keyup']) {
                        const event = { code: args[0], bubbles: true, cancelable: true };
                        canvas.dispatchEvent(new KeyboardEvent(type, event));
                      }
                    }
                    """,
                    step[1],
                    step[2],
                )
                self.settle()
                continue
            if op == "blur":
                self.driver.find_element(By.ID, "args").click()
                blurred = True
                continue
            if op == "tap":
                key = web_key(step[1])
                actions.key_down(key).key_up(key)
            elif op == "press":
                actions.key_down(web_key(step[1]))
            elif op == "release":
                actions.key_up(web_key(step[1]))
            elif op == "taps":
                for _ in range(step[2]):
                    actions.key_down(web_key(step[1])).key_up(web_key(step[1]))
            elif op == "type":
                actions.send_keys(step[1])
            actions.perform()
            if blurred:
                self.focus_canvas()
                blurred = False
            self.settle()

    def result(self, timeout_s=10):
        return decode_result(
            self.page.js(
                RESULT_JS
                + """
                const run = window.celkitRun;
                const late = new Promise((resolve) => setTimeout(() => resolve(null), args[0]));
                const end = await Promise.race([run.done, late]);
                return end && resultOf(end);
                """,
                timeout_s * 1000,
                timeout_s=timeout_s + 5,
            )
            or {"status": None, "stdout": "", "stderr": "", "written": {}, "console": "(still running)"}
        )


def web_key(name):
    if name in WEB_KEYS:
        return WEB_KEYS[name]
    check(len(name) == 1, "no web key for the script's key " + name)
    return name


def compare_screens(page, native, program, args, steps, files, check_files=True):
    """The script's screens in the page equal the native ones, dump by dump,
    and so do the end's status, texts and written files.  Returns the page's
    result."""
    want, dumps = native_screens(native, program, args, steps, files)
    screens = Screens(page)
    screens.start(program, args, files)
    mismatched = []

    def on_dump(name, found):
        wanted = dumps.get(name)
        check(wanted is not None, "the native run made no dump %s (status %s: %s)"
              % (name, want["status"], want["stderr"]))
        if found != hashlib.sha256(wanted).hexdigest():
            mismatched.append((name, screens.dump_bytes(), wanted))

    screens.play(steps, on_dump)
    got = screens.result()
    if mismatched:
        name, found, wanted = mismatched[0]
        raise Failure(
            "%s %s: %d screens differ, first at %s: %s"
            % (program, " ".join(args), len(mismatched), name, describe_difference(found, wanted))
        )
    end = screens.dump()
    if dumps["end"] is None:
        check(end is None or not got["status"] == 0, "the page shows a screen where the native run set none")
    else:
        check_equal(end, hashlib.sha256(dumps["end"]).hexdigest(), "the last screen")
    compare_results(got, want, check_files)
    return got


def describe_difference(found, wanted):
    if found is None:
        return "the page shows no screen"
    if len(found) != len(wanted):
        return "%d bytes against %d" % (len(found), len(wanted))
    pixels = [i for i in range(PAGE_BYTES) if found[i] != wanted[i]]
    colours = sum(1 for i in range(PAGE_BYTES, len(found)) if found[i] != wanted[i])
    where = ""
    if pixels:
        where = " (first at x %d y %d: %d, wanted %d)" % (
            pixels[0] % 640,
            pixels[0] // 640,
            found[pixels[0]],
            wanted[pixels[0]],
        )
    return "%d pixels%s and %d colour bytes differ" % (len(pixels), where, colours)


def compare_results(got, want, check_files=True):
    check_equal(got["status"], want["status"], "status")
    check_equal(got["stdout"], want["stdout"], "standard output")
    check_equal(got["stderr"], want["stderr"], "standard error")
    if check_files:
        check_equal(sorted(got["written"]), sorted(want["written"]), "files written")
        for name, data in want["written"].items():
            check(got["written"][name] == data, "%s differs from the native program's (%d bytes, wanted %d)"
                  % (name, len(got["written"][name]), len(data)))


def run_in_page(page, program, args, files):
    page.put_files(files)
    return decode_result(
        page.js(RESULT_JS + "return resultOf(await celkit.run(args[0], args[1]));", program, args)
    )


# --- the tests -------------------------------------------------------------

TESTS = []


def test(timeout_s=30):
    def register(function):
        TESTS.append((function.__name__, function, timeout_s))
        return function

    return register


class Context:
    def __init__(self, page, native, art, made):
        self.page = page
        self.native = native
        self.art = art
        self.made = made

    def files(self, *names):
        pool = dict(self.art)
        pool.update(self.made)
        return {n: pool[n] for n in names}

    def walk_cutouts(self):
        return {n: d for n, d in self.art.items() if n.startswith("walk_")}


@test()
def hueview_grid_and_any_key_ends_it(c):
    for key in ["space", "tab", "f1"]:
        steps = [("dump", "grid"), ("tap", key)]
        compare_screens(c.page, c.native, "hueview", ["game.pal"], steps, c.files("game.pal"))


@test()
def the_screenshot_is_the_runners_shot(c):
    from PIL import Image

    files = c.files("walk.ani", "game.pal")
    files["keys.txt"] = b"tap space\ntap space\nshot frame2.png\ntap esc\n"
    want = c.native.run(["celkit-run", "--keys", "keys.txt", "reelrun", "walk.ani", "game.pal"], files)
    screens = Screens(c.page)
    screens.start("reelrun", ["walk.ani", "game.pal"], files)
    screens.play([("tap", "space"), ("tap", "space")], None)
    shot = c.page.js(
        RESULT_JS + "const png = await celkit.screenshot(); return encode(new Uint8Array(await png.arrayBuffer()));"
    )
    screens.play([("tap", "esc")], None)
    check_equal(screens.result()["status"], 0, "reelrun's status")
    found = Image.open(io.BytesIO(base64.b64decode(shot)))
    wanted = Image.open(io.BytesIO(want["written"]["frame2.png"]))
    check_equal(found.size, (640, 480), "the screenshot's size")
    same = found.convert("RGB").tobytes() == wanted.convert("RGB").tobytes()
    check(same, "the screenshot's pixels differ from --shot's")


@test()
def hueview_missing_palette_message_on_the_screen(c):
    compare_screens(c.page, c.native, "hueview", ["none.pal"], [("tap", "space")], c.files("game.pal"))


@test()
def celview_sprite_and_missing_files(c):
    files = c.files("walk0.spr", "game.pal")
    steps = [("dump", "shown"), ("tap", "enter")]
    compare_screens(c.page, c.native, "celview", ["walk0.spr", "game.pal"], steps, files)
    compare_screens(c.page, c.native, "celview", ["none.spr", "game.pal"], [("tap", "space")], files)


@test(timeout_s=60)
def reelrun_taps_step_through_the_frames_and_wrap(c):
    steps = [("dump", "f0")]
    for k in range(1, 26):
        steps += [("tap", "space"), ("dump", "f%d" % k)]
    steps.append(("tap", "esc"))
    compare_screens(c.page, c.native, "reelrun", ["walk.ani", "game.pal"], steps, c.files("walk.ani", "game.pal"))


@test()
def reelrun_sees_every_quick_tap(c):
    # Taps faster than the program's turns: each release waits for a turn
    # with its press, so none is lost.
    steps = [("taps", "space", 10), ("dump", "f10"), ("burst", "Space", 30, "space"), ("dump", "f40")]
    steps.append(("tap", "esc"))
    compare_screens(c.page, c.native, "reelrun", ["walk.ani", "game.pal"], steps, c.files("walk.ani", "game.pal"))


@test()
def reelrun_held_space_repeats(c):
    # Held: the make again and again (the repeats), then one release.
    steps = [("press", "space")] * 4 + [("dump", "held"), ("release", "space"), ("dump", "let_go")]
    steps.append(("tap", "esc"))
    compare_screens(c.page, c.native, "reelrun", ["walk.ani", "game.pal"], steps, c.files("walk.ani", "game.pal"))


@test()
def reelrun_79_frames_in_expanded_memory_and_80_refused(c):
    # 79 frames of 64 x 64 fill the 20 pages: every one is read back
    # through the page frame (copied in, as the browser's memory has no
    # fixed mappings).
    steps = [("dump", "f0")]
    for k in [1, 2, 39, 40, 78, 79]:
        steps += [("tap", "space")] * (k - int(steps[-1][1][1:])) + [("dump", "f%d" % k)]
    steps.append(("tap", "esc"))
    compare_screens(c.page, c.native, "reelrun", ["79.ani", "game.pal"], steps, c.files("79.ani", "game.pal"))
    files = c.files("80.ani", "game.pal")
    got = compare_screens(c.page, c.native, "reelrun", ["80.ani", "game.pal"], [], files)
    check_equal(got["stdout"], "Not Enough Expanded Memory Page !!!", "the 80 frames' refusal")


@test()
def reelrun_bad_files_give_their_messages(c):
    files = c.files("walk.ani", "game.pal")
    files["short.ani"] = bytes([2, 0, 2, 0, 2, 0, 1, 1, 1, 1, 2, 0])
    bad = [["short.ani", "game.pal"], ["missing.ani", "game.pal"], ["walk.ani"], ["walk.ani", "none.pal"]]
    for args in bad:
        steps = [("tap", "space")] if args[-1] == "none.pal" else []
        got = compare_screens(c.page, c.native, "reelrun", args, steps, files)
        check(got["status"] == 1, "reelrun %s: status %s" % (args, got["status"]))


# The keys that move and size grabcel's box from (0, 0) 50 x 50 to (14, 25)
# 56 x 51: arrows alone by 5 (a held arrow repeating), right Shift by 1, left
# Shift and Ctrl size by 1 and 5.
GRABCEL_MOVES = (
    [("tap", "grey_right")] * 3
    + [("press", "grey_down")] * 5
    + [("release", "grey_down")]
    + [("press", "l_shift"), ("tap", "grey_right"), ("tap", "grey_down"), ("release", "l_shift")]
    + [("press", "ctrl"), ("tap", "grey_right"), ("release", "ctrl")]
    + [("press", "r_shift"), ("tap", "grey_left"), ("release", "r_shift")]
)


@test(timeout_s=60)
def grabcel_moves_the_box_and_saves_the_sprite(c):
    steps = GRABCEL_MOVES + [
        ("dump", "before"),
        ("tap", "enter"),
        ("dump", "ask"),
        ("type", "y"),
        ("tap", "enter"),
        ("dump", "name"),
        ("type", "crop"),
        ("tap", "enter"),
        ("dump", "saved"),
        ("tap", "space"),
        ("dump", "after"),
        ("tap", "esc"),
    ]
    got = compare_screens(c.page, c.native, "grabcel", ["title.pcx"], steps, c.files("title.pcx"))
    check("crop.spr" in got["written"], "no crop.spr")
    check_equal(c.page.get_file("crop.spr"), got["written"]["crop.spr"], "crop.spr in the folder")
    check_equal(downloads(c), got["written"], "the page's downloads")


def downloads(c):
    """The files the page offers for download after a run, by name; where
    there are several, the zip offered beside them must hold the same."""
    links = c.page.js(
        RESULT_JS
        + """
        const found = {};
        for (const link of document.querySelectorAll('#downloads a')) {
          found[link.download] = encode(new Uint8Array(await (await fetch(link.href)).arrayBuffer()));
        }
        return found;
        """
    )
    files = {n: base64.b64decode(t) for n, t in links.items()}
    archive = files.pop("celkit-output.zip", None)
    check_equal(archive is not None, len(files) > 1, "a zip offered")
    if archive is not None:
        with zipfile.ZipFile(io.BytesIO(archive)) as z:
            check_equal(z.testzip(), None, "the zip's first damaged member")
            check_equal({n: z.read(n) for n in z.namelist()}, files, "the zip's files")
    return files


@test()
def grabcel_backspace_erases_and_a_failed_save_says_why(c):
    steps = [
        ("tap", "enter"), ("type", "y"), ("tap", "enter"), ("type", "ab"), ("tap", "backspace"),
        ("type", "c.spr"), ("dump", "name"), ("tap", "enter"), ("tap", "space"),
        ("tap", "enter"), ("type", "y"), ("tap", "enter"), ("type", "nodir/x"), ("tap", "enter"),
        ("dump", "failed"), ("tap", "space"),
        ("tap", "enter"), ("type", "Y"), ("tap", "enter"), ("type", "b"), ("tap", "enter"), ("tap", "space"),
        ("tap", "esc"),
    ]  # fmt: skip
    got = compare_screens(c.page, c.native, "grabcel", ["title.pcx"], steps, c.files("title.pcx"))
    check_equal(sorted(got["written"]), ["ac.spr.spr", "b.spr"], "files written")
    # Two files: each offered, and a zip of both.
    check_equal(downloads(c), got["written"], "the page's downloads")


@test()
def grabcel_focus_loss_releases_a_held_shift(c):
    # Shift goes down on the canvas, up elsewhere: the program must see it go
    # up (the arrow then moves the box by 5 instead of sizing it by 1).
    steps = [("press", "l_shift"), ("blur",), ("release", "l_shift"), ("tap", "grey_right"), ("dump", "moved")]
    steps.append(("tap", "esc"))
    compare_screens(c.page, c.native, "grabcel", ["title.pcx"], steps, c.files("title.pcx"))


@test()
def keys_the_browser_would_take_go_to_the_program(c):
    # On a page that scrolls, Tab, Backspace, F1 and the arrows neither move
    # the focus nor scroll nor reach the browser: the page takes them.
    c.page.js(
        """
        document.body.style.minHeight = '4000px';
        window.celkitSeen = [];
        window.addEventListener('keydown', (e) => celkitSeen.push([e.code, e.defaultPrevented]));
        """
    )
    screens = Screens(c.page)
    screens.start("grabcel", ["title.pcx"], c.files("title.pcx"))
    scrolled = c.page.js("return window.scrollY")
    for key in ["tab", "backspace", "f1", "grey_down", "grey_down", "grey_up", "space"]:
        ActionChains(c.driver).key_down(web_key(key)).key_up(web_key(key)).perform()
        screens.settle()
    time.sleep(0.3)  # a scroll the browser made would be smooth: give it time
    state = c.page.js("return [window.scrollY, document.activeElement.id, celkitSeen]")
    ActionChains(c.driver).key_down(Keys.ESCAPE).key_up(Keys.ESCAPE).perform()
    screens.result()
    c.page.js("document.body.style.minHeight = ''")
    check_equal(state[0], scrolled, "the page's scroll position")
    check_equal(state[1], "screen", "the focused element")
    codes = ["Tab", "Backspace", "F1", "ArrowDown", "ArrowDown", "ArrowUp", "Space"]
    check_equal([s[0] for s in state[2]], codes, "key codes")
    check(all(s[1] for s in state[2]), "keys left to the browser: %r" % [s[0] for s in state[2] if not s[1]])


@test()
def the_pages_stop_ends_a_program_as_the_windows_close(c):
    # Stop holds Esc down for good: reelrun ends at once, as natively when
    # Esc goes down and stays down.
    c.page.put_files(c.files("walk.ani", "game.pal"))
    use_page_ui(c, "reelrun", "walk.ani game.pal")
    c.page.js(
        """
        while (!(celkit.current() && celkit.current().waited)) await new Promise((r) => setTimeout(r, 10));
        await celkit.settled();
        """
    )
    ActionChains(c.driver).key_down(Keys.SPACE).key_up(Keys.SPACE).perform()
    c.page.js("await celkit.settled()")
    c.driver.find_element(By.ID, "stop").click()
    status = wait_status(c, "reelrun ended")
    check_equal(status, "reelrun ended with status 0", "the page's status line")
    steps = [("tap", "space"), ("press", "esc")]
    want, dumps = native_screens(c.native, "reelrun", ["walk.ani", "game.pal"], steps, c.files("walk.ani", "game.pal"))
    check_equal(Screens(c.page).dump(), hashlib.sha256(dumps["end"]).hexdigest(), "the last screen")


def use_page_ui(c, program, arguments):
    from selenium.webdriver.support.select import Select

    Select(c.driver.find_element(By.ID, "program")).select_by_value(program)
    field = c.driver.find_element(By.ID, "args")
    field.clear()
    field.send_keys(arguments)
    c.driver.find_element(By.ID, "run").click()


def wait_status(c, prefix, timeout_s=10):
    deadline = time.monotonic() + timeout_s
    while time.monotonic() < deadline:
        text = c.driver.find_element(By.ID, "status").text
        if text.startswith(prefix):
            return text
        time.sleep(0.02)
    raise Failure("the page's status line says %r, not %r..." % (text, prefix))


@test()
def the_page_names_a_missing_file_and_shows_bad_input_as_the_program_does(c):
    c.page.put_files(c.files("walk0.spr"))
    before = c.page.js("return celkit.current() && celkit.current().name")
    use_page_ui(c, "celview", "walk0.spr game.pal")
    check_equal(
        c.driver.find_element(By.ID, "status").text,
        "Pick the file game.pal: celview reads it as its palette file.",
        "the page's status line",
    )
    check_equal(c.page.js("return celkit.current() && celkit.current().name"), before, "the run started")
    # A damaged cutout: the program's message in the console, its status.
    files = {"bad.pcc": c.art["walk_0.pcc"][:100]}
    c.page.put_files(files)
    use_page_ui(c, "cutcel", "bad.pcc bad.spr")
    want = c.native.run(["cutcel", "bad.pcc", "bad.spr"], files)
    check(want["status"] == 1 and want["stderr"], "the native cutcel took the damaged cutout")
    check_equal(wait_status(c, "cutcel ended"), "cutcel ended with status 1", "the page's status line")
    shown = c.driver.find_element(By.ID, "console").get_attribute("textContent")
    check_equal(shown, want["stdout"] + want["stderr"], "the page's console")
    check_equal(c.page.js("return celkit.files()"), ["bad.pcc"], "the folder after the refusal")


def made_by(c, command, files, output):
    """The file `output` the native `command` writes from `files`."""
    written = c.native.run(command, files)["written"]
    check(output in written, "the native %s did not write %s" % (" ".join(command), output))
    return written[output]


def converter_jobs(c):
    """Every job of the converters' tables, on the sample art."""
    walk = c.files("walk.ani", "game.pal")
    sprites = {}
    for i in range(24):
        sprites["walk%d.spr" % i] = made_by(c, ["cutcel", "walk_%d.pcc" % i, "s.spr"], c.art, "s.spr")
    numbered = {}  # walk_1.png ... as an editor exports them
    for i in range(3):
        files = {"s.spr": sprites["walk%d.spr" % i], "game.pal": c.made["game.pal"]}
        command = ["celpng", "sprite", "s.spr", "game.pal", "p.png"]
        numbered["fr_%02d.png" % (i + 1)] = made_by(c, command, files, "p.png")
    sheet = made_by(c, ["celpng", "sheet", "walk.ani", "game.pal", "sheet.png", "6"], walk, "sheet.png")
    swatch = made_by(c, ["celpng", "swatch", "game.pal", "sw.png"], walk, "sw.png")
    sprite = c.files("walk0.spr", "game.pal")
    sprite_png = made_by(c, ["celpng", "sprite", "walk0.spr", "game.pal", "w.png"], sprite, "w.png")
    return [
        (["cutcel", "walk_0.pcc", "walk0.spr"], c.files("walk_0.pcc")),
        (["cutcel", "odd_33x20.pcc", "odd.spr"], c.files("odd_33x20.pcc")),
        (["cutreel", "walk_", "walk.ani", "24"], c.walk_cutouts()),
        (["celreel", "walk", "linked.ani", "24"], sprites),
        (["huegrab", "title.pcx", "game.pal"], c.files("title.pcx")),
        (["celpng", "sprite", "walk0.spr", "game.pal", "w.png"], c.files("walk0.spr", "game.pal")),
        (["celpng", "sheet", "walk.ani", "game.pal", "sheet.png", "6"], walk),
        (["celpng", "sheet", "walk.ani", "game.pal", "row.png"], walk),
        (["celpng", "gif", "walk.ani", "game.pal", "walk.gif", "100"], walk),
        (["celpng", "swatch", "game.pal", "sw.png", "8"], walk),
        (["pngcel", "sprite", "w.png", "back.spr"], {"w.png": sprite_png}),
        (["pngcel", "reel", "fr_", "reel.ani"], numbered),
        (["pngcel", "sheet", "sheet.png", "back.ani", "64", "64", "24"], {"sheet.png": sheet}),
        (["pngcel", "palette", "sw.png", "back.pal"], {"sw.png": swatch}),
    ]


def refused_jobs(c):
    """Bad inputs: each refused with status 1, nothing written, an existing
    output kept."""
    from PIL import Image

    title = c.art["title.pcx"]
    kept = b"kept"
    swatch = made_by(c, ["celpng", "swatch", "game.pal", "sw.png"], c.files("game.pal"), "sw.png")
    rgb = io.BytesIO()
    Image.new("RGB", (8, 8), (200, 10, 10)).save(rgb, "PNG")  # truecolour, by PIL
    return [
        (["cutcel", "missing.pcc", "keep.spr"], {"keep.spr": kept}),
        (["cutcel", "short.pcc", "keep.spr"], {"short.pcc": c.art["walk_0.pcc"][:100], "keep.spr": kept}),
        (["cutreel", "walk_", "keep.ani", "25"], dict(c.walk_cutouts(), **{"keep.ani": kept})),
        (["celreel", "none", "keep.ani", "2"], {"keep.ani": kept}),
        (["huegrab", "short.pcx", "keep.pal"], {"short.pcx": title[:500], "keep.pal": kept}),
        (["celpng", "sprite", "walk0.spr", "short.pal", "keep.png"],
         dict(c.files("walk0.spr"), **{"short.pal": bytes(100), "keep.png": kept})),
        (["celpng", "gif", "walk.ani", "game.pal", "keep.gif", "abc"],
         dict(c.files("walk.ani", "game.pal"), **{"keep.gif": kept})),
        (["pngcel", "sprite", "not.png", "keep.spr"], {"not.png": title[:300], "keep.spr": kept}),
        (["pngcel", "sprite", "rgb.png", "keep.spr"], {"rgb.png": rgb.getvalue(), "keep.spr": kept}),
        (["pngcel", "sheet", "sw.png", "keep.ani", "7", "7"], {"sw.png": swatch, "keep.ani": kept}),
        (["pngcel", "reel", "none_", "keep.ani"], {"keep.ani": kept}),
        (["cutcel"], {}),
    ]


@test(timeout_s=90)
def converters_write_the_native_bytes(c):
    for command, files in converter_jobs(c):
        want = c.native.run(command, files)
        check(want["written"], "the native %s wrote nothing" % " ".join(command))
        got = run_in_page(c.page, command[0], command[1:], files)
        try:
            compare_results(got, want)
        except Failure as failure:
            raise Failure("%s: %s" % (" ".join(command), failure))


@test(timeout_s=60)
def converters_refuse_bad_input_and_write_nothing(c):
    for command, files in refused_jobs(c):
        want = c.native.run(command, files)
        refused = want["status"] == 1 and not want["written"]
        check(refused, "the native %s was not refused" % " ".join(command))
        got = run_in_page(c.page, command[0], command[1:], files)
        try:
            compare_results(got, want)
        except Failure as failure:
            raise Failure("%s: %s" % (" ".join(command), failure))
        folder = {n: c.page.get_file(n) for n in files}
        check_equal(folder, files, "the folder after " + " ".join(command))


@test()
def a_written_file_is_readable_and_has_a_shells_mode(c):
    # The file a program writes is rw-r--r--, as under a shell's mask, and the
    # next run can read it: cutcel's sprite shown by celpng.
    files = c.files("walk_0.pcc", "game.pal")
    got = run_in_page(c.page, "cutcel", ["walk_0.pcc", "walk0.spr"], files)
    check_equal(got["status"], 0, "cutcel's status")
    mode = c.page.js("return celkit.current().module.FS.stat('walk0.spr').mode & 0o777")
    check_equal(oct(mode), oct(0o644), "the mode of the file cutcel wrote")
    files["walk0.spr"] = got["written"]["walk0.spr"]
    want = c.native.run(["celpng", "sprite", "walk0.spr", "game.pal", "w.png"], files)
    got = run_in_page(c.page, "celpng", ["sprite", "walk0.spr", "game.pal", "w.png"], files)
    compare_results(got, want)


# --- running them ----------------------------------------------------------


@test()
def opened_as_a_file_the_page_says_why_and_runs_nothing(c):
    # Browsers give a file no service worker and no shared memory: the page
    # must say so instead of failing in a program.  Last of the tests: it
    # leaves the page, which is then loaded again.
    driver = c.driver
    driver.get((c.page_folder / "index.html").as_uri())
    deadline = time.monotonic() + 10
    shown = None
    while time.monotonic() < deadline:
        shown = driver.execute_script(
            "const p = document.getElementById('isolation');"
            "return p && !p.hidden ? [p.textContent, document.getElementById('run').disabled] : null;"
        )
        if shown:
            break
        time.sleep(0.1)
    check(shown is not None, "opened as a file, the page showed no word of why")
    check("opened as a file" in shown[0], "the page's word: %r" % shown[0])
    check(shown[1], "the Run button is still enabled")
    c.page.load()


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[1])
    parser.add_argument("native", help="a Linux build folder (celkit-run, the converters, art/)")
    root = pathlib.Path(__file__).resolve().parents[2]
    parser.add_argument("page", nargs="?", default=str(root / "build-web" / "web"), help="the page's folder")
    parser.add_argument("--timeout", type=float, default=180, help="the whole run's limit in seconds")
    parser.add_argument("-k", dest="select", default="", help="only the tests whose name holds this")
    options = parser.parse_args()

    chosen = [t for t in TESTS if options.select in t[0]]
    counts = {"passed": 0, "failed": 0}
    state = {"browser": None, "server": None}

    def summary():
        return "%d passed, %d failed" % (counts["passed"], counts["failed"])

    printing = threading.Lock()

    def report(line):
        with printing:
            print(line, flush=True)

    def give_up():
        # The whole run's limit: every test not yet passed counts as failed.
        # The lock is kept to the end, so the summary is the last line.
        printing.acquire()
        counts["failed"] = len(chosen) - counts["passed"]
        print("the browser tests took longer than %g s" % options.timeout, flush=True)
        print(summary(), flush=True)
        for what in ("browser", "server"):
            if state[what] is not None:
                try:
                    state[what].close()
                except Exception:
                    pass
        os._exit(1)

    watchdog = threading.Timer(options.timeout, give_up)
    watchdog.daemon = True
    watchdog.start()

    def on_alarm(signum, frame):
        raise TestTimeout()

    signal.signal(signal.SIGALRM, on_alarm)
    native = Native(options.native)
    art, made = make_fixtures(native)
    state["server"] = StaticServer(options.page)
    state["browser"] = Browser()
    try:
        page = Page(state["browser"], state["server"].url("index.html"))
        context = Context(page, native, art, made)
        context.driver = page.driver
        context.page_folder = pathlib.Path(options.page).resolve()
        for index, (name, function, timeout_s) in enumerate(chosen):
            started = time.monotonic()
            signal.alarm(int(timeout_s))
            try:
                function(context)
                signal.alarm(0)
                counts["passed"] += 1
                report("PASS %s (%.1f s)" % (name, time.monotonic() - started))
            except Exception as error:
                signal.alarm(0)
                counts["failed"] += 1
                if isinstance(error, TestTimeout):
                    reason = "took longer than %d s" % timeout_s
                elif isinstance(error, Failure):
                    reason = str(error)
                else:
                    reason = "".join(traceback.format_exception(type(error), error, error.__traceback__))
                report("FAIL %s: %s" % (name, reason.rstrip()))
                # A fresh page for the next test (a run may still be going).
                signal.alarm(30)
                try:
                    page.load()
                except Exception as error:
                    report("the page could not be loaded again: %s" % error)
                    counts["failed"] += len(chosen) - index - 1
                    break
                finally:
                    signal.alarm(0)
    finally:
        watchdog.cancel()
        state["browser"].close()
        state["server"].close()
    report(summary())
    return 1 if counts["failed"] else 0


if __name__ == "__main__":
    sys.exit(main())
