"""Headless Chromium driven over the DevTools protocol on 127.0.0.1, for the browser tests and
the benchmark: one browser for a whole run, a fresh profile folder, a page (tab) per check.

The protocol is JSON over a WebSocket (Debian's python3-websocket); a reader thread hands each
answer to the call waiting for it and keeps the events for whoever looks for them."""

import base64
import json
import os
import queue
import shutil
import subprocess
import tempfile
import threading
import time

import websocket


class BrowserError(RuntimeError):
    pass


class Browser:
    """Chromium, headless, its DevTools endpoint on a free port of 127.0.0.1."""

    def __init__(self, executable="chromium", extra_flags=()):
        self.profile = tempfile.mkdtemp(prefix="zobravine-chromium-")
        flags = [
            "--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
            "--disable-background-networking", "--disable-component-update", "--disable-sync",
            "--user-data-dir=" + self.profile,
            "--remote-debugging-address=127.0.0.1", "--remote-debugging-port=0",
            # Sound starts without a gesture: the tests check that it plays.
            "--autoplay-policy=no-user-gesture-required",
            # A page that waits on a timer in the background is not slowed down.
            "--disable-background-timer-throttling", "--disable-renderer-backgrounding",
            "--disable-backgrounding-occluded-windows",
        ]
        if os.geteuid() == 0:
            flags.append("--no-sandbox")  # Chromium's sandbox refuses to run as root
        flags.extend(extra_flags)
        # Its messages go to a file: a pipe nobody reads would stop it once full.
        self.log_path = os.path.join(self.profile, "chromium.log")
        with open(self.log_path, "wb") as log:
            self.process = subprocess.Popen([executable, *flags, "about:blank"], stdin=subprocess.DEVNULL,
                                            stdout=log, stderr=log)
        try:
            self.socket = websocket.create_connection(self._endpoint(), timeout=None, suppress_origin=True)
        except Exception:
            self.close()
            raise
        self.next_id = 0
        self.lock = threading.Lock()
        self.waiting = {}
        self.events = {}
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()

    def _endpoint(self, timeout=30):
        # Chromium writes the port it chose and the browser's path into the profile.
        active = os.path.join(self.profile, "DevToolsActivePort")
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if self.process.poll() is not None:
                with open(self.log_path, errors="replace") as log:
                    raise BrowserError("chromium ended at start: " + log.read()[-2000:])
            try:
                with open(active) as file:
                    lines = file.read().split()
                if len(lines) >= 2:
                    return "ws://127.0.0.1:%s%s" % (lines[0], lines[1])
            except FileNotFoundError:
                pass
            time.sleep(0.05)
        raise BrowserError("chromium gave no DevTools port in %d s" % timeout)

    def _read(self):
        while True:
            try:
                message = json.loads(self.socket.recv())
            except Exception:
                with self.lock:
                    for answer in self.waiting.values():
                        answer.put({"error": {"message": "the browser closed the connection"}})
                    self.waiting.clear()
                return
            if "id" in message:
                with self.lock:
                    answer = self.waiting.pop(message["id"], None)
                if answer:
                    answer.put(message)
            else:
                with self.lock:
                    sink = self.events.get(message.get("sessionId"))
                if sink is not None:
                    sink.put(message)

    def call(self, method, session=None, timeout=60, **params):
        answer = queue.Queue()
        with self.lock:
            self.next_id += 1
            message_id = self.next_id
            self.waiting[message_id] = answer
        message = {"id": message_id, "method": method, "params": params}
        if session:
            message["sessionId"] = session
        self.socket.send(json.dumps(message))
        try:
            reply = answer.get(timeout=timeout)
        except queue.Empty:
            raise BrowserError("%s: no answer in %d s" % (method, timeout)) from None
        if "error" in reply:
            raise BrowserError("%s: %s" % (method, reply["error"].get("message")))
        return reply["result"]

    def new_page(self, width=640, height=480):
        target = self.call("Target.createTarget", url="about:blank")["targetId"]
        session = self.call("Target.attachToTarget", targetId=target, flatten=True)["sessionId"]
        events = queue.Queue()
        with self.lock:
            self.events[session] = events
        return Page(self, target, session, events, width, height)

    def close(self):
        try:
            if getattr(self, "socket", None):
                self.socket.close()
        finally:
            if self.process.poll() is None:
                self.process.terminate()
                try:
                    self.process.wait(timeout=10)
                except subprocess.TimeoutExpired:
                    self.process.kill()
                    self.process.wait()
            shutil.rmtree(self.profile, ignore_errors=True)


# DevTools key descriptions for Input.dispatchKeyEvent: key, code, Windows key code.
KEYS = {
    "space": (" ", "Space", 32, " "),
    "esc": ("Escape", "Escape", 27, ""),
    "enter": ("Enter", "Enter", 13, "\r"),
    "f1": ("F1", "F1", 112, ""),
    "f6": ("F6", "F6", 117, ""),
    "f8": ("F8", "F8", 119, ""),
    "f9": ("F9", "F9", 120, ""),
    "f10": ("F10", "F10", 121, ""),
    "f12": ("F12", "F12", 123, ""),
    "pause": ("Pause", "Pause", 19, ""),
}


class Page:
    """One tab, at `width` x `height` CSS pixels and a device scale of 1."""

    def __init__(self, browser, target, session, events, width, height):
        self.browser = browser
        self.target = target
        self.session = session
        self.event_queue = events
        self.console = []  # (type, text) of every console call, in order
        self.exceptions = []
        self.responses = {}  # url -> bytes received, as the server sent them
        self.call("Page.enable")
        self.call("Runtime.enable")
        self.call("Network.enable")
        self.call("Emulation.setDeviceMetricsOverride", width=width, height=height, deviceScaleFactor=1,
                  mobile=False)

    def call(self, method, timeout=60, **params):
        return self.browser.call(method, session=self.session, timeout=timeout, **params)

    def pump(self, timeout=0.0):
        """Takes the events that came in (waiting up to `timeout` for the first)."""
        deadline = time.monotonic() + timeout
        while True:
            remaining = deadline - time.monotonic()
            try:
                event = self.event_queue.get(timeout=max(0.0, remaining)) if remaining > 0 else self.event_queue.get_nowait()
            except queue.Empty:
                return
            self._note(event)
            timeout = 0

    def _note(self, event):
        method, params = event.get("method"), event.get("params", {})
        if method == "Runtime.consoleAPICalled":
            text = " ".join(str(argument.get("value", argument.get("description", ""))) for argument in params.get("args", []))
            self.console.append((params.get("type"), text))
        elif method == "Runtime.exceptionThrown":
            details = params.get("exceptionDetails", {})
            self.exceptions.append(details.get("exception", {}).get("description") or details.get("text"))
        elif method == "Network.responseReceived":
            self.responses.setdefault(params["response"]["url"], {"id": params["requestId"], "bytes": None})
        elif method == "Network.loadingFinished":
            for response in self.responses.values():
                if response["id"] == params["requestId"]:
                    response["bytes"] = params["encodedDataLength"]

    def open(self, url, timeout=30):
        self.call("Page.navigate", url=url)
        self.wait_for("document.readyState === 'complete'", timeout=timeout)

    def evaluate(self, expression, gesture=False, timeout=60):
        reply = self.call("Runtime.evaluate", expression=expression, returnByValue=True, awaitPromise=True,
                          userGesture=gesture, timeout=timeout)
        if "exceptionDetails" in reply:
            raise BrowserError("%s: %s" % (expression, reply["exceptionDetails"].get("exception", {}).get(
                "description", reply["exceptionDetails"].get("text"))))
        return reply["result"].get("value")

    def wait_for(self, expression, timeout=60, interval=0.05):
        """Polls `expression` until it is truthy; returns its value."""
        deadline = time.monotonic() + timeout
        while True:
            value = self.evaluate(expression)
            self.pump()
            if value:
                return value
            if time.monotonic() > deadline:
                raise BrowserError("waited %d s for %s" % (timeout, expression))
            time.sleep(interval)

    def key(self, name):
        key, code, key_code, text = KEYS[name]
        down = {"type": "keyDown" if text else "rawKeyDown", "key": key, "code": code,
                "windowsVirtualKeyCode": key_code, "nativeVirtualKeyCode": key_code}
        if text:
            down["text"] = text
        self.call("Input.dispatchKeyEvent", **down)
        self.call("Input.dispatchKeyEvent", type="keyUp", key=key, code=code, windowsVirtualKeyCode=key_code,
                  nativeVirtualKeyCode=key_code)

    def click(self, x, y):
        for kind in ("mousePressed", "mouseReleased"):
            self.call("Input.dispatchMouseEvent", type=kind, x=x, y=y, button="left", clickCount=1)

    def screenshot(self, clip=None):
        """The page as the compositor shows it, PNG bytes, at a device scale of 1."""
        params = {"format": "png", "captureBeyondViewport": False}
        if clip:
            params["clip"] = dict(clip, scale=1)
        return base64.b64decode(self.call("Page.captureScreenshot", **params)["data"])

    def close(self):
        self.browser.call("Target.closeTarget", targetId=self.target)
