"""The native program's tones as SDL's disk audio driver records them, and the tones found in
samples: each run of sound between exact silences, as the lengths of its square wave's halves."""

import array
import os
import struct
import subprocess
import sys
import tempfile
import time

SAMPLE_RATE_HZ = 48000
# After the last sound, this much silence in the recording means the tones are over.
QUIET_AFTER_S = 0.6


def int16_samples(data):
    samples = array.array("h")
    samples.frombytes(data[: len(data) // 2 * 2])
    if sys.byteorder != "little":
        samples.byteswap()
    return list(samples)


def float_samples(data):
    count = len(data) // 4
    return list(struct.unpack(f"<{count}f", data[: count * 4]))


def native_tones(lines, timeout_s=30):
    """The tones the native program sounds for the calculation lines, as tones_of() finds them."""
    program = os.environ.get("TALLYREX_PROGRAM")
    if not program:
        raise RuntimeError("TALLYREX_PROGRAM is not set")
    with tempfile.TemporaryDirectory(prefix="tallyrex-tones-") as directory:
        recording = os.path.join(directory, "tones.raw")
        environment = dict(os.environ, SDL_AUDIODRIVER="disk", SDL_DISKAUDIOFILE=recording)
        process = subprocess.Popen([program], stdin=subprocess.PIPE, stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL, env=environment)
        try:
            process.stdin.write("".join(line + "\n" for line in lines).encode())
            process.stdin.flush()
            deadline = time.monotonic() + timeout_s
            samples = []
            # The disk driver writes in real time, silence included: wait for the sound to be over.
            while time.monotonic() < deadline:
                try:
                    with open(recording, "rb") as file:
                        samples = int16_samples(file.read())
                except FileNotFoundError:
                    samples = []
                last = max((i for i, value in enumerate(samples) if value), default=None)
                if last is not None and len(samples) - last > QUIET_AFTER_S * SAMPLE_RATE_HZ:
                    break
                time.sleep(0.05)
            else:
                raise TimeoutError("the native program's tones did not end")
        finally:
            process.stdin.close()
            try:
                process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait()
        return tones_of(samples)


def tones_of(samples):
    """Each run of sound: its length in samples, its level, and the lengths of its halves (high, low, ...)."""
    runs = []
    index = 0
    while index < len(samples):
        if samples[index] == 0:
            index += 1
            continue
        start = index
        while index < len(samples) and samples[index] != 0:
            index += 1
        sound = samples[start:index]
        halves = []
        count = 1
        for before, after in zip(sound, sound[1:]):
            if (before > 0) == (after > 0):
                count += 1
            else:
                halves.append(count)
                count = 1
        halves.append(count)
        runs.append({"length": len(sound), "level": max(abs(value) for value in sound), "halves": halves})
    return runs


def assert_same_tones(test, actual, expected, full_scale_actual=1.0, full_scale_expected=32768.0):
    test.assertEqual(len(actual), len(expected), "runs of sound")
    for number, (mine, theirs) in enumerate(zip(actual, expected)):
        what = f"run of sound {number + 1}"
        test.assertLessEqual(abs(mine["length"] - theirs["length"]), 2, what + ": length in samples")
        test.assertAlmostEqual(mine["level"] / full_scale_actual, theirs["level"] / full_scale_expected, delta=0.01,
                               msg=what + ": level")
        test.assertEqual(len(mine["halves"]), len(theirs["halves"]), what + ": half periods")
        worst = max(abs(a - b) for a, b in zip(mine["halves"], theirs["halves"]))
        test.assertLessEqual(worst, 1, what + ": a half period's length")
