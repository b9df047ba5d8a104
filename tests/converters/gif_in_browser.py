#!/usr/bin/python3
"""celpng's GIFs as Chromium shows them, frame by frame.

    gif_in_browser.py BUILD_DIR

Makes animations (the walk of BUILD_DIR/art, and small ones whose frames
stand still, change one pixel, or clear what the frame before showed),
writes each with BUILD_DIR/celpng gif, decodes every frame in headless
Chromium (ImageDecoder, drawn on a canvas) and expects exactly the RGBA of
ImageMagick's composed frames (which the converter tests hold to the
sprites), with a clear pixel wherever the animation has index 0.  The last
line is "N passed, N failed"; the status 1 when any failed.
"""

import base64
import os
import struct
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "web"))

from browser import Browser, StaticServer  # noqa: E402

DECODE_JS = """
const response = await fetch(args[0]);
const decoder = new ImageDecoder({ data: await response.arrayBuffer(), type: 'image/gif' });
await decoder.completed;
await decoder.tracks.ready;
const count = decoder.tracks.selectedTrack.frameCount;
const frames = [];
for (let i = 0; i < count; ++i) {
  const { image } = await decoder.decode({ frameIndex: i });
  const canvas = new OffscreenCanvas(image.displayWidth, image.displayHeight);
  const context = canvas.getContext('2d');
  context.drawImage(image, 0, 0);
  image.close();
  const rgba = context.getImageData(0, 0, canvas.width, canvas.height).data;
  let s = '';
  for (let k = 0; k < rgba.length; k += 8192) s += String.fromCharCode.apply(null, rgba.subarray(k, k + 8192));
  frames.push(btoa(s));
}
return frames;
"""


def animation(frames):
    """The bytes of an animation file of `frames` ((width, height, bytes))."""
    out = struct.pack("<h", len(frames))
    for w, h, pixels in frames:
        out += struct.pack("<hh", w, h) + bytes(pixels)
    return out


def painted(frame, x, y, w, h, index):
    """`frame` with the rectangle (x, y, w, h) set to `index`."""
    width, height, pixels = frame
    pixels = bytearray(pixels)
    for row in range(y, y + h):
        pixels[row * width + x : row * width + x + w] = bytes([index]) * w
    return (width, height, bytes(pixels))


def small_cases():
    """Animations (name -> frames) whose frames need cropping and disposal."""
    full = (64, 48, bytes((x * 7 + y * 13 + 3) & 0xFF for y in range(48) for x in range(64)))
    hole = painted(full, 20, 10, 5, 5, 0)
    return {
        "still": [full] * 5,
        "one pixel": [full, painted(full, 63, 47, 1, 1, 200), full],
        "clearing": [full, hole, painted(full, 20, 10, 5, 5, 1), painted(hole, 0, 40, 3, 8, 0), (0, 0, b""), full],
    }


def frames_of(ani):
    """The frames of the animation file bytes `ani`."""
    count, at, frames = struct.unpack_from("<h", ani)[0], 2, []
    for _ in range(count):
        w, h = struct.unpack_from("<hh", ani, at)
        frames.append((w, h, ani[at + 4 : at + 4 + w * h]))
        at += 4 + w * h
    return frames


def check(page_js, folder, name, gif, frames):
    """None when Chromium's frames of `gif` are ImageMagick's and clear where
    `frames` hold 0; else what differs."""
    width = max(f[0] for f in frames)
    height = max(f[1] for f in frames)
    magick = subprocess.run(
        ["convert", gif, "-coalesce", "-depth", "8", "rgba:-"], cwd=folder, capture_output=True, check=True
    ).stdout
    shown = [base64.b64decode(f) for f in page_js(DECODE_JS, gif)]
    if len(shown) != len(frames):
        return "%d frames in Chromium, %d in the animation" % (len(shown), len(frames))
    size = width * height * 4
    for i, (rgba, (w, h, pixels)) in enumerate(zip(shown, frames)):
        if len(rgba) != size:
            return "frame %d is %d bytes, not %d" % (i, len(rgba), size)
        theirs = magick[i * size : (i + 1) * size]
        for p in range(width * height):
            x, y = p % width, p // width
            index = pixels[y * w + x] if x < w and y < h else 0
            if (rgba[4 * p + 3] == 0) != (index == 0) or (index and rgba[4 * p : 4 * p + 4] != theirs[4 * p : 4 * p + 4]):
                return "frame %d (%d, %d): Chromium %s, ImageMagick %s, index %d" % (
                    i, x, y, list(rgba[4 * p : 4 * p + 4]), list(theirs[4 * p : 4 * p + 4]), index)
    return None


def main():
    build = os.path.abspath(sys.argv[1])
    folder = tempfile.mkdtemp(prefix="celkit-gif-")
    celpng = os.path.join(build, "celpng")
    subprocess.run([os.path.join(build, "cutreel"), os.path.join(build, "art", "walk_"), "walk.ani", "24"],
                   cwd=folder, check=True, stdout=subprocess.DEVNULL)
    subprocess.run([os.path.join(build, "huegrab"), os.path.join(build, "art", "title.pcx"), "title.pal"],
                   cwd=folder, stdout=subprocess.DEVNULL)  # huegrab always ends with status 1
    cases = {"walk": frames_of(open(os.path.join(folder, "walk.ani"), "rb").read())}
    cases.update(small_cases())
    with open(os.path.join(folder, "grey.pal"), "wb") as f:
        f.write(bytes((k * 5 + c) & 63 for k in range(256) for c in range(3)))
    server = StaticServer(folder)
    browser = Browser()
    passed = failed = 0
    try:
        browser.driver.get(server.url())

        def page_js(body, *args):
            browser.driver.set_script_timeout(60)
            script = ("const done = arguments[arguments.length - 1];"
                      "(async (args) => {" + body + "})(arguments[0]).then(done, (e) => done('error: ' + e));")
            value = browser.driver.execute_async_script(script, list(args))
            if isinstance(value, str):
                raise RuntimeError(value)
            return value

        for name, frames in cases.items():
            stem = name.replace(" ", "_")
            if name != "walk":
                with open(os.path.join(folder, stem + ".ani"), "wb") as f:
                    f.write(animation(frames))
            palette = "title.pal" if name == "walk" else "grey.pal"
            subprocess.run([celpng, "gif", stem + ".ani", palette, stem + ".gif", "80"],
                           cwd=folder, check=True, stdout=subprocess.DEVNULL)
            fault = check(page_js, folder, name, stem + ".gif", frames)
            print("%s: %s" % (name, fault or "every frame as ImageMagick shows it"))
            passed, failed = (passed + 1, failed) if fault is None else (passed, failed + 1)
    finally:
        browser.close()
        server.close()
        subprocess.run(["rm", "-rf", folder])
    print("%d passed, %d failed" % (passed, failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
