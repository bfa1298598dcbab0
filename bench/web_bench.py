#!/usr/bin/env -S /usr/bin/python3
"""The browser build's figures, in headless Chromium on this machine (scripts/web --bench runs
it on the site it has just built). A benchmark: it reports, it fails nothing.

- the bytes a visitor downloads, as the server sends them (gzip), file by file;
- the time from opening the page to its Play button, and from the click to the first frame;
- a whole loop (power-on to the restart) with the Nuked core and the README's keys: the frames
  dropped at 60 Hz (the window's count: handed over more than one refresh late), the audio
  underruns, and each scene's mean and worst frame time (the program's work on a frame, between
  two of its waits), scenes told apart by the native program's trace of the same run.

    bench/web_bench.py [--native build/zobravine] [--site build-web/site] [--frames N]"""

import argparse
import json
import os
import re
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
sys.path.insert(0, os.path.join(ROOT, "tests", "web"))
sys.path.insert(0, os.path.join(ROOT, "web"))

import browser  # noqa: E402
import serve  # noqa: E402

README_KEYS = "400:space,800:space"
SCENES = ["8086", "persp", "land", "homer", "cog2d", "cog3d", "lisa", "plasma", "tower", "rotozoom", "chip",
          "ship", "parallax", "credits"]
RESTART = 29


def native_states(native, frames):
    """scene_state at every frame of the native run with the README's keys."""
    with tempfile.TemporaryDirectory(prefix="zobravine-web-bench-") as folder:
        path = os.path.join(folder, "trace.jsonl")
        subprocess.run([native, "--headless", "--keys", README_KEYS, "--frames", str(frames), "--trace", path],
                       check=True, stdout=subprocess.DEVNULL)
        with open(path) as file:
            return [json.loads(line)["watch"]["scene_state"] for line in file]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--native", default=os.path.join(ROOT, "build", "zobravine"))
    parser.add_argument("--site", default=os.path.join(ROOT, "build-web", "site"))
    parser.add_argument("--frames", type=int, help="frames to play (default: the whole loop)")
    options = parser.parse_args()

    states = native_states(options.native, 25000)
    loop = states.index(RESTART) + 1 if RESTART in states else len(states)
    frames = options.frames or loop

    server = serve.start(options.site, quiet=True)
    address = "http://127.0.0.1:%d/" % server.server_address[1]
    chromium = browser.Browser()
    try:
        page = chromium.new_page()
        opened = time.monotonic()
        page.open(address)
        page.wait_for("window.zobravine && zobravine.state().loaded", timeout=120, interval=0.01)
        ready = time.monotonic() - opened
        page.evaluate("zobravine.options = %s" % json.dumps(["--keys", README_KEYS, "--frames", str(frames), "--stats"]))
        box = page.evaluate("(() => { const r = document.getElementById('play').getBoundingClientRect();"
                            " return [r.x + r.width / 2, r.y + r.height / 2]; })()")
        page.click(*box)
        page.wait_for("zobravine.state().firstFrameMs !== null", timeout=30, interval=0.01)
        first_frame = page.evaluate("zobravine.state().firstFrameMs")
        print("playing %d frames (%.0f s)..." % (frames, frames / 60), file=sys.stderr)
        page.wait_for("zobravine.state().ended", timeout=frames / 30 + 120, interval=1)
        times = page.evaluate("zobravine.frameTimes()")
        page.pump(1)
    finally:
        chromium.close()
        server.shutdown()

    stats = next((text for kind, text in page.console if "frames in" in text), "")
    dropped = re.search(r"(\d+) dropped, (\d+) audio underruns", stats)
    downloaded = {url.rsplit("/", 1)[-1] or "index.html": response["bytes"] for url, response in page.responses.items()}

    print("| measure | figure |")
    print("|---|---|")
    total = sum(size or 0 for size in downloaded.values())
    detail = ", ".join("%s %.0f kB" % (name, (size or 0) / 1000) for name, size in sorted(downloaded.items(), key=lambda i: -(i[1] or 0)))
    print("| bytes downloaded (gzip, as served) | %.2f MB (%s) |" % (total / 1e6, detail))
    print("| opening the page to its Play button | %.0f ms |" % (ready * 1000))
    print("| the click to the first frame | %.0f ms |" % first_frame)
    if dropped:
        print("| whole loop, Nuked (%d frames from power-on) | %s dropped at 60 Hz, %s audio underruns |"
              % (frames, dropped.group(1), dropped.group(2)))
    # frameTimes()[k] is the work that led from the k-th paced frame to the next.
    for scene, name in enumerate(SCENES):
        runner = 2 * scene + 2
        work = [times[k] for k in range(len(times)) if k + 1 < len(states) and states[k + 1] == runner]
        if work:
            print("| scene %d (%s), %d frames | mean %.2f ms, worst %.2f ms |"
                  % (scene, name, len(work), sum(work) / len(work), max(work)))


if __name__ == "__main__":
    main()
