#!/usr/bin/env python3
"""The web page in headless Firefox ESR through WebDriver BiDi: the start-up screen and a tape,
typed as keys, pixel for pixel against the native renderer's frames, as in Chromium.

Exits 77 (skipped) when the page is not built or no Firefox is found.
"""

import base64
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import bidi  # noqa: E402
import frames  # noqa: E402
import webharness  # noqa: E402
from web_page_test import PAGE_HELPERS, PHASE_TIMEOUT_S, READY, TAPE_KEYS, golden  # noqa: E402


class FirefoxPage(unittest.TestCase):
    def setUp(self):
        self.server = webharness.Server()
        self.server.__enter__()
        self.addCleanup(self.server.__exit__, None, None, None)
        self.browser = bidi.Firefox()
        self.addCleanup(self.browser.close)
        self.browser.navigate(self.server.url)
        self.browser.wait_for(READY, what="the page's first frame")
        self.browser.evaluate(PAGE_HELPERS)

    def expect_screen(self, keys, what):
        for cursor in ("on", "off"):
            frame, _ = golden(keys, cursor=cursor)
            self.browser.evaluate(f"__tallyrexTest.setExpected('{base64.b64encode(frame.rgb).decode()}')")
            try:
                self.browser.wait_for("__tallyrexTest.matches()", timeout=PHASE_TIMEOUT_S, what=what)
            except TimeoutError:
                data = self.browser.evaluate(
                    "(() => { const d = __tallyrexTest.pixels(); const c = document.getElementById('screen');"
                    " let s = ''; for (let i = 0; i < d.length; i += 4)"
                    " s += String.fromCharCode(d[i], d[i + 1], d[i + 2]); return [c.width, c.height, btoa(s)]; })()"
                )
                actual = frames.Frame(data[0], data[1], base64.b64decode(data[2]))
                directory = webharness.artifacts_dir()
                frames.write_png(os.path.join(directory, f"firefox-{what}-{cursor}-canvas.png"), actual)
                frames.write_png(os.path.join(directory, f"firefox-{what}-{cursor}-expected.png"), frame)
                self.fail(f"{what}, cursor {cursor}: {frames.difference(actual, frame)} (pictures in {directory})")

    def test_start_up_screen_and_a_tape(self):
        self.expect_screen("", "start")
        self.browser.type(TAPE_KEYS)
        self.expect_screen(TAPE_KEYS, "tape")


def main():
    return webharness.run_cases(unittest.defaultTestLoader.loadTestsFromTestCase(FirefoxPage), bidi.find_firefox)


if __name__ == "__main__":
    sys.exit(main())
