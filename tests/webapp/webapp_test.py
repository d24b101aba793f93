#!/usr/bin/env python3
"""The web page as an app, in headless Chromium: offline once loaded, the context menu's paste,
the keys kept from the browser, the end and a new start, the text copy for screen readers.

    webapp_test.py CASE        e.g. Offline.test_works_without_the_server_once_loaded

Exits 77 (skipped) when the page is not built or no Chromium is found.
"""

import os
import sys
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "web"))

import cdp  # noqa: E402
import webharness  # noqa: E402

READY = "window.tallyrex && window.tallyrex.ready === true"
TAPE = "localStorage.getItem('tallyrex-tape') || ''"


class AppTest(unittest.TestCase):
    def setUp(self):
        self.server = webharness.Server()
        self.server.__enter__()
        self.addCleanup(self.stop_server)
        self.browser = cdp.Chromium()
        self.addCleanup(self.browser.close)
        self.page = self.browser.new_page(width=720, height=400)
        self.page.navigate(self.server.url)
        self.page.wait_for(READY, what="the first frame")

    def stop_server(self):
        if self.server is not None:
            self.server.__exit__(None, None, None)
            self.server = None

    def wait_for_promise(self, expression, what, timeout=20):
        """Polls a promise-valued expression until it resolves truthy."""
        deadline = time.monotonic() + timeout
        while not self.page.evaluate(expression, await_promise=True):
            if time.monotonic() > deadline:
                self.fail(f"waited {timeout} s for {what}")
            time.sleep(0.1)

    def recorded(self):
        return [line for line in self.page.evaluate(TAPE).split("\n") if line and not line.startswith("# ")]

    def key_taken(self, key, code, modifiers=0, key_code=0):
        """Whether the page kept the browser's own action from a key pressed on the screen."""
        self.page.evaluate(
            "window.__taken = null; document.getElementById('screen').addEventListener('keydown',"
            " (e) => setTimeout(() => { window.__taken = e.defaultPrevented; }), { once: true }); 0")
        self.page.press(cdp.Key(key, code, key_code, modifiers=modifiers))
        self.page.wait_for("window.__taken !== null", what=f"the keydown of {code}")
        return self.page.evaluate("window.__taken")


class Offline(AppTest):
    def test_works_without_the_server_once_loaded(self):
        self.page.evaluate("navigator.serviceWorker.ready.then(() => true)", await_promise=True)
        self.wait_for_promise("caches.open('tallyrex').then(c => c.match('tallyrex.wasm')).then(r => !!r)",
                              what="the kept copy of the program")
        self.stop_server()
        self.page.reload()
        self.page.wait_for(READY, what="the page from its kept copy")
        self.page.type("1+1{Enter}")
        self.page.wait_for("document.getElementById('total').textContent === '2.00000'", what="a calculation offline")


class Menu(AppTest):
    def test_context_menu_paste_follows_the_paste_rules(self):
        self.browser.grant_clipboard(self.server.origin())
        self.page.write_clipboard("12*3\n\n\n7/8\n")
        self.page.mouse("mousePressed", 300, 200, button="right", buttons=2)
        self.page.mouse("mouseReleased", 300, 200, button="right", buttons=0)
        # The browser's menu now belongs to the text box under the pointer; its Paste is
        # the box's paste, as Ctrl+V there makes it.
        self.assertEqual(self.page.evaluate("document.activeElement.id"), "menu-catcher")
        self.page.type("{Ctrl+V}")
        self.page.wait_for(f"({TAPE}).includes('7/ 8')", what="the pasted lines on the tape")
        self.assertEqual(self.recorded(), ["12* 3\t36.00000\t36.00000", "7/ 8\t0.87500\t36.87500"])
        self.assertFalse(self.page.evaluate("window.tallyrex.ended"), "the blank lines ended nothing")
        self.assertEqual(self.page.evaluate("document.activeElement.id"), "screen")


class Keys(AppTest):
    def test_the_calculators_keys_are_kept_from_the_browser(self):
        ctrl = 2
        for key, code, modifiers, key_code in [("r", "KeyR", ctrl, 82), ("f", "KeyF", ctrl, 70),
                                               ("F1", "F1", 0, 112), ("Tab", "Tab", 0, 9),
                                               ("Backspace", "Backspace", 0, 8)]:
            self.assertTrue(self.key_taken(key, code, modifiers, key_code), code)
        # Ctrl+V leaves the paste event to come; F6 alone is the way out of the screen
        # (last: the focus leaves the page).
        self.assertFalse(self.key_taken("v", "KeyV", ctrl, 86))
        self.assertFalse(self.key_taken("F6", "F6", 0, 117))


class End(AppTest):
    def test_after_the_end_the_page_starts_again(self):
        self.page.type("12*3{Enter}{Enter}{Enter}")
        self.page.wait_for("window.tallyrex.ended", what="the end")
        self.assertEqual(self.page.evaluate("document.getElementById('restart').hidden"), False)
        self.assertEqual(self.page.evaluate("document.activeElement.id"), "restart")
        self.page.evaluate("document.getElementById('screen').focus(); 0")
        self.assertFalse(self.key_taken("Tab", "Tab", 0, 9), "after the end Tab is the page's")
        kept = self.recorded()
        self.page.evaluate("document.getElementById('restart').click(); 0")
        self.page.wait_for("window.tallyrex && window.tallyrex.ready && !window.tallyrex.ended", what="a new start")
        self.assertEqual(self.recorded(), kept, "the tape is kept across the new start")
        self.page.type("1+1{Enter}")
        self.page.wait_for(f"({TAPE}).includes('1+ 1')", what="a calculation after the new start")


class Reader(AppTest):
    def test_tape_lines_and_total_as_text(self):
        self.page.type("12*3{Enter}5{Enter}")
        self.page.wait_for("document.getElementById('tape-log').childElementCount === 2", what="two lines read out")
        lines = self.page.evaluate("[...document.getElementById('tape-log').children].map(e => e.textContent)")
        self.assertEqual(lines, ["12* 3 =        36.00000", "5+           5.00000"])
        self.assertEqual(self.page.evaluate("document.getElementById('total').textContent"), "41.00000")
        attributes = self.page.evaluate(
            "(() => { const c = document.getElementById('screen'); return [c.getAttribute('role'),"
            " !!c.getAttribute('aria-label'), document.getElementById('tape-log').getAttribute('aria-live')]; })()")
        self.assertEqual(attributes, ["img", True, "polite"])
        unnamed = self.page.evaluate(
            "[...document.querySelectorAll('button')].filter(b => !(b.getAttribute('aria-label') ||"
            " b.textContent.trim())).length")
        self.assertEqual(unnamed, 0, "every control has a name")


def main():
    return webharness.run_named_case(sys.modules[__name__], cdp.find_chromium)


if __name__ == "__main__":
    sys.exit(main())
