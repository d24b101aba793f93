"""What the browser tests and the web benchmarks share: where the built page is, the local server
(tools/serve-web) around it, and the skip that CTest counts as skipped, not passed."""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE_DIR = os.environ.get("TALLYREX_SOURCE_DIR") or os.path.dirname(os.path.dirname(HERE))
SERVE_WEB = os.path.join(SOURCE_DIR, "tools", "serve-web")

# CTest's SKIP_RETURN_CODE for these tests.
SKIPPED = 77


def web_dir():
    return os.environ.get("TALLYREX_WEB_DIR") or os.path.join(SOURCE_DIR, "build", "web")


def missing_page():
    """Why the page cannot be tested, or None when it is built."""
    directory = web_dir()
    for name in ("index.html", "tallyrex.js", "tallyrex.wasm"):
        if not os.path.isfile(os.path.join(directory, name)):
            return f"no built web page: {os.path.join(directory, name)} is missing (cmake --preset web && cmake --build --preset web)"
    return None


def skip(reason):
    print(f"SKIPPED: {reason}", flush=True)
    sys.exit(SKIPPED)


class BrowserMissing(Exception):
    """No such browser on this machine: the caller skips."""


def find_browser(setting, names, what):
    """The browser to drive: the executable $setting names, else the first of names on PATH."""
    configured = os.environ.get(setting)
    if configured:
        if os.access(configured, os.X_OK):
            return configured
        raise BrowserMissing(f"{setting}={configured} is not an executable")
    for name in names:
        found = shutil.which(name)
        if found:
            return found
    raise BrowserMissing(f"no {what} on PATH (set {setting} to one)")


def run_cases(suite, find):
    """Runs a test program's cases in a browser that find() finds: 77 (skipped) without a built
    page or the browser, or where every case skipped itself; else 0 when all pass, 1 otherwise."""
    reason = missing_page()
    if reason:
        skip(reason)
    try:
        find()
    except BrowserMissing as error:
        skip(str(error))
    result = unittest.TextTestRunner(verbosity=2).run(suite)
    if not result.wasSuccessful():
        return 1
    if result.skipped and result.testsRun == len(result.skipped):
        print(f"SKIPPED: {result.skipped[0][1]}")
        return SKIPPED
    return 0


def run_named_case(module, find):
    """run_cases for the one case named on the command line (CASE, as unittest names it)."""
    if len(sys.argv) != 2:
        sys.stderr.write(module.__doc__)
        return 2
    return run_cases(unittest.defaultTestLoader.loadTestsFromName(sys.argv[1], module), find)


class Server:
    """tools/serve-web on a directory, for the length of a `with` block."""

    def __init__(self, directory=None):
        self.directory = directory or web_dir()
        self._process = None
        self.url = None

    def __enter__(self):
        self._process = subprocess.Popen(
            [sys.executable, SERVE_WEB, self.directory], stdout=subprocess.PIPE, text=True
        )
        line = self._process.stdout.readline().strip()
        if not line.startswith("http://127.0.0.1:"):
            self.__exit__(None, None, None)
            raise RuntimeError(f"tools/serve-web printed {line!r}, not its address")
        self.url = line
        return self

    def origin(self):
        return self.url.rstrip("/")

    def __exit__(self, *exc):
        if self._process is not None:
            if self._process.poll() is None:
                self._process.terminate()
                try:
                    self._process.wait(timeout=10)
                except subprocess.TimeoutExpired:
                    self._process.kill()
                    self._process.wait()
            self._process.stdout.close()
            self._process = None
        return False


def artifacts_dir():
    """Where a failed comparison leaves its pictures: the test's working dir (the build's), else a temp dir."""
    directory = os.path.join(os.getcwd(), "web-failures")
    try:
        os.makedirs(directory, exist_ok=True)
        return directory
    except OSError:
        return tempfile.mkdtemp(prefix="tallyrex-web-failures-")
