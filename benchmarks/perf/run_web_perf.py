#!/usr/bin/env python3
"""The web page's costs, each beside its yardstick or target, in one run, in headless Chromium.

  size         every file of the built page as tools/serve-web sends it (gzip, as a web host
               does): the .wasm, the .js, the data and the rest apart, at most 300 kB in all
  first frame  from the navigation's start to the first frame put on the canvas, in a fresh
               browser context each time (a first visit: no cache, no service worker), beside
               a minimal emscripten page that puts one 720x400 frame on a canvas
               (minimal_web/minimal_canvas.c, built by the bench preset with emcc); the two
               interleaved, median of 20; the target is 1.5 times the minimal page's at most
  idle         timers (setTimeout, setInterval) and animation frames the page asks for and
               that run, counted through wrappers put in before the page's own scripts
               (Page.addScriptToEvaluateOnNewDocument), over 10 s each: at the prompt while
               the line is read (the cursor blinks: at most 9 wake-ups a second), with the
               tab hidden behind another (none), and after the end, where nothing blinks (none)
  echo         a digit typed at the prompt to its frame on the canvas: milliseconds, and the
               animation frames begun from the key up to the frame put on the canvas (at most
               1: drawn in the first frame after the key), median and worst of 20

Run from the repository:
  cmake --preset web && cmake --build --preset web
  cmake --preset bench && cmake --build --preset bench
  python3 benchmarks/perf/run_web_perf.py      # --web DIR, --minimal DIR, --runs N, --idle-seconds S
"""

import argparse
import os
import statistics
import sys
import time
import urllib.request

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE_DIR = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(SOURCE_DIR, "tests", "web"))

import cdp  # noqa: E402
import webharness  # noqa: E402

SIZE_TARGET_BYTES = 300_000
FIRST_FRAME_TARGET_RATIO = 1.5
READING_WAKE_UPS_TARGET = 9.0

# Before any script of the page: when the first frame is put on a canvas (or, for a page that
# draws elsewhere, when it says ready), and every timer and animation frame asked for and run.
PROBE = r"""
(() => {
  const probe = window.__probe = {
    firstFrameMs: null, readyMs: null, puts: [], keys: [], frames: [],
    asked: {setTimeout: 0, setInterval: 0, requestAnimationFrame: 0},
    ran: {setTimeout: 0, setInterval: 0, requestAnimationFrame: 0},
    reset() {
      for (const name in this.asked) { this.asked[name] = 0; this.ran[name] = 0; }
      this.puts = []; this.keys = []; this.frames = [];
    },
  };
  const noteFrame = () => {
    const now = performance.now();
    if (probe.firstFrameMs === null) probe.firstFrameMs = now;
    probe.puts.push(now);
  };
  const context = CanvasRenderingContext2D.prototype;
  for (const name of ['putImageData', 'drawImage']) {
    const original = context[name];
    context[name] = function (...args) { const result = original.apply(this, args); noteFrame(); return result; };
  }
  const wrapTimer = (name) => {
    const original = window[name];
    window[name] = function (callback, ...rest) {
      probe.asked[name]++;
      if (typeof callback !== 'function') return original.call(window, callback, ...rest);
      return original.call(window, function (...args) { probe.ran[name]++; return callback.apply(this, args); }, ...rest);
    };
  };
  wrapTimer('setTimeout');
  wrapTimer('setInterval');
  const originalFrame = window.requestAnimationFrame;
  window.requestAnimationFrame = function (callback) {
    probe.asked.requestAnimationFrame++;
    return originalFrame.call(window, (time) => { probe.ran.requestAnimationFrame++; return callback(time); });
  };
  // The probe's own frame clock, running only while an echo is timed.
  let watch = 0;
  probe.startFrameWatch = () => {
    const mine = ++watch;
    const tick = () => { if (watch !== mine) return; probe.frames.push(performance.now()); originalFrame.call(window, tick); };
    originalFrame.call(window, tick);
  };
  probe.stopFrameWatch = () => { ++watch; };
  window.addEventListener('keydown', (event) => probe.keys.push(performance.now()), true);
  // A page that sets window.tallyrex.ready: its time too.
  let kept;
  Object.defineProperty(window, 'tallyrex', {
    configurable: true,
    get() { return kept; },
    set(value) {
      kept = value;
      if (value && typeof value === 'object') {
        let ready = value.ready;
        Object.defineProperty(value, 'ready', {
          configurable: true, enumerable: true,
          get() { return ready; },
          set(flag) { if (flag && probe.readyMs === null) probe.readyMs = performance.now(); ready = flag; },
        });
        if (ready && probe.readyMs === null) probe.readyMs = performance.now();
      }
    },
  });
})();
"""


def gzip_sizes(directory):
    """{relative path: bytes sent} for every file, fetched through tools/serve-web with gzip accepted."""
    sizes = {}
    with webharness.Server(directory) as server:
        for root, _, names in os.walk(directory):
            for name in sorted(names):
                relative = os.path.relpath(os.path.join(root, name), directory)
                request = urllib.request.Request(server.url + relative.replace(os.sep, "/"),
                                                 headers={"Accept-Encoding": "gzip"})
                with urllib.request.urlopen(request) as reply:
                    sizes[relative] = len(reply.read())
    return sizes


def category(path):
    if path.endswith(".wasm"):
        return "wasm"
    if path.endswith(".js"):
        return "js"
    if path.endswith(".data"):
        return "data"
    return "other"


def first_frame_ms(browser, url):
    page = browser.new_page(own_context=True)
    try:
        page.add_script_on_new_document(PROBE)
        page.navigate(url)
        page.wait_for("window.__probe && (window.__probe.firstFrameMs !== null || window.__probe.readyMs !== null)",
                      what="a first frame")
        found = page.evaluate("[window.__probe.firstFrameMs, window.__probe.readyMs]")
        return found[0] if found[0] is not None else found[1]
    finally:
        page.close()


# What a change of state has already asked for (the frame after the last key, a timer set before
# the tab was hidden) is the change's cost, not the idle state's: it may run out first.
SETTLE_S = 0.5


def counts_over(page, seconds):
    time.sleep(SETTLE_S)
    page.evaluate("__probe.reset()")
    # The time passes in the browser; this process only waits for it, looking once at the end.
    time.sleep(seconds)
    return page.evaluate("({asked: __probe.asked, ran: __probe.ran})")


def wake_ups(counts):
    return sum(counts["ran"].values())


def echo_frames(page, digits):
    results = []
    for digit in digits:
        page.evaluate("__probe.reset(); __probe.startFrameWatch()")
        page.type(digit)
        page.wait_for("__probe.keys.length && __probe.puts.some(t => t >= __probe.keys[0])", what="the echo")
        key, put, frames = page.evaluate(
            "[__probe.keys[0], __probe.puts.find(t => t >= __probe.keys[0]), __probe.frames]"
        )
        page.evaluate("__probe.stopFrameWatch()")
        begun = sum(1 for frame in frames if key < frame < put)
        results.append((put - key, begun))
    return results


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--web", default=os.path.join(SOURCE_DIR, "build", "web"))
    parser.add_argument("--minimal", default=os.path.join(SOURCE_DIR, "build", "bench", "benchmarks", "perf", "minimal_web"))
    parser.add_argument("--runs", type=int, default=20)
    parser.add_argument("--idle-seconds", type=float, default=10.0)
    options = parser.parse_args()
    for directory, what in ((options.web, "cmake --preset web && cmake --build --preset web"),
                            (options.minimal, "cmake --preset bench && cmake --build --preset bench (needs emcc)")):
        if not os.path.isfile(os.path.join(directory, "index.html")):
            sys.exit(f"run_web_perf: no {os.path.join(directory, 'index.html')}: {what}")
    results = []

    def say(line):
        print(line, flush=True)
        results.append(line)

    sizes = gzip_sizes(options.web)
    total = sum(sizes.values())
    by_category = {}
    for path, size in sizes.items():
        by_category[category(path)] = by_category.get(category(path), 0) + size
    say(f"Size, gzip as served: {total / 1000:.1f} kB in all (target at most {SIZE_TARGET_BYTES / 1000:.0f} kB): "
        + ", ".join(f"{name} {by_category.get(name, 0) / 1000:.1f} kB" for name in ("wasm", "js", "data", "other"))
        + ("" if total <= SIZE_TARGET_BYTES else "  OVER THE TARGET"))
    for path, size in sorted(sizes.items(), key=lambda item: -item[1]):
        print(f"    {path}: {size} bytes")

    with cdp.Chromium() as browser, webharness.Server(options.web) as page_server, \
            webharness.Server(options.minimal) as minimal_server:
        print(f"First frame: {options.runs} loads of each, interleaved ...", flush=True)
        tallyrex_ms, minimal_ms = [], []
        # One load of each first, unmeasured: the browser's own start-up costs belong to neither.
        first_frame_ms(browser, minimal_server.url)
        first_frame_ms(browser, page_server.url)
        for _ in range(options.runs):
            minimal_ms.append(first_frame_ms(browser, minimal_server.url))
            tallyrex_ms.append(first_frame_ms(browser, page_server.url))
        ratio = statistics.median(tallyrex_ms) / statistics.median(minimal_ms)
        say(f"First frame from navigation: Tallyrex {statistics.median(tallyrex_ms):.1f} ms, the minimal emscripten "
            f"page {statistics.median(minimal_ms):.1f} ms, medians of {options.runs}: {ratio:.2f}x "
            f"(target at most {FIRST_FRAME_TARGET_RATIO}x){'' if ratio <= FIRST_FRAME_TARGET_RATIO else '  OVER THE TARGET'}")

        page = browser.new_page(own_context=True)
        page.add_script_on_new_document(PROBE)
        page.navigate(page_server.url)
        page.wait_for("window.tallyrex && window.tallyrex.ready", what="the page ready")
        print(f"Idle: {options.idle_seconds:g} s each at the prompt, hidden, after the end ...", flush=True)
        reading = counts_over(page, options.idle_seconds)
        rate = wake_ups(reading) / options.idle_seconds
        say(f"Idle while a line is read: {rate:.1f} wake-ups a second (target at most {READING_WAKE_UPS_TARGET:g}); "
            f"asked {reading['asked']}, ran {reading['ran']}")
        page.hide()
        hidden = counts_over(page, options.idle_seconds)
        say(f"Idle with the tab hidden: {wake_ups(hidden)} wake-ups in {options.idle_seconds:g} s (target 0); "
            f"asked {hidden['asked']}")
        page.show()

        echoes = echo_frames(page, list("1234567890" * 2))
        latencies = sorted(ms for ms, _ in echoes)
        frames_begun = [frames for _, frames in echoes]
        # The first key also starts the page's audio, as browsers allow only after a gesture.
        say(f"Echo of a digit on the canvas: median {statistics.median(latencies):.1f} ms, worst {latencies[-1]:.1f} ms, "
            f"the first key {echoes[0][0]:.1f} ms; "
            f"animation frames begun from the key to the echo: at most {max(frames_begun)} "
            f"(target at most 1: within one frame){'' if max(frames_begun) <= 1 else '  OVER THE TARGET'}")

        page.type("{Esc}{Enter}{Enter}")
        page.wait_for("window.tallyrex.ended === true", what="the end")
        ended = counts_over(page, options.idle_seconds)
        say(f"Idle after the end, nothing blinking: {wake_ups(ended)} wake-ups in {options.idle_seconds:g} s "
            f"(target 0); asked {ended['asked']}")
        page.close()

    print("\nSummary")
    for line in results:
        print(f"  {line}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
