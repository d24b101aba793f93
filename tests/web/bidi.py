"""A small WebDriver BiDi driver for headless Firefox, over a WebSocket client of its own.

Firefox has no DevTools pipe; its --remote-debugging-port serves WebDriver BiDi at
ws://127.0.0.1:PORT/session. Port 0 lets it take a free port, which it writes into the profile
(WebDriverBiDiServer.json). Python's standard library only.

    with Firefox() as browser:
        browser.navigate(url)
        browser.wait_for("window.tallyrex && window.tallyrex.ready")
        browser.type("12*3{Enter}")
"""

import base64
import json
import os
import shutil
import signal
import socket
import struct
import subprocess
import tempfile
import time

import webharness

DEFAULT_TIMEOUT_S = 30.0
POLL_INTERVAL_S = 0.01

# Nothing fetched from the network, nothing asked of a user: a browser for tests.
PREFERENCES = {
    "browser.shell.checkDefaultBrowser": False,
    "browser.startup.homepage_override.mstone": "ignore",
    "browser.aboutwelcome.enabled": False,
    "datareporting.policy.dataSubmissionEnabled": False,
    "datareporting.healthreport.uploadEnabled": False,
    "toolkit.telemetry.enabled": False,
    "app.update.disabledForTesting": True,
    "app.normandy.enabled": False,
    "network.captive-portal-service.enabled": False,
    "network.connectivity-service.enabled": False,
    "browser.safebrowsing.malware.enabled": False,
    "browser.safebrowsing.phishing.enabled": False,
    "browser.safebrowsing.downloads.enabled": False,
    "extensions.update.enabled": False,
    "extensions.getAddons.cache.enabled": False,
    "services.settings.server": "data:,#remote-settings-dummy/v1",
    "messaging-system.rsexperimentloader.enabled": False,
    "media.autoplay.default": 0,
}


class ProtocolError(Exception):
    pass


def find_firefox():
    return webharness.find_browser("TALLYREX_FIREFOX", ("firefox-esr", "firefox"), "firefox-esr")


class WebSocket:
    """The client side of RFC 6455: text frames out, masked; text frames in, whole messages."""

    def __init__(self, host, port, path, timeout=DEFAULT_TIMEOUT_S):
        self._socket = socket.create_connection((host, port), timeout=timeout)
        key = base64.b64encode(os.urandom(16)).decode()
        request = (
            f"GET {path} HTTP/1.1\r\nHost: {host}:{port}\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
            f"Sec-WebSocket-Key: {key}\r\nSec-WebSocket-Version: 13\r\n\r\n"
        )
        self._socket.sendall(request.encode())
        self._buffer = b""
        while b"\r\n\r\n" not in self._buffer:
            chunk = self._socket.recv(4096)
            if not chunk:
                raise ProtocolError("the WebSocket closed during its handshake")
            self._buffer += chunk
        head, _, self._buffer = self._buffer.partition(b"\r\n\r\n")
        if not head.startswith(b"HTTP/1.1 101"):
            raise ProtocolError(f"the WebSocket handshake was refused: {head.splitlines()[0]!r}")

    def send(self, text):
        payload = text.encode()
        header = bytes([0x81])
        length = len(payload)
        if length < 126:
            header += bytes([0x80 | length])
        elif length < 1 << 16:
            header += bytes([0x80 | 126]) + struct.pack(">H", length)
        else:
            header += bytes([0x80 | 127]) + struct.pack(">Q", length)
        mask = os.urandom(4)
        masked = bytes(byte ^ mask[i % 4] for i, byte in enumerate(payload))
        self._socket.sendall(header + mask + masked)

    def _read(self, count):
        while len(self._buffer) < count:
            chunk = self._socket.recv(max(65536, count - len(self._buffer)))
            if not chunk:
                raise ProtocolError("the WebSocket closed")
            self._buffer += chunk
        data, self._buffer = self._buffer[:count], self._buffer[count:]
        return data

    def receive(self, timeout):
        self._socket.settimeout(timeout)
        message = b""
        while True:
            first, second = self._read(2)
            final = first & 0x80
            opcode = first & 0x0F
            length = second & 0x7F
            if length == 126:
                (length,) = struct.unpack(">H", self._read(2))
            elif length == 127:
                (length,) = struct.unpack(">Q", self._read(8))
            mask = self._read(4) if second & 0x80 else None
            payload = self._read(length)
            if mask:
                payload = bytes(byte ^ mask[i % 4] for i, byte in enumerate(payload))
            if opcode == 0x8:
                raise ProtocolError("the browser closed the WebSocket")
            if opcode == 0x9:  # ping: answered with the same payload
                self._socket.sendall(bytes([0x8A, 0x80 | len(payload)]) + b"\0\0\0\0" + payload)
                continue
            if opcode in (0x1, 0x2, 0x0):
                message += payload
                if final:
                    return message.decode()

    def close(self):
        try:
            self._socket.close()
        except OSError:
            pass


# WebDriver's key values for the keys the tests name.
WEBDRIVER_KEYS = {
    "Enter": "\ue006", "Esc": "\ue00c", "Escape": "\ue00c", "Backspace": "\ue003", "Tab": "\ue004",
    "Left": "\ue012", "Up": "\ue013", "Right": "\ue014", "Down": "\ue015", "Home": "\ue011", "End": "\ue010",
    "PgUp": "\ue00e", "PgDn": "\ue00f", "Ins": "\ue016", "Insert": "\ue016", "Del": "\ue017", "Delete": "\ue017",
    "KpEnter": "\ue007", "F1": "\ue031",
}
MODIFIER_KEYS = {"Ctrl": "\ue009", "Shift": "\ue008", "Alt": "\ue00a"}


def key_values(script):
    """The script's keys as WebDriver key actions ({Ctrl+V} as Ctrl held around V)."""
    actions = []
    index = 0
    while index < len(script):
        ch = script[index]
        if ch == "{":
            end = script.find("}", index + 2)
            name = script[index + 1 : end]
            index = end + 1
            if name == "{":
                actions += [{"type": "keyDown", "value": "{"}, {"type": "keyUp", "value": "{"}]
                continue
            held = []
            while "+" in name[:-1] and name.split("+", 1)[0] in MODIFIER_KEYS:
                prefix, name = name.split("+", 1)
                held.append(MODIFIER_KEYS[prefix])
            value = WEBDRIVER_KEYS.get(name, name.lower() if held and len(name) == 1 else name)
            if len(value) != 1:
                raise ValueError(f"unknown key {{{name}}}")
            actions += [{"type": "keyDown", "value": key} for key in held]
            actions += [{"type": "keyDown", "value": value}, {"type": "keyUp", "value": value}]
            actions += [{"type": "keyUp", "value": key} for key in reversed(held)]
            continue
        actions += [{"type": "keyDown", "value": ch}, {"type": "keyUp", "value": ch}]
        index += 1
    return actions


class Firefox:
    def __init__(self, executable=None, width=720, height=400):
        self.executable = executable or find_firefox()
        self.profile_dir = tempfile.mkdtemp(prefix="tallyrex-firefox-")
        self._log_path = os.path.join(self.profile_dir, "stderr.log")
        self._process = None
        self._socket = None
        self._next_id = 0
        self._closed = False
        try:
            self._start()
            self.call("session.new", {"capabilities": {}})
            self.context = self.call("browsingContext.getTree", {})["contexts"][0]["context"]
            self.call("browsingContext.setViewport",
                      {"context": self.context, "viewport": {"width": width, "height": height},
                       "devicePixelRatio": 1})
        except BaseException:
            self.close()
            raise

    def _start(self):
        with open(os.path.join(self.profile_dir, "user.js"), "w") as file:
            for name, value in PREFERENCES.items():
                file.write(f"user_pref({json.dumps(name)}, {json.dumps(value)});\n")
        environment = dict(os.environ, MOZ_CRASHREPORTER_DISABLE="1", HOME=self.profile_dir)
        with open(self._log_path, "wb") as log:
            self._process = subprocess.Popen(
                [self.executable, "--headless", "--no-remote", "--profile", self.profile_dir,
                 "--remote-debugging-port=0", "about:blank"],
                stdin=subprocess.DEVNULL, stdout=log, stderr=log, start_new_session=True, env=environment,
            )
        port_file = os.path.join(self.profile_dir, "WebDriverBiDiServer.json")
        deadline = time.monotonic() + 60
        while True:
            try:
                with open(port_file) as file:
                    port = json.load(file)["ws_port"]
                break
            except (OSError, ValueError, KeyError):
                pass
            if self._process.poll() is not None or time.monotonic() > deadline:
                raise ProtocolError(f"Firefox did not start its WebDriver BiDi server: {self.log()}")
            time.sleep(POLL_INTERVAL_S * 5)
        self._socket = WebSocket("127.0.0.1", port, "/session")

    def log(self):
        try:
            with open(self._log_path, errors="replace") as file:
                return file.read()[-4000:]
        except OSError:
            return ""

    def call(self, method, params, timeout=DEFAULT_TIMEOUT_S):
        self._next_id += 1
        message_id = self._next_id
        self._socket.send(json.dumps({"id": message_id, "method": method, "params": params}))
        deadline = time.monotonic() + timeout
        while True:
            left = deadline - time.monotonic()
            if left <= 0:
                raise ProtocolError(f"{method}: no reply within {timeout} s")
            try:
                message = json.loads(self._socket.receive(left))
            except socket.timeout:
                continue
            if message.get("id") != message_id:
                continue  # an event, or a reply to a call given up on
            if message.get("type") == "error":
                raise ProtocolError(f"{method}: {message.get('error')}: {message.get('message')}")
            return message.get("result", {})

    def navigate(self, url):
        self.call("browsingContext.navigate", {"context": self.context, "url": url, "wait": "complete"})

    def evaluate(self, expression, timeout=DEFAULT_TIMEOUT_S):
        result = self.call(
            "script.evaluate",
            {"expression": expression, "target": {"context": self.context}, "awaitPromise": True,
             "resultOwnership": "none", "userActivation": True},
            timeout,
        )
        if result.get("type") == "exception":
            details = result.get("exceptionDetails", {})
            raise ProtocolError(f"{expression[:200]}: {details.get('text')}")
        return _plain(result.get("result", {}))

    def wait_for(self, expression, timeout=DEFAULT_TIMEOUT_S, what=None):
        deadline = time.monotonic() + timeout
        last_error = None
        while True:
            try:
                value = self.evaluate(f"(() => {{ try {{ return !!({expression}); }} catch (e) {{ return false; }} }})()")
                if value:
                    return value
            except ProtocolError as error:
                last_error = error
            if time.monotonic() > deadline:
                raise TimeoutError(f"waited {timeout} s for {what or expression}" +
                                   (f" (last error: {last_error})" if last_error else ""))
            time.sleep(POLL_INTERVAL_S)

    def type(self, script):
        self.call("input.performActions",
                  {"context": self.context, "actions": [{"type": "key", "id": "keyboard", "actions": key_values(script)}]})

    def close(self):
        if self._closed:
            return
        self._closed = True
        if self._socket is not None:
            try:
                self.call("browser.close", {}, timeout=5)
            except (ProtocolError, OSError):
                pass
            self._socket.close()
        process = self._process
        if process is not None:
            try:
                process.wait(timeout=5)
            except subprocess.TimeoutExpired:
                pass
            try:
                os.killpg(process.pid, signal.SIGKILL)
            except (ProcessLookupError, PermissionError):
                pass
            try:
                process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                pass
            deadline = time.monotonic() + 10
            while time.monotonic() < deadline:
                try:
                    os.killpg(process.pid, 0)
                except (ProcessLookupError, PermissionError):
                    break
                time.sleep(POLL_INTERVAL_S)
        deadline = time.monotonic() + 5
        while os.path.exists(self.profile_dir) and time.monotonic() < deadline:
            shutil.rmtree(self.profile_dir, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()
        return False


def _plain(remote):
    """A BiDi remote value as a plain Python value (primitives, arrays and objects)."""
    kind = remote.get("type")
    if kind in ("string", "number", "boolean"):
        return remote.get("value")
    if kind in ("undefined", "null"):
        return None
    if kind == "array":
        return [_plain(item) for item in remote.get("value", [])]
    if kind == "object":
        return {key: _plain(value) for key, value in remote.get("value", [])}
    return remote
