// The page around the program: it fetches and compiles the program and its data set while the
// start overlay is up, starts an instance of it at a click or a key (a browser lets a page make
// sound only after a gesture), hands it the command line the address gives, and shows the
// closing screen when it ends. Each play is a fresh instance of the compiled program, as each run
// of the native program is a fresh process.
//
// window.zobravine is the page's interface for scripts (the browser tests and the benchmark
// drive it over the DevTools protocol): `options`, more options for every play (the overlay's,
// Play again's); play(extraArguments) starts the program at once with those and more; hold()
// keeps it waiting at its next frame hand-over and release() lets it go on; state() says where
// the page is, and frameTimes() how long the program worked between two of its waits (a frame,
// while it plays at its pace).
"use strict";

(() => {
  const element = (id) => document.getElementById(id);
  const canvas = element("canvas");
  const startOverlay = element("start");
  const endOverlay = element("end");
  const playButton = element("play");
  const progress = element("progress");
  const endText = element("end-text");
  const endDetail = element("end-detail");
  const againButton = element("again");
  const fullscreenButton = element("fullscreen");

  // The options the address gives: ?start=FRAME and ?scene=N, handed to the program as its
  // command line would take them (`--start FRAME`, and the scene after `--`, so that no value is
  // ever read as an option); the program checks them as it checks its command line, and a value
  // it refuses ends it with its one line on the closing screen. Only a value too long for any
  // frame or scene number is refused here, before it takes room on the program's stack.
  const longestValue = 40;

  function addressArguments(search) {
    const query = new URLSearchParams(search);
    for (const name of ["start", "scene"]) {
      if (query.has(name) && query.get(name).length > longestValue) {
        throw new Error(`the address's ${name} is longer than ${longestValue} characters`);
      }
    }
    const options = [];
    if (query.has("start")) options.push("--start", query.get("start"));
    const scene = query.has("scene") ? ["--", query.get("scene")] : [];
    return { options, scene };
  }

  // The program and its data, fetched once and kept for every play.
  let program = null;
  const loading = (async () => {
    const wasm = WebAssembly.compileStreaming(fetch("zobravine.wasm")).catch(async () => {
      // A server that sends the wasm with another type: compiled from its bytes instead.
      const response = await fetch("zobravine.wasm");
      if (!response.ok) throw new Error(`zobravine.wasm: ${response.status} ${response.statusText}`);
      return WebAssembly.compile(await response.arrayBuffer());
    });
    const data = fetch("zobravine.data").then((response) => {
      if (!response.ok) throw new Error(`zobravine.data: ${response.status} ${response.statusText}`);
      return response.arrayBuffer();
    });
    program = { module: await wasm, data: await data };
  })();

  loading.then(
    () => {
      playButton.disabled = false;
      playButton.textContent = "Play";
      playButton.focus();
    },
    (error) => {
      playButton.textContent = "Cannot load";
      progress.textContent = `The demo could not be loaded: ${error.message}`;
      progress.classList.add("error");
    },
  );

  // ---- One run of the program

  let run = null;  // the instance playing, with what the page keeps of it

  class Run {
    constructor(argumentsList) {
      this.argumentsList = argumentsList;
      this.startedAt = performance.now();
      this.firstFrameAt = null;
      this.lastError = "";
      this.held = null;  // while held: the resolver that lets the program go on
      this.holding = false;
      this.ended = false;
      this.status = null;
      // The program's time from the end of one wait to the next: a frame's, while it plays at
      // its pace (a pause polls, and a seek looks at its events, through waits too).
      this.frameTimes = [];
      this.wokeAt = null;
      this.soundHeldNow = null;
      this.mostSoundHeld = 0;
    }

    // The program's wait at a frame hand-over, for `milliseconds` of wall time: its picture is
    // on the canvas.
    wait(milliseconds) {
      const now = performance.now();
      if (this.firstFrameAt === null) this.firstFrameAt = now;
      if (this.wokeAt !== null) this.frameTimes.push(now - this.wokeAt);
      return new Promise((resolve) => {
        const goOn = () => {
          if (this.holding) {
            this.held = resolve;
            return;
          }
          this.wokeAt = performance.now();
          resolve();
        };
        setTimeout(goOn, Math.max(0, milliseconds));
      });
    }

    // The sound waiting for the device, in seconds, as the program tells it at each frame.
    soundHeld(seconds) {
      this.soundHeldNow = seconds;
      this.mostSoundHeld = Math.max(this.mostSoundHeld, seconds);
    }

    hold() {
      this.holding = true;
    }

    release() {
      this.holding = false;
      if (this.held) {
        const resolve = this.held;
        this.held = null;
        this.wokeAt = performance.now();
        resolve();
      }
    }
  }

  const scripting = { options: [] };

  function play(extraArguments = []) {
    if (!program || (run && !run.ended)) return false;
    let address;
    try {
      address = addressArguments(window.location.search);
    } catch (error) {
      showEnd(`The demo cannot start: ${error.message}.`, "");
      return false;
    }
    const argumentsList = [...address.options, ...scripting.options.map(String), ...extraArguments.map(String),
      ...address.scene];
    const thisRun = new Run(argumentsList);
    run = thisRun;
    startOverlay.hidden = true;
    endOverlay.hidden = true;
    canvas.focus();
    watchMouse();
    createZobravine({
      canvas,
      page: thisRun,
      instantiateWasm(imports, receive) {
        WebAssembly.instantiate(program.module, imports).then((instance) => receive(instance, program.module));
        return {};
      },
      getPreloadedPackage: () => program.data,
      print: (text) => console.log(text),
      printErr: (text) => {
        console.error(text);
        if (text.startsWith("zobravine:")) thisRun.lastError = text;
      },
      onExit: (status) => finish(thisRun, status),
      onAbort: (what) => finish(thisRun, null, String(what)),
    }).then((instance) => {
      thisRun.instance = instance;
      instance.callMain(argumentsList);
    }, (error) => finish(thisRun, null, String(error)));
    return true;
  }

  function finish(thisRun, status, failure) {
    if (thisRun.ended) return;
    thisRun.ended = true;
    thisRun.status = status;
    thisRun.release();
    if (document.fullscreenElement) document.exitFullscreen().catch(() => {});
    if (status === 0 || (status === null && !failure)) {
      showEnd("The demo has ended.", "");
    } else {
      showEnd("The demo stopped.", thisRun.lastError || failure || `It ended with status ${status}.`);
    }
  }

  // The closing screen, with `detail` (the program's one line) under its text when there is one.
  function showEnd(text, detail) {
    endText.textContent = text;
    endDetail.textContent = detail;
    endDetail.hidden = !detail;
    stopWatchingMouse();
    startOverlay.hidden = true;
    endOverlay.hidden = false;
    againButton.focus();
  }

  // The program ends by unwinding its stack with a throw (emscripten's ExitStatus), which is no
  // error of the page's.
  window.addEventListener("error", (event) => {
    if (event.error && event.error.name === "ExitStatus") event.preventDefault();
  });

  // ---- Starting

  function startFromOverlay(event) {
    if (startOverlay.hidden || !program) return;
    event.preventDefault();
    play();
  }

  playButton.addEventListener("click", startFromOverlay);
  startOverlay.addEventListener("click", startFromOverlay);
  againButton.addEventListener("click", (event) => {
    event.preventDefault();
    event.stopPropagation();
    play();
  });
  // Keys that belong to the browser: reload, full screen, moving the focus, and its shortcuts
  // with Ctrl, Alt or the Meta key (but Alt+Enter, the program's full screen). While the demo
  // plays they go by the program, whose window layer would keep them.
  function browserKey(event) {
    return event.ctrlKey || event.metaKey || (event.altKey && event.key !== "Enter") ||
      ["F5", "F11", "Tab"].includes(event.key);
  }

  window.addEventListener("keydown", (event) => {
    if (run && !run.ended && browserKey(event)) event.stopImmediatePropagation();
  }, true);

  // Any other key starts the demo, but Escape, which a browser does not count as a gesture that
  // may start sound, and F12, a browser's developer tools.
  window.addEventListener("keydown", (event) => {
    if (!startOverlay.hidden && !browserKey(event) && !["Escape", "F12"].includes(event.key)) {
      startFromOverlay(event);
    }
  });

  // ---- Full screen

  fullscreenButton.addEventListener("click", () => {
    if (document.fullscreenElement) {
      document.exitFullscreen().catch(() => {});
    } else {
      document.documentElement.requestFullscreen().catch(() => {});
    }
    canvas.focus();
  });
  document.addEventListener("fullscreenchange", () => {
    const full = Boolean(document.fullscreenElement);
    fullscreenButton.title = full ? "Leave full screen" : "Full screen";
    fullscreenButton.setAttribute("aria-label", fullscreenButton.title);
  });

  // While the demo plays, the pointer and the button hide when the mouse rests.
  let idleTimer = 0;
  function awake() {
    document.body.classList.remove("idle");
    clearTimeout(idleTimer);
    idleTimer = setTimeout(() => document.body.classList.add("idle"), 2000);
  }
  function watchMouse() {
    window.addEventListener("mousemove", awake);
    awake();
  }
  function stopWatchingMouse() {
    window.removeEventListener("mousemove", awake);
    clearTimeout(idleTimer);
    document.body.classList.remove("idle");
  }

  // ---- For scripts

  window.zobravine = Object.assign(scripting, {
    play,
    hold: () => run && run.hold(),
    release: () => run && run.release(),
    state: () => ({
      loaded: Boolean(program),
      playing: Boolean(run && !run.ended),
      held: Boolean(run && run.held),
      ended: Boolean(run && run.ended),
      status: run ? run.status : null,
      argumentsList: run ? run.argumentsList : null,
      framesPaced: run ? run.frameTimes.length + (run.firstFrameAt === null ? 0 : 1) : 0,
      firstFrameMs: run && run.firstFrameAt !== null ? run.firstFrameAt - run.startedAt : null,
      startOverlay: !startOverlay.hidden,
      endOverlay: !endOverlay.hidden,
      audio: run && run.instance && run.instance.SDL2 && run.instance.SDL2.audioContext
        ? run.instance.SDL2.audioContext.state : null,
      soundHeld: run ? run.soundHeldNow : null,
      mostSoundHeld: run ? run.mostSoundHeld : null,
    }),
    frameTimes: () => (run ? run.frameTimes : []),
  });
})();
