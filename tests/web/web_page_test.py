#!/usr/bin/env python3
"""The web page end to end in headless Chromium: served by tools/serve-web, typed at through the
DevTools protocol, its canvas compared pixel for pixel with the native renderer's frames.

    web_page_test.py CASE        e.g. GoldenFrames.test_help_page

Exits 77 (skipped) when the page is not built or no Chromium is found; CTest runs each case
on its own (tests/web/CMakeLists.txt), each with its own browser and server.
"""

import base64
import json
import os
import re
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import cdp  # noqa: E402
import frames  # noqa: E402
import webharness  # noqa: E402

READY = "window.tallyrex && window.tallyrex.ready === true"
# A phase of the cursor lasts 8 frames at 70 Hz, one of the blink 16: a few seconds see many.
PHASE_TIMEOUT_S = 10

# The test's own helpers in every document the page loads: the canvas's pixels against a
# golden frame, compared in the page, so that a phase of 114 ms is caught while it shows.
PAGE_HELPERS = r"""
window.__tallyrexTest = (() => {
  %s
  return {
    expected: null,
    prints: [],
    setExpected(base64) {
      const text = atob(base64);
      const bytes = new Uint8Array(text.length);
      for (let i = 0; i < text.length; ++i) bytes[i] = text.charCodeAt(i);
      this.expected = bytes;
    },
    pixels() {
      const canvas = document.getElementById('screen');
      if (!canvas || canvas.width === 0) return null;
      return canvasRgba(canvas);
    },
    matches() {
      const rgba = this.pixels();
      const rgb = this.expected;
      if (!rgba || rgba.length / 4 * 3 !== rgb.length) return false;
      for (let i = 0, j = 0; i < rgba.length; i += 4, j += 3) {
        if (rgba[i] !== rgb[j] || rgba[i + 1] !== rgb[j + 1] || rgba[i + 2] !== rgb[j + 2]) return false;
      }
      return true;
    },
  };
})();
""" % cdp.CANVAS_RGBA_JS

# The tape's lines in storage, its "# " notes left out.
RECORDED_LINES = (
    "(localStorage.getItem('tallyrex-tape') || '').split('\\n').filter(l => l && !l.startsWith('# ')).length"
)

TAPE_KEYS = "12*3{Enter}7/8{Enter}100-1.5{Enter}-4{Enter}2e3+1{Enter}"


def golden_program():
    program = os.environ.get("TALLYREX_GOLDEN_FRAME")
    if not program or not os.access(program, os.X_OK):
        webharness.skip("TALLYREX_GOLDEN_FRAME names no web_golden_frame program (run through CTest)")
    return program


_golden_cache = {}


def golden(keys, at_print=False, cursor="on", blink="on", select=None, at_end=False):
    """(frame, text): the native renderer's frame after the keys, and the page's text (or the selection's)."""
    key = (keys, at_print, cursor, blink, select, at_end)
    if key not in _golden_cache:
        with tempfile.TemporaryDirectory(prefix="tallyrex-golden-") as directory:
            picture = os.path.join(directory, "frame.ppm")
            text = os.path.join(directory, "frame.txt")
            command = [golden_program(), "--cursor", cursor, "--blink", blink, "--text", text]
            if at_print:
                command.append("--at-print")
            if at_end:
                command.append("--at-end")
            if select:
                command += ["--select", ",".join(str(number) for number in select)]
            subprocess.run(command + [keys, picture], check=True)
            with open(text, encoding="utf-8") as file:
                _golden_cache[key] = (frames.read_ppm(picture), file.read())
    return _golden_cache[key]


def page_lines(text):
    """A page's text as its lines, whether or not the last line has its line end."""
    lines = text.split("\n")
    return lines[:-1] if lines and lines[-1] == "" else lines


def tape_lines(tape):
    """The tape's recorded lines, without its "# " notes."""
    return [line for line in tape.split("\n") if line and not line.startswith("# ")]


def native_tape_lines(calculations):
    """What the native program's --tape file records for the calculations."""
    program = os.environ.get("TALLYREX_PROGRAM")
    if not program or not os.access(program, os.X_OK):
        webharness.skip("TALLYREX_PROGRAM names no tallyrex program (run through CTest)")
    with tempfile.TemporaryDirectory(prefix="tallyrex-tape-") as directory:
        path = os.path.join(directory, "tape.txt")
        keys = "".join(line + "\n" for line in calculations) + "\n\n"
        subprocess.run([program, "-q", "--tape", path], input=keys.encode(), stdout=subprocess.DEVNULL,
                       check=True, timeout=30)
        with open(path, encoding="utf-8") as file:
            return tape_lines(file.read())


class PageTest(unittest.TestCase):
    query = ""
    dpr = 1
    touch = False
    browser_flags = ()

    def setUp(self):
        self.server = webharness.Server()
        self.server.__enter__()
        self.addCleanup(self.server.__exit__, None, None, None)
        self.browser = cdp.Chromium(extra_flags=self.browser_flags)
        self.addCleanup(self.browser.close)
        self.page = self.browser.new_page(width=720, height=400, dpr=self.dpr)
        if self.touch:
            self.page.enable_touch()
        self.page.add_script_on_new_document(PAGE_HELPERS)
        self.open()

    def open(self):
        self.page.navigate(self.server.url + self.query)
        self.page.wait_for(READY, what="the page's first frame")

    def expect_canvas(self, expected, what):
        """Waits until the canvas shows exactly the expected frame; on failure leaves both as PNGs."""
        self.page.evaluate(f"__tallyrexTest.setExpected('{base64.b64encode(expected.rgb).decode()}')")
        try:
            self.page.wait_for("__tallyrexTest.matches()", timeout=PHASE_TIMEOUT_S, what=what)
        except TimeoutError:
            width, height, rgb = self.page.canvas_rgb("#screen")
            actual = frames.Frame(width, height, rgb)
            directory = webharness.artifacts_dir()
            stem = re.sub(r"[^A-Za-z0-9]+", "-", f"{self.id()}-{what}").strip("-")
            frames.write_png(os.path.join(directory, stem + "-canvas.png"), actual)
            frames.write_png(os.path.join(directory, stem + "-expected.png"), expected)
            self.fail(f"{what}: the canvas never showed the expected frame; last seen: "
                      f"{frames.difference(actual, expected)} (pictures in {directory})")

    def expect_screen(self, keys, cursor_phases=("on", "off"), blink_phases=("on",), at_print=False, at_end=False,
                      what=""):
        for cursor in cursor_phases:
            for blink in blink_phases:
                frame, _ = golden(keys, at_print=at_print, cursor=cursor, blink=blink, at_end=at_end)
                self.expect_canvas(frame, f"{what or keys} cursor {cursor} blink {blink}")

    def tape_in_storage(self):
        return self.page.evaluate("localStorage.getItem('tallyrex-tape')") or ""


class GoldenFrames(PageTest):
    def test_start_up_screen_in_both_cursor_phases(self):
        self.expect_screen("", what="start")

    def test_tape_of_calculations(self):
        self.page.type(TAPE_KEYS)
        self.expect_screen(TAPE_KEYS, what="tape")

    def test_help_page(self):
        # The keypad's Enter, as the window's test presses it; the console takes it as Enter.
        self.page.type(".{KpEnter}")
        self.expect_screen(".{Enter}", what="help")
        self.page.type("{Enter}")
        self.expect_screen(".{Enter}{Enter}", what="back from help")

    def test_insert_cursor_and_back(self):
        steps = ["12+3{Left}{Left}{Ins}", "4", "{End}"]
        typed = ""
        for step in steps:
            self.page.type(step)
            typed += step
            self.expect_screen(typed, what=f"after {typed}")

    def test_editing_keys_in_their_browser_forms(self):
        # The browser's Ctrl+letters against the console's control bytes: each key changes the line.
        self.page.type("123+456{Ctrl+B}7{Ctrl+K}{Del}{Ctrl+F}{Ctrl+R}8")
        self.expect_screen("123+456{^B}7{^K}{Del}{^F}{^R}8", what="insert mode from Ctrl+R")
        self.page.type("{Ctrl+E}{F1}{Backspace}{Ctrl+Left}{Tab}")
        self.expect_screen("123+456{^B}7{^K}{Del}{^F}{^R}8{^E}{F1}{Backspace}{Ctrl+Left}{Tab}",
                           what="after Ctrl+E, F1, Backspace, Ctrl+Left and Tab")
        self.page.type("{Ctrl+U}5{Ctrl+Enter}")
        self.expect_screen("123+456{^B}7{^K}{Del}{^F}{^R}8{^E}{F1}{Backspace}{Ctrl+Left}{Tab}{^U}5{^J}",
                           what="after Ctrl+U and Ctrl+Enter")

    def test_printing_notice_in_both_blink_phases(self):
        self.page.evaluate(
            "window.print = () => __tallyrexTest.prints.push(document.getElementById('print-page').textContent)"
        )
        self.page.type("/{Enter}")
        self.expect_screen("/{Enter}", cursor_phases=("on",), blink_phases=("on", "off"), at_print=True,
                           what="printing")
        _, page_text = golden("/{Enter}", at_print=True)
        prints = self.page.wait_for("__tallyrexTest.prints.length && __tallyrexTest.prints", what="window.print()")
        self.assertEqual(len(prints), 1)
        self.assertEqual(page_lines(prints[0]), page_lines(page_text))
        # Then the prompt again, where the notice was.
        self.expect_screen("/{Enter}", what="after printing")

class Ending(PageTest):
    def test_farewell_then_start_again(self):
        self.page.type("12*3{Enter}{Enter}{Enter}")
        self.expect_screen("12*3{Enter}{Enter}{Enter}", cursor_phases=("on",), at_end=True, what="the farewell")
        self.page.wait_for("window.tallyrex.ended === true", what="the end told")
        self.page.wait_for("document.getElementById('restart').getClientRects().length > 0", what="the restart button")
        x, y, _, _ = self.page.element_centre("#restart")
        self.page.mouse("mousePressed", x, y)
        self.page.mouse("mouseReleased", x, y, buttons=0)
        self.page.wait_for("window.tallyrex && window.tallyrex.ready && !window.tallyrex.ended", what="a new run")
        self.expect_screen("", what="the start again")
        self.assertEqual(tape_lines(self.tape_in_storage()), native_tape_lines(["12*3"]))
        self.assertEqual(sum(1 for line in self.tape_in_storage().split("\n") if line.startswith("# 2")), 2,
                         "a note of each run's start")

    def test_ctrl_c_breaks_when_nothing_is_selected(self):
        self.page.type("12{Ctrl+C}")
        self.expect_screen("12{^C}", what="the break")
        self.assertFalse(self.page.evaluate("window.tallyrex.ended"))
        # Keys typed during the notice's pause are dropped, as a keyboard's type-ahead is: one
        # key after another until the program has taken one.
        for _ in range(40):
            self.page.type("x")
            try:
                self.page.wait_for("window.tallyrex.ended === true", timeout=0.5)
                break
            except TimeoutError:
                pass
        self.assertTrue(self.page.evaluate("window.tallyrex.ended"), "the end told after a key")
        self.expect_screen("12{^C}x", cursor_phases=("on",), at_end=True, what="after the key")


CANVAS_SIZES = (
    "(() => { const c = document.getElementById('screen'); const r = c.getBoundingClientRect();"
    " return [c.width, c.height, r.width, r.height]; })()"
)


class HiDpi(PageTest):
    dpr = 2

    def test_twice_the_pixels_at_device_pixel_ratio_two(self):
        frame, _ = golden("")
        self.assertEqual(self.page.evaluate(CANVAS_SIZES), [1440, 800, 720, 400])
        self.expect_canvas(frames.scaled(frame, 2), "start at dpr 2")
        self.page.type(TAPE_KEYS)
        self.expect_canvas(frames.scaled(golden(TAPE_KEYS)[0], 2), "tape at dpr 2")

    def test_follows_a_change_of_device_pixel_ratio(self):
        # As when the window goes to a screen of another density: no resize, another ratio.
        frame, _ = golden("")
        self.page.set_viewport(720, 400, 1)
        self.page.wait_for(f"JSON.stringify({CANVAS_SIZES}) === '[720,400,720,400]'", what="scale 1 at dpr 1")
        self.expect_canvas(frame, "start at dpr 1")
        self.page.set_viewport(720, 400, 2)
        self.page.wait_for(f"JSON.stringify({CANVAS_SIZES}) === '[1440,800,720,400]'", what="scale 2 at dpr 2")
        self.expect_canvas(frames.scaled(frame, 2), "start at dpr 2 again")
        # One device pixel too narrow for two: the frame itself again.
        self.page.set_viewport(719, 400, 2)
        self.page.wait_for("document.getElementById('screen').width === 720", what="scale 1 at 719x400 dpr 2")
        self.expect_canvas(frame, "start at 719x400 dpr 2")


class Accessibility(PageTest):
    def test_tape_lines_and_total_in_live_regions(self):
        self.page.type(TAPE_KEYS)
        _, page_text = golden(TAPE_KEYS)
        lines = page_lines(page_text)
        # Columns 30 to 64: the tape's text, result and total, the panel beside them left out.
        tape = [line[29:64].strip() for line in lines if line.lstrip().startswith("Calculation:")]
        prompt = next(number for number, line in enumerate(lines) if "Next Calculation:" in line)
        total = lines[prompt + 1][29:64].strip()
        self.assertEqual(len(tape), 5)
        self.page.wait_for("document.querySelectorAll('#tape-log > *').length === 5", what="five lines in the log")
        self.assertEqual(self.page.evaluate("[...document.querySelectorAll('#tape-log > *')].map(e => e.textContent)"),
                         tape)
        self.page.wait_for(f"document.getElementById('total').textContent.trim() === {json.dumps(total)}",
                           what=f"the total {total}")
        roles = self.page.evaluate(
            "['tape-log', 'total'].map(id => document.getElementById(id).getAttribute('aria-live'))"
            ".concat([document.getElementById('screen').getAttribute('role'),"
            " !!document.getElementById('screen').getAttribute('aria-label')])"
        )
        self.assertEqual(roles, ["polite", "polite", "img", True])


class Storage(PageTest):
    def test_tape_kept_across_a_reload(self):
        self.page.type("12*3{Enter}7/8{Enter}")
        self.page.wait_for(f"{RECORDED_LINES} === 2", what="the tape stored")
        before = self.tape_in_storage()
        self.assertEqual(tape_lines(before), native_tape_lines(["12*3", "7/8"]), before)
        self.assertRegex(before.split("\n")[0], r"^# \d{4}-\d\d-\d\d")
        self.page.reload()
        self.page.wait_for(READY, what="the page again")
        after = self.tape_in_storage()
        self.assertTrue(after.startswith(before), f"{before!r} then {after!r}")
        self.page.type("1+1{Enter}")
        self.page.wait_for(f"{RECORDED_LINES} === 3", what="a line kept after the reload")
        self.assertEqual(tape_lines(self.tape_in_storage()), native_tape_lines(["12*3", "7/8"]) + native_tape_lines(["1+1"]))


class Clipboard(PageTest):
    def setUp(self):
        super().setUp()
        self.browser.grant_clipboard(self.server.origin())

    def test_paste_follows_the_paste_rules(self):
        # Blank lines skipped: two of them would have ended the program if typed.
        self.page.write_clipboard("12*3\n\n\n7/8\r\n\n")
        self.page.type("{Ctrl+V}")
        self.expect_screen("12*3{Enter}7/8{Enter}", what="after the paste")
        self.assertFalse(self.page.evaluate("window.tallyrex.ended"))
        self.page.write_clipboard("2+2")
        self.page.type("{Shift+Ins}")
        self.expect_screen("12*3{Enter}7/8{Enter}2+2", what="after Shift+Ins")

    def test_drag_copies_the_cells_as_text(self):
        self.page.type(TAPE_KEYS)
        self.expect_screen(TAPE_KEYS, cursor_phases=("on",), what="tape")
        self.page.write_clipboard("nothing yet")
        # From the tape's first line to the total's column, bottom-right to top-left.
        selection = (5, 17, 10, 62)
        left, top, width, _ = self.page.evaluate(
            "(() => { const r = document.getElementById('screen').getBoundingClientRect();"
            " return [r.left, r.top, r.width, r.height]; })()"
        )
        cell = width / 80 / 9  # CSS pixels per frame pixel

        def centre(row, column):
            return (left + ((column - 1) * 9 + 4.5) * cell, top + ((row - 1) * 16 + 8) * cell)

        self.page.drag(centre(selection[2], selection[3]), centre(selection[0], selection[1]))
        frame, text = golden(TAPE_KEYS, select=(selection[2], selection[3], selection[0], selection[1]))
        self.page.wait_for(f"navigator.clipboard.readText().then(t => t === {json.dumps(text)})",
                           what=f"the selection on the clipboard: {text!r}", await_promise=True)
        self.expect_canvas(frame, "the selection shown")


class Print(PageTest):
    def test_print_page_text_and_print_media(self):
        self.page.evaluate("window.print = () => __tallyrexTest.prints.push(true)")
        self.page.type("12*3{Enter}/{Enter}")
        self.page.wait_for("__tallyrexTest.prints.length === 1", what="window.print()")
        _, page_text = golden("12*3{Enter}/{Enter}", at_print=True)
        shown = self.page.evaluate("document.getElementById('print-page').textContent")
        self.assertEqual(page_lines(shown), page_lines(page_text))
        self.assertEqual(len(page_lines(shown)), 25)
        self.assertIn("Printing!", shown)
        # The prints list keeps it, as the prints file would.
        prints = self.page.evaluate("localStorage.getItem('tallyrex-prints')") or ""
        self.assertEqual([page_lines(page) for page in prints.split("\f") if page.strip("\n")], [page_lines(page_text)])

        rendered = """(() => {
  const page = document.getElementById('print-page');
  const seen = [];
  for (const element of document.body.querySelectorAll('*')) {
    if (page.contains(element) || element.contains(page)) continue;
    const style = getComputedStyle(element);
    if (element.getClientRects().length && style.visibility !== 'hidden') seen.push(element.id || element.tagName);
  }
  const pageStyle = getComputedStyle(page);
  return {others: seen, page: page.getClientRects().length > 0 && pageStyle.visibility !== 'hidden'};
})()"""
        on_screen = self.page.evaluate(rendered)
        self.assertFalse(on_screen["page"], "the print page is hidden on screen")
        self.page.emulate_media("print")
        printed = self.page.evaluate(rendered)
        self.assertTrue(printed["page"], "the print page shows on paper")
        self.assertEqual(printed["others"], [], "nothing else shows on paper")
        self.page.emulate_media("")


class Touch(PageTest):
    touch = True

    def test_keypad_by_touch(self):
        self.assertTrue(self.page.evaluate("!!document.querySelector('#keypad')"))
        shown = "document.getElementById('keypad').getClientRects().length > 0"
        if not self.page.evaluate(shown):
            # Not taken for a touch screen at once: the first touch shows it.
            x, y, _, _ = self.page.element_centre("#screen")
            self.page.touch(x, y)
            self.page.wait_for(shown, what="the keypad shown after a touch")
        for key in ("1", "2", "*", "3", "Enter"):
            self.page.tap(f"#keypad button[data-key='{key}']")
        self.expect_screen("12*3{Enter}", cursor_phases=("on",), what="typed by touch")
        for key in ("9", "Backspace", "7", "/", "8", "Enter"):
            self.page.tap(f"#keypad button[data-key='{key}']")
        self.expect_screen("12*3{Enter}9{Backspace}7/8{Enter}", cursor_phases=("on",),
                           what="Backspace and / by touch")
        self.page.tap("#keypad button[data-key='Escape']")
        self.page.tap("#keypad button[data-key='5']")
        self.expect_screen("12*3{Enter}9{Backspace}7/8{Enter}{Esc}5", cursor_phases=("on",), what="Esc by touch")


class Tones(PageTest):
    # No person here to make the first gesture that lets a page sound.
    browser_flags = ("--autoplay-policy=no-user-gesture-required",)

    def test_tones_match_the_disk_driver(self):
        if not self.page.evaluate("typeof window.tallyrex.renderTones === 'function'"):
            self.skipTest("the page has no renderTones hook")
        import tones_reference

        lines = ["/5", "5/0", "/5", "5/0"]
        expected = tones_reference.native_tones(lines)
        rendered = self.page.evaluate(
            f"window.tallyrex.renderTones({json.dumps(lines)}).then(samples => {{"
            " const bytes = new Uint8Array(samples.buffer, samples.byteOffset, samples.byteLength); let text = '';"
            " for (let i = 0; i < bytes.length; i += 0x8000)"
            " text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));"
            " return btoa(text); })",
            await_promise=True,
            timeout=60,
        )
        samples = tones_reference.float_samples(base64.b64decode(rendered))
        tones_reference.assert_same_tones(self, tones_reference.tones_of(samples), expected)


def main():
    return webharness.run_named_case(sys.modules[__name__], cdp.find_chromium)


if __name__ == "__main__":
    sys.exit(main())
