#!/usr/bin/env -S /usr/bin/python3
"""The browser build as a visitor gets it: build-web/site served from 127.0.0.1 by web/serve.py
and played in headless Chromium, driven over the DevTools protocol. The native program is the
reference: for the same options the page's trace (written to the console through /dev/stdout)
must equal the native --trace line for line, and the canvas as the compositor shows it must have
the picture checksum the native trace gives that frame.

    tests/web/test_page.py [--native build/zobravine] [--site build-web/site]

scripts/test runs it after scripts/web; it ends with one line, "web: N passed, N failed"."""

import argparse
import http.client
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(ROOT, "web"))

import browser  # noqa: E402
import png  # noqa: E402
import serve  # noqa: E402

NATIVE = os.path.join(ROOT, "build", "zobravine")
SITE = os.path.join(ROOT, "build-web", "site")
# The README's keys: the two READ ME pages of the intro turned.
README_KEYS = "400:space,800:space"


def native_trace(*options):
    """The native program's trace, headless, for these options: a list of lines."""
    with tempfile.TemporaryDirectory(prefix="zobravine-web-test-") as folder:
        path = os.path.join(folder, "trace.jsonl")
        subprocess.run([NATIVE, "--headless", "--trace", path, *options], check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, timeout=300)
        with open(path) as file:
            return file.read().splitlines()


def records(lines):
    return [json.loads(line) for line in lines]


def native_frame(line):
    return json.loads(line)["frame"]


def first_frame_of(trace_records, scene_state):
    """The frame at which a scene's runner begins: its state, its timer at 0. (The intro's close
    steps pass through the low states with its own timer.)"""
    for record in trace_records:
        if record["watch"]["scene_state"] == scene_state and record["watch"]["scene_timer"] == 0:
            return record["frame"]
    raise AssertionError("the native trace never reaches scene_state %d" % scene_state)


class Session:
    """The server and the browser, one of each for the whole run."""

    server = None
    browser = None
    address = None


def setUpModule():
    Session.server = serve.start(SITE, quiet=True)
    Session.address = "http://127.0.0.1:%d/" % Session.server.server_address[1]
    Session.browser = browser.Browser()


def tearDownModule():
    if Session.browser:
        Session.browser.close()
    if Session.server:
        Session.server.shutdown()
        Session.server.server_close()


class PageTest(unittest.TestCase):
    def open_page(self, query="", options=()):
        """A fresh tab on the page, the program loaded; `options` go with every play."""
        page = Session.browser.new_page()
        self.addCleanup(page.close)
        page.open(Session.address + query)
        page.wait_for("window.zobravine && zobravine.state().loaded", timeout=60)
        page.evaluate("zobravine.options = %s" % json.dumps(list(options)))
        return page

    def trace(self, page):
        page.pump()
        return [text for kind, text in page.console if kind == "log" and text.startswith('{"frame":')]

    def last_record(self, page):
        lines = self.trace(page)
        return json.loads(lines[-1]) if lines else None

    def wait_for_record(self, page, predicate, timeout=120):
        """Waits until a trace line satisfies `predicate`; returns its record."""
        deadline = time.monotonic() + timeout
        seen = 0
        while True:
            # Asked first: every line the program wrote before it ended has come by then.
            ended = page.evaluate("zobravine.state().ended")
            lines = self.trace(page)
            for line in lines[seen:]:
                record = json.loads(line)
                if predicate(record):
                    return record
            seen = len(lines)
            if ended:
                self.fail("the program ended before the frame looked for came")
            if time.monotonic() > deadline:
                self.fail("no such frame in %d s (last: %s)" % (timeout, lines[-1][:120] if lines else "none"))
            page.pump(0.05)

    def capture_held(self, page):
        """Holds the program at its next frame hand-over, captures the canvas and lets it go on:
        (the trace's record of the frame on the canvas, the capture's size, its checksum)."""
        page.evaluate("zobravine.hold()")
        page.wait_for("zobravine.state().held", timeout=30, interval=0.01)
        # The trace line of the frame on the canvas came before the wait that holds it.
        record = self.last_record(page)
        width, height, crc = png.picture_crc(page.screenshot())
        page.evaluate("zobravine.release()")
        return record, (width, height), crc

    def page_errors(self, page):
        page.pump()
        # The program's exit unwinds by a throw of ExitStatus: that is how it ends, no error.
        return [error for error in page.exceptions if error and "ExitStatus" not in error]

    # ---- The tests

    def test_the_page_plays_the_native_frames_and_sound(self):
        options = ["--keys", README_KEYS, "--frames", "3000"]
        native = native_trace(*options)
        by_frame = {record["frame"]: record for record in records(native)}
        scene_8086 = first_frame_of(by_frame.values(), 2)
        page = self.open_page(options=options + ["--trace", "/dev/stdout"])
        self.assertTrue(page.evaluate("zobravine.play()", gesture=True))

        # The split window sliding open over the 8086 scene (60 frames from its start), then the
        # scene with the window gone.
        captures = []
        self.wait_for_record(page, lambda r: r["frame"] >= scene_8086 + 15)
        captures.append(self.capture_held(page))
        self.wait_for_record(page, lambda r: r["frame"] >= scene_8086 + 400)
        captures.append(self.capture_held(page))
        audio = page.evaluate("zobravine.state()")
        page.wait_for("zobravine.state().ended", timeout=180, interval=0.5)
        state = page.evaluate("zobravine.state()")

        web = self.trace(page)
        self.assertEqual(len(web), len(native))
        for number, (line, expected) in enumerate(zip(web, native)):
            self.assertEqual(line, expected, "trace line %d" % number)
        split, scene = captures
        self.assertTrue(0 < split[0]["line_compare"] < 479, split[0])
        self.assertEqual(scene[0]["line_compare"], 480, scene[0])
        for record, size, crc in captures:
            self.assertEqual(size, (640, 480))
            self.assertEqual(crc, by_frame[record["frame"]]["picture"], "the canvas at frame %d" % record["frame"])

        self.assertEqual(audio["audio"], "running")
        # Sound waited for the device, and never more than the feed lets it hold before it drops
        # the oldest: what it starts the device with (a period, a frame and a margin) and a
        # quarter of a second of a device that stalls.
        self.assertGreater(audio["soundHeld"], 0)
        self.assertLess(state["mostSoundHeld"], 0.25 + 0.1)
        self.assertEqual(state["status"], 0)
        self.assertEqual(self.page_errors(page), [])

    def test_the_address_gives_the_scene_and_the_start_frame(self):
        options = ["--keys", README_KEYS, "--frames", "2050"]
        native = native_trace(*options, "--start", "1650", "9")
        by_frame = {record["frame"]: record for record in records(native)}
        page = self.open_page("?scene=9&start=1650", options=options + ["--trace", "/dev/stdout"])
        self.assertTrue(page.evaluate("zobravine.play()", gesture=True))
        rotozoom = first_frame_of(by_frame.values(), 20)
        self.wait_for_record(page, lambda r: r["frame"] >= rotozoom + 150)
        record, size, crc = self.capture_held(page)
        page.wait_for("zobravine.state().ended", timeout=120, interval=0.5)

        self.assertEqual(self.trace(page), native)
        self.assertEqual(json.loads(native[0])["frame"], 1650)
        self.assertEqual(record["watch"]["scene_state"], 20)  # the rotozoom's runner
        self.assertEqual(size, (640, 480))
        self.assertEqual(crc, by_frame[record["frame"]]["picture"], "the canvas at frame %d" % record["frame"])
        self.assertEqual(self.page_errors(page), [])

    def test_a_visitor_starts_turns_the_pages_ends_and_plays_again(self):
        native = records(native_trace("--keys", README_KEYS, "--frames", "1000"))
        first_page = native[399]["picture"]  # the intro waits on each page for a key
        second_page = native[799]["picture"]
        self.assertNotEqual(first_page, second_page)

        page = self.open_page(options=["--trace", "/dev/stdout"])
        self.assertTrue(page.evaluate("zobravine.state().startOverlay"))
        box = page.evaluate("(() => { const r = document.getElementById('play').getBoundingClientRect();"
                            " return [r.x + r.width / 2, r.y + r.height / 2]; })()")
        page.click(*box)
        page.wait_for("zobravine.state().playing", timeout=10)
        self.assertFalse(page.evaluate("zobravine.state().startOverlay"))

        # Each page read for half a second, as a visitor would: the intro empties the keyboard
        # when it puts a page up, so a key at that very moment is not seen.
        shown = self.wait_for_record(page, lambda r: r["picture"] == first_page, timeout=60)
        self.wait_for_record(page, lambda r: r["frame"] >= shown["frame"] + 30)
        page.key("space")
        shown = self.wait_for_record(page, lambda r: r["picture"] == second_page, timeout=10)
        self.wait_for_record(page, lambda r: r["frame"] >= shown["frame"] + 30)
        page.key("space")
        # The 8086 scene's runner, its timer counting from 0 (the intro's close passes state 2
        # with the intro's own count, above 120).
        self.wait_for_record(page, lambda r: r["watch"]["scene_state"] == 2 and 10 <= r["watch"]["scene_timer"] < 100,
                             timeout=60)
        self.assertEqual(page.evaluate("zobravine.state().audio"), "running")
        page.key("esc")
        page.wait_for("zobravine.state().ended", timeout=10)

        state = page.evaluate("zobravine.state()")
        self.assertEqual(state["status"], 0)
        self.assertTrue(state["endOverlay"])
        self.assertEqual(page.evaluate("document.getElementById('end-text').textContent"), "The demo has ended.")
        box = page.evaluate("(() => { const r = document.getElementById('again').getBoundingClientRect();"
                            " return r.width > 0 ? [r.x + r.width / 2, r.y + r.height / 2] : null; })()")
        self.assertIsNotNone(box, "the closing screen has its Play again button")
        played = len(self.trace(page))
        page.click(*box)
        page.wait_for("zobravine.state().playing", timeout=10)
        # A new run from power-on: frame 0 again.
        record = self.wait_for_record(page, lambda r: r["frame"] == 0, timeout=10)
        self.assertEqual(record, native[0])
        self.assertGreater(len(self.trace(page)), played)
        self.assertEqual(self.page_errors(page), [])

    def test_the_host_keys_work_as_in_the_window(self):
        options = ["--keys", README_KEYS, "--frames", "4000"]
        native_lines = native_trace(*options)
        native = {record["frame"]: record for record in records(native_lines)}
        scene_8086 = first_frame_of(native.values(), 2)
        downloads = tempfile.mkdtemp(prefix="zobravine-web-downloads-")
        self.addCleanup(shutil.rmtree, downloads, True)
        Session.browser.call("Browser.setDownloadBehavior", behavior="allow", downloadPath=downloads)
        page = self.open_page(options=options + ["--start", str(scene_8086 + 50), "--trace", "/dev/stdout"])
        page.evaluate("zobravine.play()", gesture=True)
        self.wait_for_record(page, lambda r: r["frame"] >= scene_8086 + 100)

        def settled():
            """The trace's length once it has stopped growing for half a second."""
            count = len(self.trace(page))
            while True:
                page.pump(0.5)
                if len(self.trace(page)) == count:
                    return count
                count = len(self.trace(page))

        # Pause: virtual time stands still; F6 lets one frame through; Pause again goes on.
        page.key("pause")
        paused_at = settled()
        time.sleep(0.5)
        self.assertEqual(len(self.trace(page)), paused_at)
        page.key("f6")
        self.assertEqual(settled(), paused_at + 1)
        page.key("pause")
        self.wait_for_record(page, lambda r: r["frame"] >= native_frame(self.trace(page)[paused_at]) + 30)

        # F1 and F9 draw over the picture and beside it, never into the trace's picture; off
        # again, the canvas is the picture.
        for key in ("f1", "f9"):
            page.key(key)
            page.pump(0.3)
            record, _, crc = self.capture_held(page)
            self.assertNotEqual(crc, native[record["frame"]]["picture"], key)
            page.key(key)
            page.pump(0.3)
            record, size, crc = self.capture_held(page)
            self.assertEqual((size, crc), ((640, 480), native[record["frame"]]["picture"]), key)

        # F12 offers the frame on the canvas as a PNG download: the frame's own picture.
        page.key("f12")
        deadline = time.monotonic() + 20
        while not [name for name in os.listdir(downloads) if name.endswith(".png")]:
            self.assertLess(time.monotonic(), deadline, "no download came")
            time.sleep(0.1)
        name = [name for name in os.listdir(downloads) if name.endswith(".png")][0]
        frame = int(name[len("zobravine-"):-len(".png")])
        with open(os.path.join(downloads, name), "rb") as file:
            self.assertEqual(png.picture_crc(file.read()), (640, 480, native[frame]["picture"]))

        # F8 seeks to the next scene, the perspective's (states 3 and 4).
        page.key("f8")
        self.wait_for_record(page, lambda r: r["watch"]["scene_state"] in (3, 4), timeout=20)
        # None of it changed a frame: every line is the native run's.
        for line in self.trace(page):
            self.assertEqual(line, native_lines[native_frame(line)])
        self.assertEqual(self.page_errors(page), [])

    def test_an_address_refused_ends_on_the_closing_screen_with_its_line(self):
        cases = [
            # The program's own check, as on its command line.
            ("?start=soon", "zobravine: --start needs a whole number, got 'soon'"),
            ("?start=-5", "zobravine: --start needs a whole number, got '-5'"),
            # The page's: no frame or scene number is that long.
            ("?scene=" + "9" * 41, ""),
        ]
        for query, line in cases:
            with self.subTest(query=query[:20]):
                page = self.open_page(query)
                page.evaluate("zobravine.play()", gesture=True)
                page.wait_for("zobravine.state().endOverlay", timeout=20)
                self.assertEqual(page.evaluate("document.getElementById('end-detail').textContent"), line)
                if line:
                    self.assertEqual(page.evaluate("zobravine.state().status"), 2)
                else:
                    self.assertEqual(page.evaluate("document.getElementById('end-text').textContent"),
                                     "The demo cannot start: the address's scene is longer than 40 characters.")

    def test_a_key_removes_the_start_overlay_and_the_button_toggles_full_screen(self):
        page = self.open_page()
        page.key("esc")  # not a gesture a browser lets start sound
        page.pump(0.3)
        self.assertTrue(page.evaluate("zobravine.state().startOverlay"))
        page.key("space")
        page.wait_for("zobravine.state().playing", timeout=10)
        self.assertFalse(page.evaluate("zobravine.state().startOverlay"))
        page.wait_for("zobravine.state().audio === 'running'", timeout=10)

        button = page.evaluate("(() => { const r = document.getElementById('fullscreen').getBoundingClientRect();"
                               " return [r.x + r.width / 2, r.y + r.height / 2]; })()")
        page.call("Input.dispatchMouseEvent", type="mouseMoved", x=button[0], y=button[1])
        for full in (True, False):
            page.click(*button)
            page.wait_for("Boolean(document.fullscreenElement) === %s" % ("true" if full else "false"), timeout=5)
        self.assertTrue(page.evaluate("zobravine.state().playing"))

    def test_a_scene_in_the_address_is_never_read_as_an_option(self):
        page = self.open_page("?scene=" + "--frames=1")
        page.evaluate("zobravine.play()", gesture=True)
        # Handed to the demo as its scene, which it reads as a number: not one, so scene 0.
        deadline = time.monotonic() + 20
        while not any("Selected scene 0." in text for _, text in page.console):
            self.assertLess(time.monotonic(), deadline, page.console)
            page.pump(0.1)
        self.assertTrue(page.evaluate("zobravine.state().playing"))


class MissingFileTest(unittest.TestCase):
    """A site with one of the program's files missing: the page names it, in one line."""

    def test_a_missing_file_is_named(self):
        for missing in ("zobravine.data", "zobravine.wasm"):
            with self.subTest(missing=missing), tempfile.TemporaryDirectory(prefix="zobravine-web-site-") as site:
                for name in os.listdir(SITE):
                    if name != missing:
                        shutil.copy(os.path.join(SITE, name), site)
                server = serve.start(site, quiet=True)
                try:
                    page = Session.browser.new_page()
                    try:
                        page.open("http://127.0.0.1:%d/" % server.server_address[1])
                        page.wait_for("document.getElementById('play').textContent === 'Cannot load'", timeout=30)
                        self.assertEqual(page.evaluate("document.getElementById('progress').textContent"),
                                         "The demo could not be loaded: %s: 404 Not Found" % missing)
                        self.assertTrue(page.evaluate("document.getElementById('play').disabled"))
                    finally:
                        page.close()
                finally:
                    server.shutdown()
                    server.server_close()


class ServerTest(unittest.TestCase):
    """web/serve.py, as a browser asks it."""

    def fetch(self, path, gzip=True):
        connection = http.client.HTTPConnection("127.0.0.1", Session.server.server_address[1], timeout=10)
        connection.request("GET", path, headers={"Accept-Encoding": "gzip"} if gzip else {})
        response = connection.getresponse()
        body = response.read()
        connection.close()
        return response, body

    def test_the_site_is_served_with_its_types_and_gzip(self):
        with open(os.path.join(SITE, "zobravine.wasm"), "rb") as file:
            wasm = file.read()
        for gzip in (True, False):
            with self.subTest(gzip=gzip):
                response, body = self.fetch("/zobravine.wasm", gzip)
                self.assertEqual(response.status, 200)
                self.assertEqual(response.getheader("Content-Type"), "application/wasm")
                self.assertEqual(response.getheader("Content-Encoding"), "gzip" if gzip else None)
                self.assertEqual(zlib.decompress(body, 31) if gzip else body, wasm)
        response, _ = self.fetch("/")
        self.assertEqual((response.status, response.getheader("Content-Type")), (200, "text/html; charset=utf-8"))

    def test_nothing_outside_the_site_is_served(self):
        # Each names a file that is there, beside the site or above it.
        for path in ("/../zobravine.js", "/%2e%2e/zobravine.wasm", "/..%2f..%2fREADME.md", "/../../README.md",
                     "//" + os.path.join(ROOT, "README.md").lstrip("/")):
            with self.subTest(path=path):
                self.assertEqual(self.fetch(path)[0].status, 404)


def main():
    global NATIVE, SITE
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--native", default=NATIVE)
    parser.add_argument("--site", default=SITE)
    parser.add_argument("tests", nargs="*", help="tests as CLASS or CLASS.NAME (default: all)")
    options = parser.parse_args()
    NATIVE, SITE = options.native, options.site
    loader = unittest.TestLoader()
    suite = (loader.loadTestsFromNames(["__main__." + name for name in options.tests])
             if options.tests else unittest.TestSuite([loader.loadTestsFromTestCase(case)
                                                       for case in (ServerTest, MissingFileTest, PageTest)]))
    result = unittest.TextTestRunner(verbosity=2).run(suite)
    failed = len(result.failures) + len(result.errors)
    print("web: %d passed, %d failed" % (result.testsRun - failed, failed))
    sys.exit(0 if result.wasSuccessful() else 1)


if __name__ == "__main__":
    main()
