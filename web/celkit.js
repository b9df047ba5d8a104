// celkit's page interface: the programs' folder, running a program, its keys
// and its screen.  The page (page.js) is built on it, and so are the tests;
// others may embed the page and use it.  docs/WEB.md describes it.
//
// Every run loads a fresh module of the program (NAME.js, NAME.wasm beside
// this file), gives it a copy of the folder as its current directory, and
// takes back every file it wrote.  Graphical programs draw into the canvas
// given to `celkit.attach`, which is redrawn only when the screen changed.
"use strict";

const celkit = (() => {
  const kWidth = 640;
  const kHeight = 480;
  const kPageBytes = kWidth * kHeight;
  const kColourBytes = 768;
  const kRunningInterval_ms = 33; // how often a working program's screen is looked at
  const kSettlePoll_ms = 4;
  const kFolder = "/work";

  // Event numbers of the browser host (platform/web/web_host.cpp).
  const Event = { modeSet: 1, running: 2, waiting: 3, modeRestored: 4 };

  const programs = [
    { name: "cutcel", graphical: false, usage: ["pccfile", "sprfile"] },
    { name: "cutreel", graphical: false, usage: ["prefix", "anifile", "count"] },
    { name: "celreel", graphical: false, usage: ["prefix", "anifile", "count"] },
    { name: "huegrab", graphical: false, usage: ["pcxfile", "palfile"] },
    { name: "celpng", graphical: false, usage: ["job", "..."] },
    { name: "pngcel", graphical: false, usage: ["job", "..."] },
    { name: "celinfo", graphical: false, usage: ["file", "..."] },
    { name: "grabcel", graphical: true, usage: ["pcxfile"] },
    { name: "hueview", graphical: true, usage: ["palfile"] },
    { name: "celview", graphical: true, usage: ["sprfile", "palfile"] },
    { name: "reelrun", graphical: true, usage: ["anifile", "palfile"] },
  ];

  const base = (() => {
    const script = document.currentScript;
    return script ? script.src.replace(/[^/]*$/, "") : "./";
  })();

  const folder = new Map(); // name -> Uint8Array
  const loaded = new Map(); // program -> Promise of its factory
  let canvas = null;
  let current = null; // the run in progress, or the last one
  const listeners = new Set();

  function bytesOf(data) {
    if (data instanceof Uint8Array) return new Uint8Array(data);
    if (data instanceof ArrayBuffer) return new Uint8Array(data.slice(0));
    if (typeof data === "string") return new TextEncoder().encode(data);
    throw new TypeError("celkit.putFile: bytes, an ArrayBuffer or a string");
  }

  function sameBytes(a, b) {
    if (!a || !b || a.length !== b.length) return false;
    for (let i = 0; i < a.length; ++i) if (a[i] !== b[i]) return false;
    return true;
  }

  function textOf(bytes) {
    let text = "";
    for (let i = 0; i < bytes.length; i += 8192) {
      text += String.fromCharCode.apply(null, bytes.subarray(i, i + 8192));
    }
    return text;
  }

  function loadFactory(name) {
    if (!programs.some((p) => p.name === name)) {
      return Promise.reject(new Error("celkit: no program called '" + name + "'"));
    }
    if (!loaded.has(name)) {
      loaded.set(
        name,
        new Promise((resolve, reject) => {
          const script = document.createElement("script");
          script.src = base + name + ".js";
          script.onload = () => resolve(window["celkit_" + name]);
          script.onerror = () => reject(new Error("celkit: cannot load " + script.src));
          document.head.appendChild(script);
        })
      );
    }
    return loaded.get(name);
  }

  // One run of a program: its module, what it printed, its screen.
  class Run {
    constructor(name, args) {
      this.name = name;
      this.args = args.slice();
      this.program = programs.find((p) => p.name === name);
      this.module = null;
      this.ready = false; // the module's runtime is up: its calls can be made
      this.exited = false;
      this.stdout = [];
      this.stderr = [];
      this.console = [];
      this.page = new Uint8Array(kPageBytes);
      this.colours = new Uint8Array(kColourBytes);
      this.shown = false; // the graphics mode was set at least once
      this.waited = false; // it has waited for a key at least once
      this.pagePtr = 0;
      this.colourPtr = 0;
      this.timer = null;
      this.done = new Promise((resolve) => (this.resolve = resolve));
    }

    // What the host told: start or stop looking at the screen.
    event(kind) {
      if (kind === Event.waiting) {
        this.waited = true;
      }
      if (kind === Event.modeSet) {
        this.shown = true;
        this.pagePtr = this.module._celkit_web_page();
        notify("screen", this);
      }
      if (kind === Event.modeSet || kind === Event.running) {
        if (this.timer === null) {
          this.timer = setInterval(() => this.look(), kRunningInterval_ms);
        }
      } else {
        clearInterval(this.timer);
        this.timer = null;
      }
      this.look();
    }

    // Copies the screen and draws it when it changed.
    look() {
      if (!this.shown || !this.ready) return;
      const heap = this.module.HEAPU8;
      if (!this.exited) {
        this.module._celkit_web_colours(this.colourPtr);
      }
      const page = heap.subarray(this.pagePtr, this.pagePtr + kPageBytes);
      const colours = heap.subarray(this.colourPtr, this.colourPtr + kColourBytes);
      if (sameBytes(page, this.page) && sameBytes(colours, this.colours) && this.drawn) {
        return;
      }
      this.page.set(page);
      this.colours.set(colours);
      this.drawn = true;
      draw(this);
    }

    finish(status) {
      if (this.exited) return;
      this.look();
      this.exited = true;
      clearInterval(this.timer);
      this.timer = null;
      const written = {};
      try {
        const FS = this.module.FS;
        for (const name of FS.readdir(kFolder)) {
          const path = kFolder + "/" + name;
          if (name === "." || name === ".." || !FS.isFile(FS.stat(path).mode)) continue;
          const bytes = FS.readFile(path);
          if (!sameBytes(bytes, this.before.get(name))) {
            written[name] = bytes;
            folder.set(name, bytes);
          }
        }
      } catch (error) {
        this.stderr.push(...new TextEncoder().encode("celkit page: " + error + "\n"));
      }
      const result = {
        program: this.name,
        args: this.args,
        status,
        stdout: textOf(Uint8Array.from(this.stdout)),
        stderr: textOf(Uint8Array.from(this.stderr)),
        console: textOf(Uint8Array.from(this.console)),
        written,
      };
      this.result = result;
      if (Object.keys(written).length) notify("files", null);
      notify("end", this);
      this.resolve(result);
    }
  }

  function draw(run) {
    if (!canvas) return;
    const context = canvas.getContext("2d");
    const image = context.createImageData(kWidth, kHeight);
    const rgba = new Uint32Array(image.data.buffer);
    const table = new Uint32Array(256);
    for (let i = 0; i < 256; ++i) {
      const widen = (v) => ((v & 63) << 2) | ((v & 63) >> 4);
      const r = widen(run.colours[3 * i]);
      const g = widen(run.colours[3 * i + 1]);
      const b = widen(run.colours[3 * i + 2]);
      table[i] = 0xff000000 | (b << 16) | (g << 8) | r; // RGBA bytes, little-endian
    }
    for (let i = 0; i < kPageBytes; ++i) rgba[i] = table[run.page[i]];
    context.putImageData(image, 0, 0);
  }

  function notify(what, run) {
    for (const listener of listeners) listener(what, run);
  }

  // Each program's code, compiled once for every run of it.
  const compiled = new Map(); // program -> Promise of its WebAssembly.Module
  function compiledCode(name) {
    if (!compiled.has(name)) {
      compiled.set(
        name,
        fetch(base + name + ".wasm")
          .then((response) => {
            if (!response.ok) throw new Error("celkit: cannot load " + response.url);
            return response.arrayBuffer();
          })
          .then((bytes) => WebAssembly.compile(bytes))
      );
    }
    return compiled.get(name);
  }

  // A module of program `name`, made ready before its run: its code
  // instantiated, its worker threads started, its folder made, waiting for
  // `callMain`.  The run it serves is bound to `slot.run` when it starts;
  // what it reports before that goes nowhere.
  function makeModule(name) {
    const slot = { run: null };
    const push = (stream) => (code) => {
      const run = slot.run;
      if (run && code !== null && code !== undefined) {
        run[stream].push(code & 0xff);
        run.console.push(code & 0xff);
      }
    };
    let resolveReady;
    let rejectReady;
    const ready = new Promise((resolve, reject) => {
      resolveReady = resolve;
      rejectReady = reject;
    });
    const options = {
      noInitialRun: true,
      thisProgram: name,
      locateFile: (path) => base + path,
      mainScriptUrlOrBlob: base + name + ".js",
      instantiateWasm: (imports, receive) => {
        compiledCode(name)
          .then((code) => WebAssembly.instantiate(code, imports).then((instance) => receive(instance, code)))
          .catch(rejectReady);
        return {};
      },
      celkitEvent: (kind) => slot.run && slot.run.event(kind),
      onExit: (status) => slot.run && slot.run.finish(status),
      onAbort: (what) => {
        if (!slot.run) return rejectReady(new Error(name + ": aborted: " + what));
        slot.run.stderr.push(...new TextEncoder().encode(name + ": aborted: " + what + "\n"));
        slot.run.finish(134);
      },
      quit: (status) => slot.run && slot.run.finish(status),
      preRun: [
        (module) => {
          module.FS.init(() => null, push("stdout"), push("stderr"));
          module.FS.mkdir(kFolder);
        },
      ],
      onRuntimeInitialized: () => resolveReady(),
    };
    loadFactory(name).then((factory) => factory(options), rejectReady);
    return { name, options, slot, ready };
  }

  // At most one module waits ready for its run: the next run of the program
  // last run or asked for (`prepare`).  One left unused is ended by running
  // it with --version, which ends its worker threads with it.
  let spare = null;
  function prepare(name) {
    if (spare && spare.name === name) return spare.ready;
    if (spare) {
      const old = spare;
      old.ready.then(() => old.options.callMain(["--version"]), () => {});
    }
    spare = makeModule(name);
    spare.ready.catch(() => {
      spare = null;
    });
    return spare.ready;
  }
  function takeModule(name) {
    if (spare && spare.name === name) {
      const taken = spare;
      spare = null;
      return taken;
    }
    return makeModule(name);
  }

  // Starts `name` with `args` (argv[1] onwards); returns the run at once.
  // `run.done` resolves with { program, args, status, stdout, stderr,
  // console, written } when it ends.
  function start(name, args = []) {
    if (current && !current.exited) {
      throw new Error("celkit: " + current.name + " is still running");
    }
    if (!programs.some((p) => p.name === name)) {
      throw new Error("celkit: no program called '" + name + "'");
    }
    const run = new Run(name, args.map(String));
    current = run;
    run.before = new Map(folder);
    const module = takeModule(name);
    run.module = module.options;
    module.slot.run = run;
    module.ready.then(
      () => {
        const FS = run.module.FS;
        for (const [file, bytes] of run.before) FS.writeFile(kFolder + "/" + file, bytes);
        FS.chdir(kFolder);
        run.colourPtr = run.module._malloc(kColourBytes);
        run.ready = true;
        notify("start", run);
        run.module.callMain(run.args);
      },
      (error) => {
        run.stderr.push(...new TextEncoder().encode(String(error) + "\n"));
        run.finish(1);
      }
    );
    run.done.then(() => prepare(name));
    return run;
  }

  function live() {
    if (!current || !current.ready) {
      throw new Error("celkit: no program is running");
    }
    return current;
  }

  // Resolves with true once every key sent was taken and the program waits
  // for the next (or has ended); with false after `timeout_ms`.
  function settled(timeout_ms = 10000) {
    const run = current;
    const until = performance.now() + timeout_ms;
    return new Promise((resolve) => {
      const check = () => {
        if (!run || run.exited) return resolve(true);
        // Settled is a wait of the program's: before its first there is
        // nothing to settle (its keyboard may not even be running yet).
        if (run.waited && run.module._celkit_web_settled()) return resolve(true);
        if (performance.now() > until) return resolve(false);
        setTimeout(check, kSettlePoll_ms);
      };
      check();
    });
  }

  // Keys sent after the program ended go nowhere, as a script's do.
  function key(name, down) {
    const run = live();
    if (run.exited) return;
    if (!run.module.ccall("celkit_web_key", "number", ["string", "number"], [name, down ? 1 : 0])) {
      throw new Error("celkit: no key called '" + name + "'");
    }
  }

  return {
    programs,
    width: kWidth,
    height: kHeight,

    // The folder every run starts in.
    putFile(name, data) {
      if (!/^[^/\0]+$/.test(name) || name === "." || name === "..") {
        throw new Error("celkit.putFile: '" + name + "' is not a file name");
      }
      folder.set(name, bytesOf(data));
      notify("files", null);
    },
    getFile: (name) => (folder.has(name) ? new Uint8Array(folder.get(name)) : undefined),
    removeFile(name) {
      const removed = folder.delete(name);
      notify("files", null);
      return removed;
    },
    files: () => Array.from(folder.keys()).sort(),

    // Runs a program to its end: resolves with its result (see start).
    run: (name, args = []) => start(name, args).done,
    start,
    // Makes a module of `name` ready ahead of its next run, so that the run
    // starts at once (a run makes the next one of its program ready itself);
    // resolves once it is ready.
    prepare,
    current: () => current,

    // Keys by the key scripts' names (esc, space, _a or a, grey_up, ...),
    // sent as a key script's press and release send them.
    press: (name) => key(name, true),
    release: (name) => key(name, false),
    async tap(name) {
      await settled();
      key(name, true);
      await settled();
      key(name, false);
      return settled();
    },
    settled,
    // The page's own key events (KeyboardEvent.code) as the window sends
    // them: presses at once, releases after the program's turn.
    physicalKey(event, down) {
      const usage = celkitUsbUsage(event);
      if (usage && current && current.ready && !current.exited) {
        current.module._celkit_web_usb(usage, down ? 1 : 0);
      }
      return usage !== 0;
    },
    releaseKeys() {
      if (current && current.ready && !current.exited) current.module._celkit_web_release_all();
    },
    // Leaves the program's view: Esc goes down for good, as when the
    // window is closed.
    close() {
      if (current && current.ready && !current.exited) current.module._celkit_web_close();
    },

    // The screen: 640 x 480 colour indices, row after row, and the colour
    // table (768 bytes of 6-bit values); null before any graphics screen.
    screen() {
      if (!current || !current.shown) return null;
      current.look();
      return { indices: new Uint8Array(current.page), colours: new Uint8Array(current.colours) };
    },
    // The screen as a 640 x 480 PNG (a Blob), through the colour table.
    screenshot() {
      const shot = document.createElement("canvas");
      shot.width = kWidth;
      shot.height = kHeight;
      const keep = canvas;
      canvas = shot;
      if (current && current.shown) draw(current);
      canvas = keep;
      return new Promise((resolve) => shot.toBlob(resolve, "image/png"));
    },

    attach(element) {
      canvas = element;
      canvas.width = kWidth;
      canvas.height = kHeight;
      if (current && current.shown) draw(current);
    },
    // listener(what, run): what is "start", "screen" (the first graphics
    // screen), "end", or "files" (the folder changed; run is null).
    listen: (listener) => listeners.add(listener),
  };
})();
// A top-level const is no property of the window: an embedding page reaches
// the interface as frame.contentWindow.celkit.
window.celkit = celkit;
