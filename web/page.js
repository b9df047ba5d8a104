// The page: pick a program, give its arguments and files, run it, see its
// screen and take what it wrote.  Everything goes through celkit.js.
"use strict";

(() => {
  const $ = (id) => document.getElementById(id);
  const programSelect = $("program");
  const argsInput = $("args");
  const canvas = $("screen");
  const view = $("view");

  // The files each program reads, by argument: the index of the argument
  // and what it is to the program, or a function of the arguments.
  const inputs = {
    cutcel: (a) => [[a[0], "cutout"]],
    cutreel: (a) => [[a[0] + "0.pcc", "first cutout"]],
    celreel: (a) => [[a[0] + "0.spr", "first sprite file"]],
    huegrab: (a) => [[a[0], "picture"]],
    grabcel: (a) => [[a[0], "picture"]],
    hueview: (a) => [[a[0], "palette file"]],
    celview: (a) => [[a[0], "sprite file"], [a[1], "palette file"]],
    reelrun: (a) => [[a[0], "animation file"], [a[1], "palette file"]],
    celpng: (a) =>
      a[0] === "swatch" ? [[a[1], "palette file"]] : [[a[1], a[0] === "sprite" ? "sprite file" : "animation file"], [a[2], "palette file"]],
    pngcel: (a) => (a[0] === "reel" ? [] : [[a[1], "PNG picture"]]),
    celinfo: (a) => a.filter((f) => f !== "-v" && f !== "--long").map((f) => [f, "file"]),
  };
  const counts = { cutcel: 2, cutreel: 3, celreel: 3, huegrab: 2, grabcel: 1, hueview: 1, celview: 2, reelrun: 2 };

  for (const p of celkit.programs) {
    const option = document.createElement("option");
    option.value = p.name;
    option.textContent = p.name + (p.graphical ? " (shows a screen)" : "");
    programSelect.appendChild(option);
  }
  const showUsage = () => {
    const p = celkit.programs.find((q) => q.name === programSelect.value);
    $("usage").textContent = p.name + " " + p.usage.map((u) => (u === "..." ? "..." : "<" + u + ">")).join(" ");
  };
  programSelect.addEventListener("change", () => {
    showUsage();
    celkit.prepare(programSelect.value);
  });
  showUsage();

  // Words of the argument line; "double quotes" keep spaces.
  function words(line) {
    const found = [];
    const pattern = /"([^"]*)"|(\S+)/g;
    let m;
    while ((m = pattern.exec(line))) found.push(m[1] !== undefined ? m[1] : m[2]);
    return found;
  }

  function listFiles() {
    const list = $("files");
    list.textContent = "";
    for (const name of celkit.files()) {
      const item = document.createElement("li");
      item.textContent = name + " (" + celkit.getFile(name).length + " bytes)";
      const remove = document.createElement("button");
      remove.textContent = "remove";
      remove.addEventListener("click", () => celkit.removeFile(name));
      item.appendChild(remove);
      list.appendChild(item);
    }
  }

  async function addFiles(fileList) {
    for (const file of fileList) celkit.putFile(file.name, await file.arrayBuffer());
  }
  $("pick").addEventListener("change", (e) => addFiles(e.target.files));
  const drop = $("drop");
  drop.addEventListener("dragover", (e) => {
    e.preventDefault();
    drop.classList.add("over");
  });
  drop.addEventListener("dragleave", () => drop.classList.remove("over"));
  drop.addEventListener("drop", (e) => {
    e.preventDefault();
    drop.classList.remove("over");
    addFiles(e.dataTransfer.files);
  });

  function download(name, blob) {
    const link = document.createElement("a");
    link.href = URL.createObjectURL(blob);
    link.download = name;
    link.textContent = name;
    return link;
  }

  function offerDownloads(written) {
    const list = $("downloads");
    list.textContent = "";
    const names = Object.keys(written).sort();
    for (const name of names) {
      const item = document.createElement("li");
      item.appendChild(download(name, new Blob([written[name]])));
      list.appendChild(item);
    }
    if (names.length > 1) {
      const item = document.createElement("li");
      item.appendChild(download("celkit-output.zip", zip(names.map((n) => [n, written[n]]))));
      list.appendChild(item);
    }
  }

  // The scale: the largest whole number that fits the view, at least 1.
  function fit() {
    const full = document.fullscreenElement === view;
    const width = full ? window.innerWidth : view.clientWidth;
    const height = full ? window.innerHeight : Math.max(480, window.innerHeight - view.getBoundingClientRect().top - 16);
    const scale = Math.max(1, Math.floor(Math.min(width / celkit.width, height / celkit.height)));
    canvas.style.width = celkit.width * scale + "px";
    canvas.style.height = celkit.height * scale + "px";
  }
  window.addEventListener("resize", fit);
  document.addEventListener("fullscreenchange", fit);
  fit();

  celkit.attach(canvas);
  celkit.listen((what, run) => {
    if (what === "files") listFiles();
    if (what === "screen") canvas.focus();
    if (what === "end") {
      $("run").disabled = false;
      $("stop").disabled = true;
      $("console").textContent = run.result.console;
      $("status").textContent = run.name + " ended with status " + run.result.status;
      offerDownloads(run.result.written);
    }
  });

  // Keys go to the program while its screen has the focus, the browser's
  // own (Tab, Backspace, F1-F12, the arrows' scrolling) included.
  const onKey = (down) => (event) => {
    if (celkit.physicalKey(event, down)) event.preventDefault();
  };
  canvas.addEventListener("keydown", onKey(true));
  canvas.addEventListener("keyup", onKey(false));
  canvas.addEventListener("blur", () => celkit.releaseKeys());
  window.addEventListener("pagehide", () => celkit.close());

  $("run").addEventListener("click", () => {
    const name = programSelect.value;
    const args = words(argsInput.value);
    const expected = counts[name];
    if (expected === undefined || args.length === expected || name.startsWith("cel") || name.startsWith("png")) {
      for (const [file, role] of args.length ? inputs[name](args) : []) {
        if (file !== undefined && celkit.getFile(file) === undefined) {
          $("status").textContent = "Pick the file " + file + ": " + name + " reads it as its " + role + ".";
          return;
        }
      }
    }
    $("console").textContent = "";
    $("downloads").textContent = "";
    $("status").textContent = name + " is running";
    $("run").disabled = true;
    $("stop").disabled = false;
    celkit.start(name, args);
  });
  $("stop").addEventListener("click", () => celkit.close());
  $("fullscreen").addEventListener("click", () => view.requestFullscreen().then(() => canvas.focus()));
  $("shot").addEventListener("click", async () => {
    const blob = await celkit.screenshot();
    download("celkit-screen.png", blob).click();
  });

  const isolation = window.celkitIsolation || { isolated: false, why: "isolate.js did not run" };
  if (!isolation.isolated && !isolation.reloading) {
    $("isolation").textContent = isolation.why;
    $("isolation").hidden = false;
    $("run").disabled = true;
  }

  // A zip archive of `entries` ([name, bytes]), stored without compression.
  function zip(entries) {
    const crcTable = new Uint32Array(256).map((_, n) => {
      let c = n;
      for (let k = 0; k < 8; ++k) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
      return c >>> 0;
    });
    const crc32 = (bytes) => {
      let c = 0xffffffff;
      for (const b of bytes) c = crcTable[(c ^ b) & 0xff] ^ (c >>> 8);
      return (c ^ 0xffffffff) >>> 0;
    };
    const parts = [];
    const central = [];
    let offset = 0;
    const header = (size, fill) => {
      const bytes = new Uint8Array(size);
      fill(new DataView(bytes.buffer));
      return bytes;
    };
    for (const [name, data] of entries) {
      const nameBytes = new TextEncoder().encode(name);
      const crc = crc32(data);
      const local = header(30, (v) => {
        v.setUint32(0, 0x04034b50, true);
        v.setUint16(4, 10, true);
        v.setUint32(14, crc, true);
        v.setUint32(18, data.length, true);
        v.setUint32(22, data.length, true);
        v.setUint16(26, nameBytes.length, true);
      });
      central.push([
        header(46, (v) => {
          v.setUint32(0, 0x02014b50, true);
          v.setUint16(4, 20, true);
          v.setUint16(6, 10, true);
          v.setUint32(16, crc, true);
          v.setUint32(20, data.length, true);
          v.setUint32(24, data.length, true);
          v.setUint16(28, nameBytes.length, true);
          v.setUint32(42, offset, true);
        }),
        nameBytes,
      ]);
      parts.push(local, nameBytes, data);
      offset += 30 + nameBytes.length + data.length;
    }
    let centralSize = 0;
    for (const [h, n] of central) {
      parts.push(h, n);
      centralSize += h.length + n.length;
    }
    parts.push(
      header(22, (v) => {
        v.setUint32(0, 0x06054b50, true);
        v.setUint16(8, entries.length, true);
        v.setUint16(10, entries.length, true);
        v.setUint32(12, centralSize, true);
        v.setUint32(16, offset, true);
      })
    );
    return new Blob(parts, { type: "application/zip" });
  }
})();
