"""A small driver for headless Chromium over the DevTools protocol on --remote-debugging-pipe.

The browser reads commands from its fd 3 and writes replies and events to its fd 4, each message
JSON ended by a NUL byte: no port, no network, no package beyond Python's standard library.

    with Chromium() as browser:
        page = browser.new_page(width=720, height=400, dpr=1)
        page.navigate(url)
        page.wait_for("window.tallyrex && window.tallyrex.ready")
        page.type("12*3{Enter}")
        rgb = page.canvas_rgb("#screen")

A Chromium always ends with its `with` block or close(): its whole process group killed and its
profile directory removed, whatever happened inside.
"""

import base64
import fcntl
import json
import os
import queue
import shutil
import signal
import subprocess
import tempfile
import threading
import time

import webharness

DEFAULT_TIMEOUT_S = 20.0
POLL_INTERVAL_S = 0.01

CHROMIUM_FLAGS = [
    "--headless",
    "--disable-gpu",
    "--disable-quic",
    "--no-first-run",
    "--no-default-browser-check",
    "--disable-background-networking",
    "--disable-component-update",
    "--disable-sync",
    "--disable-extensions",
    "--disable-default-apps",
    "--mute-audio",
    "--password-store=basic",
    "--use-mock-keychain",
    # The first frame is measured and keys are timed: a tab in the background must not be slowed.
    "--disable-background-timer-throttling",
    "--disable-renderer-backgrounding",
    "--disable-backgrounding-occluded-windows",
]


class ProtocolError(Exception):
    pass


# A script's function: a canvas's pixels as RGBA bytes, read through a 2D copy where the canvas
# is not drawn in 2D.
CANVAS_RGBA_JS = """function canvasRgba(canvas) {
  let context = canvas.getContext('2d');
  if (!context) {
    const copy = document.createElement('canvas');
    copy.width = canvas.width; copy.height = canvas.height;
    context = copy.getContext('2d');
    context.drawImage(canvas, 0, 0);
  }
  return context.getImageData(0, 0, canvas.width, canvas.height).data;
}"""


def find_chromium():
    """The browser to drive: $TALLYREX_CHROMIUM, else Debian's chromium on PATH."""
    return webharness.find_browser("TALLYREX_CHROMIUM", ("chromium", "chromium-browser", "google-chrome"), "chromium")


def _high_fd(fd):
    """A copy of fd above the child's 3 and 4, so that placing one end cannot overwrite the other."""
    copy = fcntl.fcntl(fd, fcntl.F_DUPFD_CLOEXEC, 10)
    os.close(fd)
    return copy


class Chromium:
    def __init__(self, executable=None, extra_flags=()):
        self.executable = executable or find_chromium()
        self.profile_dir = tempfile.mkdtemp(prefix="tallyrex-chromium-")
        self._log_path = os.path.join(self.profile_dir, "stderr.log")
        self._next_id = 0
        self._id_lock = threading.Lock()
        self._write_lock = threading.Lock()
        self._replies = {}
        self._replies_lock = threading.Lock()
        self._events = {}  # sessionId -> queue of events
        self._events_lock = threading.Lock()
        self._closed = False
        self._process = None
        try:
            self._start(list(extra_flags))
        except BaseException:
            self.close()
            raise

    # --- the process -------------------------------------------------------------------------

    def _start(self, extra_flags):
        to_browser_read, to_browser_write = os.pipe()
        from_browser_read, from_browser_write = os.pipe()
        child_in = _high_fd(to_browser_read)
        child_out = _high_fd(from_browser_write)
        self._out = to_browser_write
        self._in = from_browser_read

        def place_pipes():
            os.dup2(child_in, 3)
            os.dup2(child_out, 4)

        flags = list(CHROMIUM_FLAGS)
        if os.geteuid() == 0:
            flags.append("--no-sandbox")  # Chromium's sandbox refuses to run as root
        flags += [f"--user-data-dir={self.profile_dir}", "--remote-debugging-pipe"] + extra_flags
        flags.append("about:blank")
        env = dict(os.environ)
        env.setdefault("HOME", self.profile_dir)
        # The profile's own dirs, so that nothing of the user's or another run's is read or written.
        env["XDG_CONFIG_HOME"] = os.path.join(self.profile_dir, "config")
        env["XDG_CACHE_HOME"] = os.path.join(self.profile_dir, "cache")
        with open(self._log_path, "wb") as log:
            self._process = subprocess.Popen(
                [self.executable] + flags,
                stdin=subprocess.DEVNULL,
                stdout=log,
                stderr=log,
                pass_fds=(3, 4),
                preexec_fn=place_pipes,
                start_new_session=True,
                env=env,
            )
        os.close(child_in)
        os.close(child_out)
        self._reader = threading.Thread(target=self._read_messages, daemon=True)
        self._reader.start()
        # The first reply says the browser is up.
        self.call("Browser.getVersion", timeout=30)

    def log(self):
        try:
            with open(self._log_path, "r", errors="replace") as file:
                return file.read()[-4000:]
        except OSError:
            return ""

    def close(self):
        if self._closed:
            return
        self._closed = True
        process = self._process
        if process is not None:
            if process.poll() is None:
                try:
                    self._send({"id": self._new_id(), "method": "Browser.close"})
                except OSError:
                    pass
                try:
                    process.wait(timeout=5)
                except subprocess.TimeoutExpired:
                    pass
            # Its helpers (zygote, renderers, utility processes) share the session and group it led.
            self._kill_group(process.pid)
            try:
                process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                pass
        for fd in ("_out", "_in"):
            if hasattr(self, fd):
                try:
                    os.close(getattr(self, fd))
                except OSError:
                    pass
        self._remove_profile()

    @staticmethod
    def _kill_group(pgid):
        try:
            os.killpg(pgid, signal.SIGKILL)
        except (ProcessLookupError, PermissionError):
            return
        deadline = time.monotonic() + 10
        while time.monotonic() < deadline:
            try:
                os.killpg(pgid, 0)
            except (ProcessLookupError, PermissionError):
                return
            time.sleep(POLL_INTERVAL_S)

    def _remove_profile(self):
        # A helper that is still dying may write a last file: try again until the dir is gone.
        deadline = time.monotonic() + 5
        while os.path.exists(self.profile_dir):
            shutil.rmtree(self.profile_dir, ignore_errors=True)
            if time.monotonic() > deadline:
                break
            if os.path.exists(self.profile_dir):
                time.sleep(0.05)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()
        return False

    # --- messages ----------------------------------------------------------------------------

    def _new_id(self):
        with self._id_lock:
            self._next_id += 1
            return self._next_id

    def _send(self, message):
        data = json.dumps(message).encode() + b"\0"
        with self._write_lock:
            view = memoryview(data)
            while view:
                written = os.write(self._out, view)
                view = view[written:]

    def _read_messages(self):
        pending = b""
        while True:
            try:
                chunk = os.read(self._in, 1 << 20)
            except OSError:
                chunk = b""
            if not chunk:
                break
            pending += chunk
            while True:
                end = pending.find(b"\0")
                if end < 0:
                    break
                raw, pending = pending[:end], pending[end + 1 :]
                self._dispatch(json.loads(raw))
        # The browser is gone: every caller still waiting learns it at once.
        with self._replies_lock:
            waiting = list(self._replies.values())
        for slot in waiting:
            slot.put({"error": {"message": "the browser closed its pipe"}})

    def _dispatch(self, message):
        if "id" in message:
            with self._replies_lock:
                slot = self._replies.get(message["id"])
            if slot is not None:
                slot.put(message)
            return
        self._event_queue(message.get("sessionId")).put(message)

    def _event_queue(self, session_id):
        with self._events_lock:
            return self._events.setdefault(session_id, queue.Queue())

    def call(self, method, params=None, session_id=None, timeout=DEFAULT_TIMEOUT_S):
        if self._closed:
            raise ProtocolError("the browser is closed")
        message_id = self._new_id()
        message = {"id": message_id, "method": method, "params": params or {}}
        if session_id:
            message["sessionId"] = session_id
        slot = queue.Queue()
        with self._replies_lock:
            self._replies[message_id] = slot
        try:
            self._send(message)
            try:
                reply = slot.get(timeout=timeout)
            except queue.Empty:
                raise ProtocolError(f"{method}: no reply within {timeout} s") from None
        finally:
            with self._replies_lock:
                del self._replies[message_id]
        if "error" in reply:
            raise ProtocolError(f"{method}: {reply['error'].get('message')} {reply['error'].get('data', '')}")
        return reply.get("result", {})

    def wait_event(self, method, session_id=None, timeout=DEFAULT_TIMEOUT_S, matching=None):
        """The next event named method (others of the session are dropped while waiting)."""
        events = self._event_queue(session_id)
        deadline = time.monotonic() + timeout
        while True:
            left = deadline - time.monotonic()
            if left <= 0:
                raise ProtocolError(f"no {method} within {timeout} s")
            try:
                event = events.get(timeout=left)
            except queue.Empty:
                continue
            if event.get("method") == method and (matching is None or matching(event.get("params", {}))):
                return event.get("params", {})

    # --- pages -------------------------------------------------------------------------------

    def new_page(self, width=720, height=400, dpr=1, url="about:blank", own_context=False):
        """A tab; with own_context, in a window of a fresh browser context: no cache, storage or
        service worker shared with any other page, as a first visit."""
        where = {}
        context = None
        if own_context:
            context = self.call("Target.createBrowserContext")["browserContextId"]
            where = {"browserContextId": context, "newWindow": True}
        target = self.call("Target.createTarget", dict(where, url="about:blank"))["targetId"]
        session = self.call("Target.attachToTarget", {"targetId": target, "flatten": True})["sessionId"]
        page = Page(self, target, session, context)
        page.setup(width, height, dpr)
        if url != "about:blank":
            page.navigate(url)
        return page

    def grant_clipboard(self, origin):
        self.call(
            "Browser.grantPermissions",
            {"origin": origin, "permissions": ["clipboardReadWrite", "clipboardSanitizedWrite"]},
        )


class EvaluationError(Exception):
    pass


class Page:
    def __init__(self, browser, target_id, session_id, context_id=None):
        self.browser = browser
        self.target_id = target_id
        self.session_id = session_id
        self.context_id = context_id
        self._cover = None

    def call(self, method, params=None, timeout=DEFAULT_TIMEOUT_S):
        return self.browser.call(method, params, self.session_id, timeout)

    def setup(self, width, height, dpr):
        self.call("Page.enable")
        self.call("Runtime.enable")
        # Headless has no window with focus; the page must behave as the one in front.
        self.call("Emulation.setFocusEmulationEnabled", {"enabled": True})
        self.call("Page.bringToFront")
        self.set_viewport(width, height, dpr)

    def set_viewport(self, width, height, dpr=1):
        self.call(
            "Emulation.setDeviceMetricsOverride",
            {"width": width, "height": height, "deviceScaleFactor": dpr, "mobile": False},
        )

    def enable_touch(self, max_points=5):
        self.call("Emulation.setTouchEmulationEnabled", {"enabled": True, "maxTouchPoints": max_points})

    def emulate_media(self, media):
        """"print" to see the print stylesheet's page, "" for the screen again."""
        self.call("Emulation.setEmulatedMedia", {"media": media})

    def add_script_on_new_document(self, source):
        return self.call("Page.addScriptToEvaluateOnNewDocument", {"source": source})["identifier"]

    def navigate(self, url, timeout=DEFAULT_TIMEOUT_S):
        result = self.call("Page.navigate", {"url": url}, timeout)
        if result.get("errorText"):
            raise ProtocolError(f"navigating to {url}: {result['errorText']}")
        self.wait_for("document.readyState === 'complete'", timeout)

    def reload(self, timeout=DEFAULT_TIMEOUT_S):
        # A marker that the old document carries and the new one lacks tells the reload happened.
        self.evaluate("window.__tallyrexOldDocument = true")
        self.call("Page.reload", {"ignoreCache": False})
        self.wait_for("!window.__tallyrexOldDocument && document.readyState === 'complete'", timeout)

    # --- JavaScript --------------------------------------------------------------------------

    def evaluate(self, expression, await_promise=False, timeout=DEFAULT_TIMEOUT_S, user_gesture=False):
        result = self.call(
            "Runtime.evaluate",
            {
                "expression": expression,
                "returnByValue": True,
                "awaitPromise": await_promise,
                "userGesture": user_gesture,
            },
            timeout,
        )
        if "exceptionDetails" in result:
            details = result["exceptionDetails"]
            text = details.get("exception", {}).get("description") or details.get("text")
            raise EvaluationError(f"{expression[:200]}: {text}")
        return result.get("result", {}).get("value")

    def wait_for(self, expression, timeout=DEFAULT_TIMEOUT_S, what=None, await_promise=False):
        """Polls the expression until it is truthy (a promise's result, with await_promise); returns its value."""
        deadline = time.monotonic() + timeout
        last_error = None
        while True:
            try:
                value = self.evaluate(expression, await_promise=await_promise, user_gesture=await_promise)
                if value:
                    return value
            except EvaluationError as error:
                # The document may be between two loads; a lasting error shows when time is up.
                last_error = error
            if time.monotonic() > deadline:
                message = f"waited {timeout} s for {what or expression}"
                if last_error:
                    message += f" (last error: {last_error})"
                raise TimeoutError(message)
            time.sleep(POLL_INTERVAL_S)

    # --- keys --------------------------------------------------------------------------------

    def press(self, key):
        """One key down and up; key is a Key from keys_from()."""
        params = {
            "key": key.key,
            "code": key.code,
            "windowsVirtualKeyCode": key.key_code,
            "nativeVirtualKeyCode": key.key_code,
            "modifiers": key.modifiers,
            "location": key.location,
        }
        down = dict(params, type="keyDown" if key.text else "rawKeyDown")
        if key.text:
            down["text"] = key.text
            down["unmodifiedText"] = key.text
        self.call("Input.dispatchKeyEvent", down)
        self.call("Input.dispatchKeyEvent", dict(params, type="keyUp"))

    def type(self, script):
        """Keys written as text, as the native tests write them: "12*3{Enter}", "{Ctrl+V}", "{Esc}"."""
        for key in keys_from(script):
            self.press(key)

    # --- touch -------------------------------------------------------------------------------

    def element_centre(self, selector):
        rect = self.evaluate(
            f"(() => {{ const e = document.querySelector({json.dumps(selector)});"
            " if (!e) return null; const r = e.getBoundingClientRect();"
            " return [r.left + r.width / 2, r.top + r.height / 2, r.width, r.height]; })()"
        )
        if rect is None:
            raise EvaluationError(f"no element {selector}")
        return rect

    def touch(self, x, y):
        """A finger put down at (x, y) in CSS pixels and lifted again."""
        self.call("Input.dispatchTouchEvent", {"type": "touchStart", "touchPoints": [{"x": x, "y": y}]})
        self.call("Input.dispatchTouchEvent", {"type": "touchEnd", "touchPoints": []})

    def tap(self, selector):
        x, y, _, _ = self.element_centre(selector)
        self.touch(x, y)

    # --- the mouse ---------------------------------------------------------------------------

    def mouse(self, kind, x, y, button="left", buttons=1, click_count=1, modifiers=0):
        self.call(
            "Input.dispatchMouseEvent",
            {
                "type": kind,
                "x": x,
                "y": y,
                "button": button,
                "buttons": buttons,
                "clickCount": click_count,
                "modifiers": modifiers,
            },
        )

    def drag(self, start, end, steps=4):
        """The left button pressed at start (CSS pixels), moved to end in steps, released there."""
        self.mouse("mouseMoved", start[0], start[1], button="none", buttons=0)
        self.mouse("mousePressed", start[0], start[1])
        for step in range(1, steps + 1):
            x = start[0] + (end[0] - start[0]) * step / steps
            y = start[1] + (end[1] - start[1]) * step / steps
            self.mouse("mouseMoved", x, y)
        self.mouse("mouseReleased", end[0], end[1], buttons=0)

    # --- the canvas --------------------------------------------------------------------------

    def canvas_rgb(self, selector="canvas"):
        """(width, height, bytes): the canvas's backing store as RGB, 3 bytes a pixel, row by row."""
        result = self.evaluate(
            """(() => {
  %s
  const canvas = document.querySelector(%s);
  if (!canvas) return null;
  const rgba = canvasRgba(canvas);
  const pixels = rgba.length / 4;
  const rgb = new Uint8Array(pixels * 3);
  for (let i = 0, j = 0; i < rgba.length; i += 4, j += 3) {
    rgb[j] = rgba[i]; rgb[j + 1] = rgba[i + 1]; rgb[j + 2] = rgba[i + 2];
  }
  let text = '';
  for (let i = 0; i < rgb.length; i += 0x8000) text += String.fromCharCode.apply(null, rgb.subarray(i, i + 0x8000));
  return [canvas.width, canvas.height, btoa(text)];
})()"""
            % (CANVAS_RGBA_JS, json.dumps(selector))
        )
        if result is None:
            raise EvaluationError(f"no canvas {selector}")
        width, height, data = result
        return width, height, base64.b64decode(data)

    # --- the clipboard -----------------------------------------------------------------------

    def write_clipboard(self, text):
        self.evaluate(f"navigator.clipboard.writeText({json.dumps(text)})", await_promise=True, user_gesture=True)

    def read_clipboard(self):
        return self.evaluate("navigator.clipboard.readText()", await_promise=True, user_gesture=True)

    # --- visibility ---------------------------------------------------------------------------

    def hide(self):
        """The tab hidden as behind another one: a blank tab opened in front of it in its window."""
        # Emulated focus keeps a page visible whatever covers it.
        self.call("Emulation.setFocusEmulationEnabled", {"enabled": False})
        if self._cover is None:
            where = {"browserContextId": self.context_id} if self.context_id else {}
            self._cover = self.browser.call("Target.createTarget", dict(where, url="about:blank"))["targetId"]
        self.wait_for("document.visibilityState === 'hidden'", what="the tab hidden")

    def show(self):
        if self._cover is not None:
            self.browser.call("Target.closeTarget", {"targetId": self._cover})
            self._cover = None
        self.browser.call("Target.activateTarget", {"targetId": self.target_id})
        self.call("Emulation.setFocusEmulationEnabled", {"enabled": True})
        self.wait_for("document.visibilityState === 'visible'", what="the tab shown")

    def close(self):
        for target in (self._cover, self.target_id):
            if target is None:
                continue
            try:
                self.browser.call("Target.closeTarget", {"targetId": target})
            except ProtocolError:
                pass
        if self.context_id:
            try:
                self.browser.call("Target.disposeBrowserContext", {"browserContextId": self.context_id})
            except ProtocolError:
                pass


# --- keys as text ----------------------------------------------------------------------------

ALT, CTRL, META, SHIFT = 1, 2, 4, 8


class Key:
    def __init__(self, key, code, key_code, text="", modifiers=0, location=0):
        self.key = key
        self.code = code
        self.key_code = key_code
        self.text = text
        self.modifiers = modifiers
        self.location = location

    def __repr__(self):
        return f"Key({self.key!r}, {self.code!r}, mod={self.modifiers})"


# name -> (key, code, Windows virtual key code, text, location)
NAMED_KEYS = {
    "Enter": ("Enter", "Enter", 13, "\r", 0),
    "Esc": ("Escape", "Escape", 27, "", 0),
    "Escape": ("Escape", "Escape", 27, "", 0),
    "Backspace": ("Backspace", "Backspace", 8, "", 0),
    "Tab": ("Tab", "Tab", 9, "", 0),
    "Left": ("ArrowLeft", "ArrowLeft", 37, "", 0),
    "Up": ("ArrowUp", "ArrowUp", 38, "", 0),
    "Right": ("ArrowRight", "ArrowRight", 39, "", 0),
    "Down": ("ArrowDown", "ArrowDown", 40, "", 0),
    "Home": ("Home", "Home", 36, "", 0),
    "End": ("End", "End", 35, "", 0),
    "PgUp": ("PageUp", "PageUp", 33, "", 0),
    "PgDn": ("PageDown", "PageDown", 34, "", 0),
    "Ins": ("Insert", "Insert", 45, "", 0),
    "Insert": ("Insert", "Insert", 45, "", 0),
    "Del": ("Delete", "Delete", 46, "", 0),
    "Delete": ("Delete", "Delete", 46, "", 0),
    "Pause": ("Pause", "Pause", 19, "", 0),
    "Break": ("Pause", "Pause", 19, "", 0),
    "KpEnter": ("Enter", "NumpadEnter", 13, "\r", 3),
}
for number in range(1, 13):
    NAMED_KEYS[f"F{number}"] = (f"F{number}", f"F{number}", 111 + number, "", 0)

# A US keyboard's keys for the characters typed: (code, virtual key code, shifted).
_PUNCTUATION = {
    " ": ("Space", 32, False),
    "-": ("Minus", 189, False),
    "_": ("Minus", 189, True),
    "=": ("Equal", 187, False),
    "+": ("Equal", 187, True),
    "*": ("Digit8", 56, True),
    "/": ("Slash", 191, False),
    "?": ("Slash", 191, True),
    ".": ("Period", 190, False),
    ">": ("Period", 190, True),
    ",": ("Comma", 188, False),
    "<": ("Comma", 188, True),
    ";": ("Semicolon", 186, False),
    ":": ("Semicolon", 186, True),
    "'": ("Quote", 222, False),
    '"': ("Quote", 222, True),
    "[": ("BracketLeft", 219, False),
    "{": ("BracketLeft", 219, True),
    "]": ("BracketRight", 221, False),
    "}": ("BracketRight", 221, True),
    "\\": ("Backslash", 220, False),
    "|": ("Backslash", 220, True),
    "`": ("Backquote", 192, False),
    "~": ("Backquote", 192, True),
    "!": ("Digit1", 49, True),
    "@": ("Digit2", 50, True),
    "#": ("Digit3", 51, True),
    "$": ("Digit4", 52, True),
    "%": ("Digit5", 53, True),
    "^": ("Digit6", 54, True),
    "&": ("Digit7", 55, True),
    "(": ("Digit9", 57, True),
    ")": ("Digit0", 48, True),
}


def character_key(ch):
    if ch.isascii() and ch.isdigit():
        return Key(ch, f"Digit{ch}", ord(ch), ch)
    if ch.isascii() and ch.isalpha():
        shifted = ch.isupper()
        return Key(ch, f"Key{ch.upper()}", ord(ch.upper()), ch, SHIFT if shifted else 0)
    if ch in _PUNCTUATION:
        code, key_code, shifted = _PUNCTUATION[ch]
        return Key(ch, code, key_code, ch, SHIFT if shifted else 0)
    # Beyond a US keyboard: what an input method or another layout gives, a key with text.
    return Key(ch, "", 0, ch)


_MODIFIERS = {"Ctrl": CTRL, "Shift": SHIFT, "Alt": ALT, "Meta": META}


def named_key(name):
    modifiers = 0
    while "+" in name[:-1]:
        prefix, _, rest = name.partition("+")
        if prefix not in _MODIFIERS:
            break
        modifiers |= _MODIFIERS[prefix]
        name = rest
    if name in NAMED_KEYS:
        key, code, key_code, text, location = NAMED_KEYS[name]
        if modifiers & (CTRL | ALT | META):
            text = ""  # the browser types nothing for Ctrl+Enter and the like
        return Key(key, code, key_code, text, modifiers, location)
    if name.startswith("Kp") and len(name) == 3 and name[2] in "0123456789+-*/.":
        ch = name[2]
        codes = {"+": ("NumpadAdd", 107), "-": ("NumpadSubtract", 109), "*": ("NumpadMultiply", 106),
                 "/": ("NumpadDivide", 111), ".": ("NumpadDecimal", 110)}
        code, key_code = codes.get(ch, (f"Numpad{ch}", 96 + int(ch) if ch.isdigit() else 0))
        return Key(ch, code, key_code, ch, modifiers, 3)
    if len(name) == 1:
        key = character_key(name)
        if modifiers & (CTRL | ALT | META):
            # {Ctrl+V} is the V key with Ctrl alone; Shift comes only when written.
            letter = name.lower() if name.isalpha() else name
            shift = 0 if name.isalpha() else key.modifiers
            return Key(letter, key.code, key.key_code, "", modifiers | shift)
        key.modifiers |= modifiers
        return key
    raise ValueError(f"unknown key {{{name}}}")


def keys_from(script):
    """Characters stand for themselves, {Name} for a named key, {Ctrl+V} with modifiers, {{} for a brace."""
    keys = []
    index = 0
    while index < len(script):
        ch = script[index]
        if ch == "{":
            end = script.find("}", index + 2)
            if end < 0:
                raise ValueError(f"unclosed brace in {script!r}")
            name = script[index + 1 : end]
            keys.append(character_key("{") if name == "{" else named_key(name))
            index = end + 1
            continue
        keys.append(character_key(ch))
        index += 1
    return keys
