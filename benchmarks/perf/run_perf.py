#!/usr/bin/env python3
"""Tallyrex's terminal front end beside a minimal ncurses program and nano, and its window beside a minimal SDL2 one.

Every program runs on a pseudo-terminal of 80x25 driven from here, as a terminal
emulator would: its output goes through a small VT model of this script's own
(cursor, colours, erasing, scrolling, the alternate screen; every glyph one column
wide), which also answers the probes (CSI 6n with the cursor position, CSI c with
ESC[?62;22c, CSI 5n). Those answers are never counted as keystrokes.

Measured, in one run, each figure beside its target:
  start-up     time from fork to the first complete screen with the prompt, median
  memory       peak resident memory (VmHWM) at the prompt, beside the minimal ncurses
               program's; and after a tone, beside a program that only opens an SDL2
               audio device
  bytes        written for the start-up screen, for '12*3' Enter and for the help
               page shown and left, against the least bytes any renderer could write
               (the floors below) and the cells that change on the model's screen
               (summed key by key; a blank counts by its background only)
  echo         input-to-echo latency of a typed digit, median and 99th percentile,
               and the bytes written per echoed digit
  idle         voluntary context switches over every thread, and CPU time, during
               idle seconds at the prompt
  print        wake-ups over every thread while the print notice waits on a print
               server that takes the connection and never answers, beside the
               blink's phases
  loader       the dynamic loader's own figures at start-up (LD_DEBUG=statistics)
  redirected   `seq 1 1000000` as the keys of `tallyrex -q` with its output to a file,
               beside awk '{s+=$1} END{print s}' on the same file, median wall time;
               the page written at the end checked: its total is the binary32 sum of
               the numbers, and the whole page the one it has always been
  window       under a private Xvfb, the time from fork to the first pixels of the
               window (tallyrex --window, its start-up screen) beside a minimal SDL2
               program that opens a window and presents one frame, median; read
               from the X server through libX11, as often as it answers

Run from the repository (Debian: apt-get install nano tmux xvfb; tmux only for the
check of the model, xvfb only for the window):
  cmake --preset bench && cmake --build --preset bench
  python3 benchmarks/perf/run_perf.py            # --build DIR for another build
  python3 benchmarks/perf/run_perf.py --window-only
  python3 benchmarks/perf/run_perf.py --redirected-only
  python3 benchmarks/perf/run_perf.py --term xterm-16color   # 16 colours: SGRs of 5 to 8 bytes
"""

import argparse
import codecs
import contextlib
import ctypes
import fcntl
import gc
import hashlib
import math
import os
import re
import select
import shlex
import shutil
import signal
import socket
import statistics
import struct
import subprocess
import sys
import tempfile
import termios
import time

ROWS = 25
COLUMNS = 80
DEVICE_ATTRIBUTES_REPLY = b"\x1b[?62;22c"

# The least bytes of drawing that show each change, by the colours of the TERM:
# benchmarks/perf/least_bytes.py, a shortest-path search in reading order over CUP,
# the relative moves (CR, LF, BS, CUF and the like), ECH, EL and ED over blanks (the
# terminal erases in the current background), the glyph that wraps on its own and
# the SGRs for what differs, every result replayed through this VT model. The
# start-up is weighed by its drawing: the bytes after its terminal set-up and width
# probes (the modes, ESC[6n, DECRQSS, ESC[c), less those that show the cursor and set
# its shape. The target is to come within 5 % of each.
FLOOR_BYTES = {
    "xterm-16color": {"startup": 392, "calculation": 185, "help": 1519},
    "xterm-256color": {"startup": 503, "calculation": 226, "help": 1917},
}
FLOOR_TARGET = 1.05
PROBES_END = b"\x1b[c"  # the last of Tallyrex's probes at start-up: drawing follows it
CURSOR_MODES = re.compile(rb"\x1b\[\?(?:12|25)[hl]|\x1b\[[0-9]* q")  # blinking, visibility, DECSCUSR

# The terminal front end's blink: a phase of 16 frames at the VGA's 70 Hz.
BLINK_PHASE_S = 16 / 70

# ---------------------------------------------------------------------------
# The VT model
# ---------------------------------------------------------------------------

DEFAULT = "d"  # the terminal's own foreground or background colour
BOLD, UNDERLINE, BLINK, REVERSE, INVISIBLE = 1, 2, 4, 8, 16


class Pen:
    __slots__ = ("fg", "bg", "attrs")

    def __init__(self):
        self.fg, self.bg, self.attrs = DEFAULT, DEFAULT, 0

    def cell(self, char):
        return (char, self.fg, self.bg, self.attrs)

    def blank(self):
        # Erasing takes the current background (xterm's bce), nothing else of the pen.
        return (" ", DEFAULT, self.bg, 0)


def looks_of(cell):
    """A cell as it is seen: a plain blank shows its background only."""
    char, fg, bg, attrs = cell
    if char == " " and attrs & (UNDERLINE | REVERSE) == 0:
        return (" ", None, bg, 0)
    return cell


class Terminal:
    """Enough of xterm for what curses programs and Tallyrex send."""

    def __init__(self, rows=ROWS, columns=COLUMNS):
        self.rows, self.columns = rows, columns
        self.pen = Pen()
        self.main = self._empty()
        self.alternate = self._empty()
        self.cells = self.main
        self.row = self.column = 0
        self.wrap_pending = False
        self.top, self.bottom = 0, rows - 1
        self.saved = (0, 0)
        self.last_char = " "
        self.unchanged_writes = 0  # glyphs written over a cell that already looked so
        self.state = "ground"
        self.sequence = bytearray()
        self.decoder = codecs.getincrementaldecoder("utf-8")(errors="replace")
        self.replies = bytearray()

    def _empty(self):
        return [[(" ", DEFAULT, DEFAULT, 0)] * self.columns for _ in range(self.rows)]

    # -- what the driver reads back ----------------------------------------

    def take_replies(self):
        replies, self.replies = bytes(self.replies), bytearray()
        return replies

    def snapshot(self):
        return [row[:] for row in self.cells]

    def text(self):
        return "\n".join("".join(cell[0] for cell in row) for row in self.cells)

    def row_text(self, row):
        return "".join(cell[0] for cell in self.cells[row])

    def char_at(self, row, column):
        return self.cells[row][column][0]

    # -- input -------------------------------------------------------------

    def feed(self, data):
        for byte in data:
            state = self.state
            if state == "ground":
                if byte == 0x1B:
                    self._flush_text()
                    self.state = "escape"
                elif byte < 0x20 or byte == 0x7F:
                    self._flush_text()
                    self._control(byte)
                else:
                    self.sequence.append(byte)
            elif state == "escape":
                self._escape(byte)
            elif state == "csi":
                if 0x40 <= byte <= 0x7E:
                    self.state = "ground"
                    self._csi(bytes(self.sequence), chr(byte))
                    self.sequence.clear()
                elif byte == 0x1B:
                    self.sequence.clear()
                    self.state = "escape"
                else:
                    self.sequence.append(byte)
            elif state == "string":  # OSC, DCS, APC, PM: up to BEL or ST
                if byte == 0x07:
                    self.state = "ground"
                elif byte == 0x1B:
                    self.state = "string_escape"
            elif state == "string_escape":
                self.state = "ground" if byte == ord("\\") else "string"
            elif state == "charset":
                self.state = "ground"
        if self.state == "ground":
            self._flush_text()

    def _flush_text(self):
        if self.sequence:
            text = self.decoder.decode(bytes(self.sequence))
            self.sequence.clear()
            for char in text:
                self._put(char)

    def _put(self, char):
        if self.wrap_pending:
            self.column = 0
            self._line_feed()
            self.wrap_pending = False
        cell = self.pen.cell(char)
        if looks_of(self.cells[self.row][self.column]) == looks_of(cell):
            self.unchanged_writes += 1
        self.cells[self.row][self.column] = cell
        self.last_char = char
        if self.column == self.columns - 1:
            self.wrap_pending = True
        else:
            self.column += 1

    def _control(self, byte):
        if byte == 0x0D:
            self.column, self.wrap_pending = 0, False
        elif byte in (0x0A, 0x0B, 0x0C):
            self._line_feed()
            self.wrap_pending = False
        elif byte == 0x08:
            self.column, self.wrap_pending = max(0, self.column - 1), False
        elif byte == 0x09:
            self.column = min(self.columns - 1, (self.column // 8 + 1) * 8)

    def _line_feed(self):
        if self.row == self.bottom:
            self._scroll_up(1)
        elif self.row < self.rows - 1:
            self.row += 1

    def _reverse_index(self):
        if self.row == self.top:
            self._scroll_down(1)
        elif self.row > 0:
            self.row -= 1

    def _scroll_up(self, count, top=None):
        top = self.top if top is None else top
        for _ in range(count):
            del self.cells[top]
            self.cells.insert(self.bottom, [self.pen.blank()] * self.columns)

    def _scroll_down(self, count, top=None):
        top = self.top if top is None else top
        for _ in range(count):
            del self.cells[self.bottom]
            self.cells.insert(top, [self.pen.blank()] * self.columns)

    def _escape(self, byte):
        char = chr(byte)
        self.state = "ground"
        if char == "[":
            self.state = "csi"
        elif char in "]P^_X":
            self.state = "string"
        elif char in "()*+":
            self.state = "charset"
        elif char == "7":
            self.saved = (self.row, self.column)
        elif char == "8":
            self.row, self.column = self.saved
            self.wrap_pending = False
        elif char == "D":
            self._line_feed()
        elif char == "E":
            self.column = 0
            self._line_feed()
        elif char == "M":
            self._reverse_index()
        elif char == "c":
            self.__init__(self.rows, self.columns)

    def _csi(self, body, final):
        private = body[:1] if body[:1] in (b"?", b">", b"<", b"=") else b""
        intermediates = bytes(b for b in body if 0x20 <= b <= 0x2F)
        text = body[len(private):].decode("ascii", "replace")
        text = "".join(ch for ch in text if ch.isdigit() or ch in ";:")
        parameters = [int(p) if p.isdigit() else None for p in text.replace(":", ";").split(";")] if text else []
        if intermediates:
            return  # DECSCUSR and the like: nothing on the screen

        def first(default=1):
            value = parameters[0] if parameters else None
            return default if value is None or value == 0 else value

        def nth(index, default=1):
            value = parameters[index] if len(parameters) > index else None
            return default if value is None or value == 0 else value

        if private == b"?":
            if final in "hl":
                self._private_mode(parameters, final == "h")
            return
        if private:
            return
        if final in "Hf":
            self._move(nth(0) - 1, nth(1) - 1)
        elif final == "A":
            self._move(max(self.top if self.row >= self.top else 0, self.row - first()), self.column)
        elif final == "B":
            self._move(min(self.bottom if self.row <= self.bottom else self.rows - 1, self.row + first()), self.column)
        elif final in "Ca":
            self._move(self.row, self.column + first())
        elif final == "D":
            self._move(self.row, self.column - first())
        elif final == "E":
            self._move(self.row + first(), 0)
        elif final == "F":
            self._move(self.row - first(), 0)
        elif final in "G`":
            self._move(self.row, first() - 1)
        elif final == "d":
            self._move(first() - 1, self.column)
        elif final == "e":
            self._move(self.row + first(), self.column)
        elif final == "J":
            self._erase_display(parameters[0] if parameters and parameters[0] else 0)
        elif final == "K":
            self._erase_line(parameters[0] if parameters and parameters[0] else 0)
        elif final == "X":
            line = self.cells[self.row]
            for column in range(self.column, min(self.columns, self.column + first())):
                line[column] = self.pen.blank()
            self.wrap_pending = False
        elif final == "@":
            line = self.cells[self.row]
            count = min(first(), self.columns - self.column)
            line[self.column:self.column] = [self.pen.blank()] * count
            del line[self.columns:]
            self.wrap_pending = False
        elif final == "P":
            line = self.cells[self.row]
            count = min(first(), self.columns - self.column)
            del line[self.column:self.column + count]
            line.extend([self.pen.blank()] * count)
            self.wrap_pending = False
        elif final == "L" and self.top <= self.row <= self.bottom:
            self._scroll_down(min(first(), self.bottom - self.row + 1), self.row)
            self.column = 0
        elif final == "M" and self.top <= self.row <= self.bottom:
            self._scroll_up(min(first(), self.bottom - self.row + 1), self.row)
            self.column = 0
        elif final == "S":
            self._scroll_up(first())
        elif final == "T":
            self._scroll_down(first())
        elif final == "b":
            for _ in range(first()):
                self._put(self.last_char)
        elif final == "m":
            self._select_graphic_rendition(parameters)
        elif final == "r":
            top, bottom = nth(0) - 1, nth(1, self.rows) - 1
            if top < bottom:
                self.top, self.bottom = top, min(bottom, self.rows - 1)
                self._move(0, 0)
        elif final == "s":
            self.saved = (self.row, self.column)
        elif final == "u":
            self.row, self.column = self.saved
            self.wrap_pending = False
        elif final == "n":
            if parameters[:1] == [6]:
                # The cursor as it stands: a glyph written before is one column wide.
                self.replies += b"\x1b[%d;%dR" % (self.row + 1, self.column + 1)
            elif parameters[:1] == [5]:
                self.replies += b"\x1b[0n"
        elif final == "c":
            if not parameters or parameters == [0] or parameters == [None]:
                self.replies += DEVICE_ATTRIBUTES_REPLY

    def _move(self, row, column):
        self.row = max(0, min(self.rows - 1, row))
        self.column = max(0, min(self.columns - 1, column))
        self.wrap_pending = False

    def _private_mode(self, parameters, set_mode):
        for mode in parameters:
            if mode in (1049, 1047, 47):
                wanted = self.alternate if set_mode else self.main
                if wanted is self.cells:
                    continue
                if set_mode:
                    if mode == 1049:
                        self.saved = (self.row, self.column)
                    self.alternate = self._empty()
                    wanted = self.alternate
                self.cells = wanted
                if not set_mode and mode == 1049:
                    self.row, self.column = self.saved

    def _erase_display(self, mode):
        if mode == 0:
            self._erase_line(0)
            rows = range(self.row + 1, self.rows)
        elif mode == 1:
            self._erase_line(1)
            rows = range(0, self.row)
        else:
            rows = range(self.rows)
        for row in rows:
            self.cells[row] = [self.pen.blank()] * self.columns

    def _erase_line(self, mode):
        line = self.cells[self.row]
        span = {0: range(self.column, self.columns), 1: range(0, self.column + 1)}.get(mode, range(self.columns))
        for column in span:
            line[column] = self.pen.blank()
        self.wrap_pending = False

    def _select_graphic_rendition(self, parameters):
        pen = self.pen
        values = [0 if p is None else p for p in parameters] or [0]
        index = 0
        while index < len(values):
            value = values[index]
            if value == 0:
                pen.fg, pen.bg, pen.attrs = DEFAULT, DEFAULT, 0
            elif value == 1:
                pen.attrs |= BOLD
            elif value == 4:
                pen.attrs |= UNDERLINE
            elif value == 5:
                pen.attrs |= BLINK
            elif value == 7:
                pen.attrs |= REVERSE
            elif value == 8:
                pen.attrs |= INVISIBLE
            elif value == 22:
                pen.attrs &= ~BOLD
            elif value == 24:
                pen.attrs &= ~UNDERLINE
            elif value == 25:
                pen.attrs &= ~BLINK
            elif value == 27:
                pen.attrs &= ~REVERSE
            elif value == 28:
                pen.attrs &= ~INVISIBLE
            elif 30 <= value <= 37:
                pen.fg = value - 30
            elif 40 <= value <= 47:
                pen.bg = value - 40
            elif 90 <= value <= 97:
                pen.fg = value - 90 + 8
            elif 100 <= value <= 107:
                pen.bg = value - 100 + 8
            elif value == 39:
                pen.fg = DEFAULT
            elif value == 49:
                pen.bg = DEFAULT
            elif value in (38, 48) and index + 1 < len(values):
                if values[index + 1] == 5 and index + 2 < len(values):
                    colour = values[index + 2]
                    index += 2
                elif values[index + 1] == 2 and index + 4 < len(values):
                    colour = "#%02x%02x%02x" % tuple(values[index + 2:index + 5])
                    index += 4
                else:
                    colour = DEFAULT
                    index += 1
                if value == 38:
                    pen.fg = colour
                else:
                    pen.bg = colour
            index += 1


def changed_cells(before, after):
    """Cells whose look differs, and the UTF-8 bytes their new glyphs take."""
    count = glyph_bytes = 0
    for old_row, new_row in zip(before, after):
        for old, new in zip(old_row, new_row):
            if looks_of(old) != looks_of(new):
                count += 1
                glyph_bytes += len(new[0].encode("utf-8"))
    return count, glyph_bytes


def changed_runs(before, after):
    """Stretches of changed cells on a row, gaps of up to 4 unchanged cells bridged."""
    runs = 0
    for old_row, new_row in zip(before, after):
        last = None
        for column, (old, new) in enumerate(zip(old_row, new_row)):
            if looks_of(old) != looks_of(new):
                if last is None or column - last > 5:
                    runs += 1
                last = column
    return runs


def sgr_bytes(pen, look):
    """The shortest SGR from pen (fg, bg) to the look's colours: ESC[93m, ESC[93;40m."""
    if pen is None:
        return len("\x1b[0;93;40m")
    fg_differs = look[1] is not None and look[1] != pen[0]
    bg_differs = look[2] != pen[1]
    return (0, 5, 5, 8)[fg_differs + 2 * bg_differs]


def drawn_with(look, pen):
    return pen is not None and look[2] == pen[1] and look[1] in (None, pen[0]) and look[3] == 0


def least_bytes(before, after, cursor_before, pen_before, cursor_after):
    """An estimate of the least a renderer writes for the change, knowing where it
    left the cursor and which colours it left set: the new glyphs, or ECH (EL at the
    row's end) over a stretch of blanks; a cursor move where the changed cells jump
    (short gaps written over instead); the shortest SGR where the colours change; and
    the cursor put back where it shows."""
    total, pen, at = 0, pen_before, cursor_before
    for row, (old_row, new_row) in enumerate(zip(before, after)):
        changed = [looks_of(old) != looks_of(new) for old, new in zip(old_row, new_row)]
        column = 0
        while column < len(new_row):
            if not changed[column]:
                column += 1
                continue
            if at != (row, column):
                move = len("\x1b[%d;%dH" % (row + 1, column + 1))
                if at is not None and at[0] == row and at[1] < column:
                    gap = new_row[at[1]:column]
                    move = min(move, len("\x1b[%dC" % len(gap)))
                    if all(drawn_with(looks_of(cell), pen) for cell in gap):
                        move = min(move, sum(len(cell[0].encode("utf-8")) for cell in gap))
                total += move
            look = looks_of(new_row[column])
            if not drawn_with(look, pen):
                total += sgr_bytes(pen, look)
                pen = (look[1] if look[1] is not None else (pen[0] if pen else DEFAULT), look[2])
            blanks = 0
            while (column + blanks < len(new_row) and changed[column + blanks]
                   and looks_of(new_row[column + blanks]) == look and look[0] == " "):
                blanks += 1
            if blanks > 1:
                # Erasing takes the background set; the cursor stays, so it moves on after.
                to_end = column + blanks == len(new_row)
                erase = len("\x1b[K") if to_end else len("\x1b[%dX" % blanks) + len("\x1b[%dC" % blanks)
                total += min(blanks, erase)
                column += blanks
            else:
                total += len(new_row[column][0].encode("utf-8"))
                column += 1
            at = (row, column) if column < len(new_row) else None
    if at != cursor_after:
        total += len("\x1b[%d;%dH" % (cursor_after[0] + 1, cursor_after[1] + 1))
    return total


# ---------------------------------------------------------------------------
# The pseudo-terminal driver
# ---------------------------------------------------------------------------


class Session:
    """One program on its own pseudo-terminal, its output read into a Terminal."""

    def __init__(self, name, argv, env, cwd):
        self.name = name
        self.terminal = Terminal()
        self.bytes_out = 0
        self.output = bytearray()  # everything written, for looking at afterwards
        self.exit_status = None
        master, slave = os.openpty()
        fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", ROWS, COLUMNS, 0, 0))
        self.started = time.perf_counter()
        pid = os.fork()
        if pid == 0:
            try:
                os.close(master)
                os.chdir(cwd)
                os.setsid()
                fcntl.ioctl(slave, termios.TIOCSCTTY, 0)  # the program's controlling terminal
                for fd in (0, 1, 2):
                    os.dup2(slave, fd)
                os.close(slave)
                os.execve(argv[0], argv, env)
            finally:
                os._exit(127)
        os.close(slave)
        self.pid, self.master = pid, master
        os.set_blocking(master, False)

    def fileno(self):
        return self.master

    def take_output(self):
        """Reads what is there; returns the bytes read, or None when the program hung up."""
        try:
            data = os.read(self.master, 65536)
        except BlockingIOError:
            return b""
        except OSError:  # EIO: every slave descriptor closed
            return None
        if not data:
            return None
        self.bytes_out += len(data)
        self.output += data
        self.terminal.feed(data)
        replies = self.terminal.take_replies()
        if replies:
            os.write(self.master, replies)
        return data

    def pump(self, timeout):
        """Waits up to timeout seconds for output; returns when it was read, or None."""
        ready, _, _ = select.select([self.master], [], [], max(0.0, timeout))
        if not ready:
            return None
        read_at = time.perf_counter()
        if self.take_output() is None:
            self._reap(block=True)
            raise EOFError(self.name)
        return read_at

    def wait_for(self, predicate, timeout=10.0):
        """The time the output that made predicate true was read."""
        end = time.perf_counter() + timeout
        if predicate():
            return time.perf_counter()
        while time.perf_counter() < end:
            read_at = self.pump(end - time.perf_counter())
            if read_at is not None and predicate():
                return read_at
        raise TimeoutError(f"{self.name}: not seen within {timeout} s")

    def wait_quiet(self, quiet, limit=10.0):
        end = time.perf_counter() + limit
        while time.perf_counter() < end:
            if self.pump(quiet) is None:
                return
        raise TimeoutError(f"{self.name}: output never went quiet")

    def send(self, keys):
        sent_at = time.perf_counter()
        os.write(self.master, keys)
        return sent_at

    def _reap(self, block):
        if self.exit_status is not None:
            return True
        pid, status = os.waitpid(self.pid, 0 if block else os.WNOHANG)
        if pid == 0:
            return False
        self.exit_status = os.waitstatus_to_exitcode(status)
        return True

    def wait_exit(self, timeout=5.0):
        end = time.perf_counter() + timeout
        while time.perf_counter() < end:
            try:
                self.pump(0.05)
            except EOFError:
                return self.exit_status
            if self._reap(block=False):
                return self.exit_status
        return None

    def kill(self):
        if self.exit_status is None:
            try:
                os.kill(self.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
            self._reap(block=True)
        os.close(self.master)


# ---------------------------------------------------------------------------
# /proc
# ---------------------------------------------------------------------------


def read_status(path):
    fields = {}
    with open(path) as status:
        for line in status:
            key, _, value = line.partition(":")
            fields[key] = value.strip()
    return fields


def thread_counts(pid):
    """Per thread: its name, voluntary switches, involuntary switches, CPU ns run."""
    threads = {}
    for tid in os.listdir(f"/proc/{pid}/task"):
        try:
            status = read_status(f"/proc/{pid}/task/{tid}/status")
            with open(f"/proc/{pid}/task/{tid}/schedstat") as schedstat:
                run_ns = int(schedstat.read().split()[0])
        except (FileNotFoundError, ProcessLookupError):
            continue
        threads[tid] = (status["Name"], int(status["voluntary_ctxt_switches"]),
                        int(status["nonvoluntary_ctxt_switches"]), run_ns)
    return threads


def cpu_ticks(pid):
    with open(f"/proc/{pid}/stat") as stat:
        fields = stat.read().rpartition(")")[2].split()
    return int(fields[11]) + int(fields[12])  # utime + stime, every thread


def peak_resident_kb(pid):
    return int(read_status(f"/proc/{pid}/status")["VmHWM"].split()[0])


def resident_kb_by_file(pid):
    """Resident memory per mapped file ([anon], [heap] and [stack] as such)."""
    by_file, name = {}, None
    with open(f"/proc/{pid}/smaps") as smaps:
        for line in smaps:
            fields = line.split()
            if not fields[0].endswith(":"):
                name = fields[5] if len(fields) > 5 else "[anon]"
            elif fields[0] == "Rss:":
                by_file[name] = by_file.get(name, 0) + int(fields[1])
    return by_file


def shared_libraries(pid):
    with open(f"/proc/{pid}/maps") as maps:
        return {line.split()[5] for line in maps if len(line.split()) > 5 and ".so" in line.split()[5]}


class IdleWatch:
    """Context switches and CPU of every thread of a process, from now to finish()."""

    def __init__(self, pid, bytes_written=lambda: 0):
        self.pid, self.bytes_written = pid, bytes_written
        self.threads = thread_counts(pid)
        self.ticks = cpu_ticks(pid)
        self.bytes_before = bytes_written()

    def finish(self):
        after = thread_counts(self.pid)
        ticks = cpu_ticks(self.pid) - self.ticks
        per_thread = {}
        for tid, (name, voluntary, involuntary, run_ns) in after.items():
            _, voluntary0, involuntary0, run_ns0 = self.threads.get(tid, (name, 0, 0, 0))
            per_thread[f"{name}[{tid}]"] = (voluntary - voluntary0, involuntary - involuntary0, run_ns - run_ns0)
        return {
            "wakeups": sum(v for v, _, _ in per_thread.values()),
            "cpu_ms": ticks * 1000.0 / os.sysconf("SC_CLK_TCK"),
            "run_us": sum(r for _, _, r in per_thread.values()) / 1000.0,
            "threads": per_thread,
            "threads_gone": sorted(set(self.threads) - set(after)),
            "bytes": self.bytes_written() - self.bytes_before,
        }


# ---------------------------------------------------------------------------
# The programs
# ---------------------------------------------------------------------------


class Program:
    def __init__(self, name, argv, env, ready, quit_keys, answers=()):
        self.name, self.argv, self.env = name, argv, env
        self.ready = ready  # terminal -> bool: the first complete screen with the prompt
        self.quit_keys = quit_keys
        self.answers = answers  # (text on screen, keys) pairs while quitting


def tallyrex_ready(terminal):
    # The key line is the last row drawn; the prompt must be there with it.
    return "Clear MeM" in terminal.row_text(22) and "Next Calculation: " in terminal.text()


def minimal_ready(terminal):
    return "Minimal ready: type here, Enter ends" in terminal.row_text(ROWS - 1)


def nano_ready(terminal):
    # The two help lines are the last nano draws.
    return "^X Exit" in terminal.row_text(ROWS - 1)


@contextlib.contextmanager
def collector_paused():
    """Python's garbage collector off while timing: its pauses would count as ours."""
    gc.collect()
    gc.disable()
    try:
        yield
    finally:
        gc.enable()


def median(values):
    return statistics.median(values)


def percentile(values, fraction):
    ordered = sorted(values)
    return ordered[max(0, math.ceil(fraction * len(ordered)) - 1)]


def measure_startups(programs, runs, temp):
    """Start-up times per program, runs interleaved so that any noise falls on all;
    and each one's peak memory once its first screen is out."""
    times = {program.name: [] for program in programs}
    peak_kb = {}
    for run in range(runs + 1):  # the first round only warms the caches
        for program in programs:
            with collector_paused():
                session = Session(program.name, program.argv, program.env, temp)
                try:
                    ready_at = session.wait_for(lambda: program.ready(session.terminal))
                    if run == 0:
                        session.wait_quiet(0.3)
                        peak_kb[program.name] = peak_resident_kb(session.pid)
                finally:
                    session.kill()
            if run > 0:
                times[program.name].append((ready_at - session.started) * 1000.0)
    return times, peak_kb


def run_steps(session, steps, quiet):
    """Keys sent one by one, each left to finish; the bytes and the cells changed."""
    figures = {"bytes": 0, "cells": 0, "glyph_bytes": 0, "runs": 0, "least_bytes": 0, "unchanged_writes": 0}
    output_start = len(session.output)
    terminal = session.terminal
    for keys in steps:
        before = terminal.snapshot()
        cursor_before, pen_before = (terminal.row, terminal.column), (terminal.pen.fg, terminal.pen.bg)
        bytes_before, unchanged_before = session.bytes_out, terminal.unchanged_writes
        session.send(keys)
        session.wait_quiet(quiet)
        after = terminal.snapshot()
        count, glyphs = changed_cells(before, after)
        figures["bytes"] += session.bytes_out - bytes_before
        figures["cells"] += count
        figures["glyph_bytes"] += glyphs
        figures["runs"] += changed_runs(before, after)
        figures["least_bytes"] += least_bytes(before, after, cursor_before, pen_before,
                                              (terminal.row, terminal.column))
        figures["unchanged_writes"] += terminal.unchanged_writes - unchanged_before
    figures["full_redraw"] = b"\x1b[2J" in bytes(session.output[output_start:])
    return figures


def type_and_take_back(session, digit, settle):
    """A digit typed at the cursor, then Backspace: the echo's latency and the bytes."""
    row, column = session.terminal.row, session.terminal.column
    bytes_before = session.bytes_out
    sent_at = session.send(digit.encode())
    seen_at = session.wait_for(lambda: session.terminal.char_at(row, column) == digit, timeout=5.0)
    session.wait_quiet(settle)
    echo_bytes = session.bytes_out - bytes_before
    bytes_before = session.bytes_out
    session.send(b"\x7f")
    session.wait_for(lambda: session.terminal.char_at(row, column) == " ", timeout=5.0)
    session.wait_quiet(settle)
    return (seen_at - sent_at) * 1000.0, echo_bytes, session.bytes_out - bytes_before


def measure_echo(sessions, keystrokes, settle=0.02):
    """Digits typed into every session in turn, so that whatever else the machine
    does falls on all alike; the collector is off meanwhile, as its pauses would."""
    samples = {session.name: [] for session in sessions}
    with collector_paused():
        for index in range(keystrokes):
            digit = "123456789"[index % 9]
            for session in sessions if index % 2 == 0 else reversed(sessions):
                samples[session.name].append(type_and_take_back(session, digit, settle))
    figures = {}
    for name, values in samples.items():
        latencies = [latency for latency, _, _ in values]
        figures[name] = {"median_ms": median(latencies), "p99_ms": percentile(latencies, 0.99),
                         "bytes_per_echo": statistics.mean(b for _, b, _ in values),
                         "bytes_per_backspace": statistics.mean(b for _, _, b in values)}
    return figures


def quit_session(session, program):
    try:
        for keys in program.quit_keys:
            session.send(keys)
            session.wait_quiet(0.2, limit=3.0)
        for text, keys in program.answers:
            if text in session.terminal.text():
                session.send(keys)
    except (EOFError, TimeoutError, OSError):
        pass
    status = session.wait_exit()
    session.kill()
    return status


def profile(program, temp, calculation):
    """A session: the start-up screen and the steps; left at the prompt."""
    session = Session(program.name, program.argv, program.env, temp)
    result = {}
    before = session.terminal.snapshot()
    session.wait_for(lambda: program.ready(session.terminal))
    session.wait_quiet(0.3)
    cells, glyph_bytes = changed_cells(before, session.terminal.snapshot())
    result["startup"] = {"bytes": session.bytes_out, "cells": cells, "glyph_bytes": glyph_bytes}
    output = bytes(session.output)
    probes_end = output.rfind(PROBES_END)
    drawing = output[probes_end + len(PROBES_END):] if probes_end >= 0 else output
    result["startup"]["drawing_bytes"] = len(CURSOR_MODES.sub(b"", drawing))
    result["startup_screen"] = session.terminal.text()
    if calculation:
        result["calculation"] = run_steps(session, [b"1", b"2", b"*", b"3", b"\r"], 0.2)
        result["calculation_screen"] = session.terminal.text()
        result["help"] = run_steps(session, [b".", b"\r", b"\r"], 0.2)
        result["help_screen"] = session.terminal.text()
    return session, result


class SdlYardstick:
    """minimal_sdl_audio, running with its device open until closed."""

    def __init__(self, path, env):
        self.process = subprocess.Popen([path], env=env, stdin=subprocess.PIPE, stdout=subprocess.PIPE)
        line = self.process.stdout.readline().decode(errors="replace").strip()
        if not line.startswith("opened"):
            self.close()
            raise RuntimeError(f"minimal_sdl_audio: {line or 'no answer'}")
        self.pid = self.process.pid

    def close(self):
        self.process.stdin.close()
        self.process.wait(timeout=10)
        self.process.stdout.close()


def pump_for(session, seconds):
    end = time.perf_counter() + seconds
    while time.perf_counter() < end:
        session.pump(end - time.perf_counter())


def sound_a_tone(session, settle=1.5):
    """A refused line sounds the alert; SDL2 is loaded for it. Returns once the tone
    has long ended, with how long the library took to appear after Enter (ms)."""
    sent_at = session.send(b"/5\r")
    end = sent_at + 10.0
    while not any("libSDL2" in name for name in shared_libraries(session.pid)):
        if time.perf_counter() > end:
            raise TimeoutError(f"{session.name}: SDL2 never loaded for the tone")
        session.pump(0.002)
    loaded_ms = (time.perf_counter() - sent_at) * 1000.0
    pump_for(session, settle)  # the alert lasts 0.4 s once the device is open
    return loaded_ms


def measure_print_notice(tallyrex, env, temp, phases=8):
    """Wake-ups while "Printing!" waits on a server that never answers: a listening
    socket nobody accepts on, so that the connection is made and the request sent,
    and libcups waits until it gives up. Counted over whole blink phases well
    inside the wait."""
    with socket.socket() as server:
        server.bind(("127.0.0.1", 0))
        server.listen(8)
        print_env = dict(env, CUPS_SERVER=f"127.0.0.1:{server.getsockname()[1]}")
        session = Session("tallyrex printing", [tallyrex], print_env, temp)
        try:
            session.wait_for(lambda: tallyrex_ready(session.terminal))
            session.wait_quiet(0.3)
            sent_at = session.send(b"/\r")
            shown_at = session.wait_for(lambda: "Printing!" in session.terminal.text())
            pump_for(session, 0.3)
            watch = IdleWatch(session.pid, lambda: session.bytes_out)
            started = time.perf_counter()
            pump_for(session, phases * BLINK_PHASE_S)
            figures = watch.finish()
            seconds = time.perf_counter() - started
            watched_until = time.perf_counter()
            ended_at = session.wait_for(lambda: "Printing!" not in session.terminal.text(), timeout=30.0)
            figures.update(seconds=seconds, phases=phases, shown_ms=(ended_at - shown_at) * 1000.0,
                           within=ended_at > watched_until, shown_after_ms=(shown_at - sent_at) * 1000.0)
            return figures
        finally:
            session.kill()


def loader_statistics(program, temp):
    """The dynamic loader's report on the program's start (LD_DEBUG=statistics):
    objects loaded, relocations, and the loader's time in cycles."""
    prefix = os.path.join(temp, f"ld-{program.name}")
    env = dict(program.env, LD_DEBUG="statistics", LD_DEBUG_OUTPUT=prefix)
    session = Session(program.name, program.argv, env, temp)
    try:
        session.wait_for(lambda: program.ready(session.terminal))
        figures = {"libraries": len(shared_libraries(session.pid))}
    finally:
        session.kill()
    with open(f"{prefix}.{session.pid}") as report:
        for line in report:
            key, _, value = line.partition(":")[2].partition(":")
            key, words = key.strip(), value.split()
            if key and words and words[0].isdigit() and key not in figures:  # the start's, not the end's
                figures[key] = int(words[0])
    return figures


# The page `seq 1 1000000 | tallyrex -q` writes, as the program wrote it before its
# redirected mode was made fast: the speed must not change a byte of it.
MILLION_LINES_PAGE_SHA256 = "cc4ddff2dd1fe2eab5a99c446a8a11a55f17549b1a8fe76b8e7da886b7719c27"
REDIRECTED_TARGET = 5.0


def binary32_sum(count):
    """1 + 2 + ... + count as the calculator adds: each running total rounded to binary32."""
    total = 0.0
    for number in range(1, count + 1):
        total = struct.unpack("f", struct.pack("f", total + number))[0]
    return total


def timed_run(argv, input_path, output_path, env):
    """Wall time (s) of one run, its output kept."""
    with open(input_path, "rb") as keys, open(output_path, "wb") as out:
        start = time.perf_counter()
        status = subprocess.run(argv, stdin=keys, stdout=out, stderr=subprocess.DEVNULL, env=env).returncode
        seconds = time.perf_counter() - start
    if status != 0:
        raise RuntimeError(f"{argv[0]} ended with status {status}")
    return seconds


def peak_kb_of_run(argv, input_path, env, temp):
    """VmHWM at the end of a run, through GNU time (a child of this script would start
    with the script's own high-water mark); None without /usr/bin/time."""
    if not os.access("/usr/bin/time", os.X_OK):
        return None
    report = os.path.join(temp, "peak.txt")
    with open(input_path, "rb") as keys:
        subprocess.run(["/usr/bin/time", "-f", "%M", "-o", report] + argv, stdin=keys,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=env, check=True)
    with open(report) as text:
        return int(text.read().split()[-1])


def measure_redirected(tallyrex, env, temp, lines, runs):
    """tallyrex -q totting up a column beside awk, interleaved run by run."""
    numbers = os.path.join(temp, "numbers.txt")
    with open(numbers, "w") as out:
        out.write("".join(f"{n}\n" for n in range(1, lines + 1)))
    awk = shutil.which("awk")
    if awk is None:
        sys.exit("awk is missing")
    programs = {"tallyrex -q": [tallyrex, "-q"], "awk": [awk, "{s+=$1} END{print s}"]}
    times = {name: [] for name in programs}
    pages = {}
    for _ in range(runs):
        for name, argv in programs.items():
            output = os.path.join(temp, f"redirected-{name.split()[0]}.txt")
            times[name].append(timed_run(argv, numbers, output, env))
            with open(output, "rb") as text:
                pages[name] = text.read()
    peak_kb = {name: peak_kb_of_run(argv, numbers, env, temp) for name, argv in programs.items()}
    page = pages["tallyrex -q"].decode("utf-8")
    rows = page.split("\n")
    # The running total stands below the rule, on the row under the prompt's.
    prompt_row = next(index for index, row in enumerate(rows) if "Next Calculation:" in row)
    shown_total = float(rows[prompt_row + 1].split()[0].lstrip("%"))
    return {
        "lines": lines, "runs": runs, "times": times, "peak_kb": peak_kb,
        "median_s": {name: median(values) for name, values in times.items()},
        "total_shown": shown_total, "total_right": shown_total == binary32_sum(lines),
        "awk_total": pages["awk"].decode().strip(),
        "page_rows": len(rows) - 1,
        "page_same": lines != 1_000_000 or hashlib.sha256(pages["tallyrex -q"]).hexdigest() == MILLION_LINES_PAGE_SHA256,
    }


def redirected_row(redirected):
    ours, theirs = redirected["median_s"]["tallyrex -q"], redirected["median_s"]["awk"]
    ratio = ours / theirs
    ok = ratio <= REDIRECTED_TARGET and redirected["total_right"] and redirected["page_same"]
    return (f"{redirected['lines']:,} lines piped, -q, median of {redirected['runs']} (ms)", f"{ours * 1000:.0f}",
            "", "", f"awk {theirs * 1000:.0f}", f"{ratio:.2f}x", f"≤ {REDIRECTED_TARGET:g}x", "PASS" if ok else "MISS")


def redirected_detail(redirected):
    times = redirected["times"]
    return (f"Redirected: {redirected['lines']:,} lines, fastest–slowest (ms): " + "; ".join(
        f"{name} {min(values) * 1000:.0f}–{max(values) * 1000:.0f}" for name, values in times.items()) +
        f"; peak resident memory (kB): " + ", ".join(f"{name} {kb}" for name, kb in redirected["peak_kb"].items()) +
        f"; the page's total {redirected['total_shown']:.5f} "
        f"{'is' if redirected['total_right'] else 'is NOT'} the binary32 sum (awk: {redirected['awk_total']}); "
        f"{redirected['page_rows']} rows, {'the same page as ever' if redirected['page_same'] else 'a DIFFERENT page'}")


def audio_driver(minimal_sdl, base_env):
    """The driver the yardstick opens a device with: the environment's, else dummy."""
    wanted = os.environ.get("SDL_AUDIODRIVER")
    env = dict(base_env)
    if wanted:
        env["SDL_AUDIODRIVER"] = wanted
    probe = subprocess.run([minimal_sdl], env=env, input=b"", capture_output=True, timeout=60)
    first_line = probe.stdout.decode(errors="replace").strip().splitlines()[:1]
    if probe.returncode == 0 and first_line and first_line[0].startswith("opened: driver "):
        driver = first_line[0].split()[2].rstrip(",")
        return driver, f"SDL_AUDIODRIVER={driver} ({'from the environment' if wanted else 'SDL chose it'})"
    reason = first_line[0] if first_line else "no answer"
    return "dummy", f"SDL_AUDIODRIVER=dummy, as there is no audio device here ({reason})"


# ---------------------------------------------------------------------------
# The window's first frame, under Xvfb
# ---------------------------------------------------------------------------


class XImage(ctypes.Structure):
    """The leading fields of Xlib's XImage, up to those read here."""
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.c_void_p), ("byte_order", ctypes.c_int),
                ("bitmap_unit", ctypes.c_int), ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int),
                ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int), ("bits_per_pixel", ctypes.c_int)]


X_ALL_PLANES = 0xFFFFFFFF
X_Z_PIXMAP = 2
# The band of the window looked at: the screen's top text row, which holds the title.
BAND_WIDTH, BAND_HEIGHT = 720, 16


class PrivateXServer:
    """Xvfb on a display number of its own choosing (-displayfd), with a connection
    to it through libX11. A screen of 1024x768 takes the window at scale 1, 720x400,
    the yardstick's size; with a black root and no window manager, nothing but the
    programs draws there."""

    def __init__(self, xvfb):
        self.x = ctypes.CDLL("libX11.so.6")
        x = self.x
        x.XOpenDisplay.restype = ctypes.c_void_p
        x.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x.XDefaultRootWindow.restype = ctypes.c_ulong
        x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        x.XQueryTree.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong),
                                 ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.POINTER(ctypes.c_ulong)),
                                 ctypes.POINTER(ctypes.c_uint)]
        x.XGetImage.restype = ctypes.POINTER(XImage)
        x.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                                ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
        x.XDestroyImage.argtypes = [ctypes.POINTER(XImage)]
        x.XFree.argtypes = [ctypes.c_void_p]
        x.XCloseDisplay.argtypes = [ctypes.c_void_p]
        # A window not yet mapped answers XGetImage with BadMatch: not yet drawn.
        handler_type = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)
        self.ignore_errors = handler_type(lambda display, event: 0)
        x.XSetErrorHandler(self.ignore_errors)

        reply, write_end = os.pipe()
        self.process = subprocess.Popen([xvfb, "-displayfd", str(write_end), "-screen", "0", "1024x768x24",
                                         "-nolisten", "tcp", "-br", "-noreset"],
                                        pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        number = b""
        end = time.perf_counter() + 20.0
        while not number.endswith(b"\n") and time.perf_counter() < end:
            ready, _, _ = select.select([reply], [], [], 0.2)
            chunk = os.read(reply, 16) if ready else b""
            if ready and not chunk:
                break
            number += chunk
        os.close(reply)
        if not number.endswith(b"\n"):
            self.close()
            raise RuntimeError("Xvfb did not report its display")
        self.display_name = ":" + number.decode().strip()
        self.display = x.XOpenDisplay(self.display_name.encode())
        if not self.display:
            self.close()
            raise RuntimeError(f"cannot connect to Xvfb on {self.display_name}")
        self.root = x.XDefaultRootWindow(self.display)

    def top_windows(self):
        root, parent = ctypes.c_ulong(), ctypes.c_ulong()
        children, count = ctypes.POINTER(ctypes.c_ulong)(), ctypes.c_uint()
        if not self.x.XQueryTree(self.display, self.root, ctypes.byref(root), ctypes.byref(parent),
                                 ctypes.byref(children), ctypes.byref(count)):
            return []
        windows = [children[i] for i in range(count.value)]
        if children:
            self.x.XFree(children)
        return windows

    def drawn(self, window):
        """Whether anything but black shows in the window's top band."""
        image = self.x.XGetImage(self.display, window, 0, 0, BAND_WIDTH, BAND_HEIGHT, X_ALL_PLANES, X_Z_PIXMAP)
        if not image:
            return False
        pixels = ctypes.string_at(image.contents.data, image.contents.bytes_per_line * BAND_HEIGHT)
        self.x.XDestroyImage(image)
        return pixels.strip(b"\0") != b""

    def first_frame_ms(self, argv, env, timeout=10.0):
        """From the start of the program to the first pixels drawn in a new window."""
        before = set(self.top_windows())
        started = time.perf_counter()
        process = subprocess.Popen(argv, env=env, stdin=subprocess.PIPE, stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL)
        try:
            while time.perf_counter() - started < timeout:
                for window in self.top_windows():
                    if window not in before and self.drawn(window):
                        return (time.perf_counter() - started) * 1000.0
                time.sleep(0.0005)
            raise TimeoutError(f"{argv[0]}: no window drawn within {timeout:g} s")
        finally:
            process.terminate()
            process.wait(timeout=10)

    def close(self):
        if getattr(self, "display", None):
            self.x.XCloseDisplay(self.display)
            self.display = None
        self.process.terminate()
        self.process.wait(timeout=10)


def measure_window(tallyrex, minimal_window, env, runs):
    """First-frame times of tallyrex --window and of minimal_sdl_window, runs
    interleaved; None without Xvfb."""
    xvfb = shutil.which("Xvfb")
    if xvfb is None:
        return None
    server = PrivateXServer(xvfb)
    try:
        window_env = dict(env, DISPLAY=server.display_name)
        programs = {"tallyrex --window": [tallyrex, "--window"], "minimal_sdl_window": [minimal_window]}
        times = {name: [] for name in programs}
        for run in range(runs + 1):  # the first round only warms the caches
            for name, argv in programs.items():
                with collector_paused():
                    elapsed = server.first_frame_ms(argv, window_env)
                if run > 0:
                    times[name].append(elapsed)
        return times
    finally:
        server.close()


def print_single_figure(row):
    """One row of the table alone, without the yardsticks' columns, between blank lines."""
    header = ("Figure", "Tallyrex", "Against", "Ratio", "Target", "Result")
    figure, ours, _, _, against, ratio, target, result = row
    print()
    print("| " + " | ".join(header) + " |")
    print("|" + "|".join("---" for _ in header) + "|")
    print("| " + " | ".join((figure, ours, against, ratio, target, result)) + " |")
    print()


def window_row(runs, times):
    """The report's row for the window's first frame."""
    ours, theirs = median(times["tallyrex --window"]), median(times["minimal_sdl_window"])
    ratio = ours / theirs
    return (f"Window: first frame under Xvfb, median of {runs} (ms)", f"{ours:.1f}", "", "",
            f"minimal_sdl_window {theirs:.1f}", f"{ratio:.2f}x", "≤ 1.5x", "PASS" if ratio <= 1.5 else "MISS")


def window_detail(times):
    return "Window first frame, fastest–slowest (ms): " + "; ".join(
        f"{name} {min(values):.1f}–{max(values):.1f}" for name, values in times.items())


# ---------------------------------------------------------------------------
# tmux, as a second look at the cells that change
# ---------------------------------------------------------------------------


def tmux_cells(argv, env, steps_by_phase):
    """The same keys in tmux; per phase, the cells that change between its dumps."""
    tmux = shutil.which("tmux")
    if tmux is None:
        return None
    base = [tmux, "-L", f"tallyrex-perf-{os.getpid()}", "-f", "/dev/null"]
    command = shlex.join(["env", "-i"] + [f"{k}={v}" for k, v in env.items()] + argv)
    tmux_env = dict(os.environ, TERM="xterm-256color")

    def run(*arguments):
        return subprocess.run(base + list(arguments), env=tmux_env, check=True, capture_output=True,
                              text=True).stdout

    def dump():
        # capture-pane -e gives each line's text with its SGRs; the model reads it back.
        model = Terminal()
        text = run("capture-pane", "-p", "-e", "-N", "-t", "perf")
        model.feed(text.rstrip("\n").replace("\n", "\x1b[0m\r\n").encode())
        return model.snapshot(), model.text()

    try:
        run("new-session", "-d", "-s", "perf", "-x", str(COLUMNS), "-y", str(ROWS), command)
        run("set-option", "-t", "perf", "status", "off")
        end = time.perf_counter() + 10.0
        while True:
            cells, text = dump()
            if "Clear MeM" in text and "Next Calculation: " in text:
                break
            if time.perf_counter() > end:
                raise TimeoutError("tmux: the first screen never came")
            time.sleep(0.05)
        time.sleep(0.3)
        cells, text = dump()
        found = {"startup_screen": text}
        for phase, steps in steps_by_phase.items():
            total = 0
            for keys in steps:
                run("send-keys", "-t", "perf", *keys)
                time.sleep(0.3)
                after, text = dump()
                total += changed_cells(cells, after)[0]
                cells = after
            found[phase] = total
            found[phase + "_screen"] = text
        return found
    finally:
        subprocess.run(base + ["kill-server"], env=tmux_env, capture_output=True)


# ---------------------------------------------------------------------------
# The run and its report
# ---------------------------------------------------------------------------


def machine():
    models, processors, cores_per_socket = set(), 0, None
    with open("/proc/cpuinfo") as cpuinfo:
        for line in cpuinfo:
            key, _, value = line.partition(":")
            key = key.strip()
            if key == "model name":
                models.add(value.strip())
            elif key == "processor":
                processors += 1
            elif key == "cpu cores":
                cores_per_socket = value.strip()
    nproc = subprocess.run(["nproc"], capture_output=True, text=True).stdout.strip()
    uname = os.uname()
    text = f"{', '.join(sorted(models)) or 'unknown CPU'}, {processors} processors in /proc/cpuinfo"
    if cores_per_socket:
        text += f" ({cores_per_socket} cores per socket)"
    return text + f", nproc {nproc}, Linux {uname.release} {uname.machine}"


def main():
    repository = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default=os.path.join(repository, "build", "bench"),
                        help="the CMake build directory, configured with TALLYREX_BENCHMARKS=ON")
    parser.add_argument("--runs", type=int, default=20, help="start-ups per program (median)")
    parser.add_argument("--keystrokes", type=int, default=200, help="typed digits per program")
    parser.add_argument("--idle-seconds", type=float, default=30.0)
    parser.add_argument("--show-screens", action="store_true", help="print the model's screens")
    parser.add_argument("--window-only", action="store_true", help="only the window's first frame")
    parser.add_argument("--redirected-only", action="store_true", help="only the piped run beside awk")
    parser.add_argument("--lines", type=int, default=1_000_000, help="numbers piped into the redirected run")
    parser.add_argument("--redirected-runs", type=int, default=5, help="piped runs of each (median)")
    parser.add_argument("--term", default="xterm-256color",
                        help="the TERM the programs run with; its terminfo entry sets the colours and erases used")
    options = parser.parse_args()

    build = os.path.abspath(options.build)
    tallyrex = os.path.join(build, "calculator", "tallyrex")
    yardsticks = os.path.join(build, "benchmarks", "perf")
    minimal_curses = os.path.join(yardsticks, "minimal_curses")
    minimal_linked = os.path.join(yardsticks, "minimal_curses_linked")
    minimal_sdl = os.path.join(yardsticks, "minimal_sdl_audio")
    minimal_window = os.path.join(yardsticks, "minimal_sdl_window")
    for path in (tallyrex, minimal_curses, minimal_linked, minimal_sdl, minimal_window):
        if not os.access(path, os.X_OK):
            sys.exit(f"{path} is missing: build with -DTALLYREX_BENCHMARKS=ON first")
    nano = shutil.which("nano")
    if nano is None and not options.window_only and not options.redirected_only:
        sys.exit("nano is missing: apt-get install nano")
    if options.window_only and shutil.which("Xvfb") is None:
        sys.exit("Xvfb is missing: apt-get install xvfb")

    temp = tempfile.mkdtemp(prefix="tallyrex-perf-")
    # A port nothing listens on: a print would fail at once, never reach a printer.
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        closed_port = probe.getsockname()[1]
    env = {
        "PATH": "/usr/bin:/bin",
        "HOME": temp,
        "TERM": options.term,
        "LANG": "C.UTF-8",
        "LC_ALL": "C.UTF-8",
        "XDG_STATE_HOME": os.path.join(temp, "state"),
        "CUPS_SERVER": f"127.0.0.1:{closed_port}",
    }
    driver, audio_note = audio_driver(minimal_sdl, env)
    env["SDL_AUDIODRIVER"] = driver

    if options.redirected_only:
        try:
            print(f"Machine: {machine()}", flush=True)
            print(f"Redirected: {options.lines:,} lines, {options.redirected_runs} runs of each, interleaved ...",
                  flush=True)
            redirected = measure_redirected(tallyrex, env, temp, options.lines, options.redirected_runs)
            print_single_figure(redirected_row(redirected))
            print(redirected_detail(redirected))
        finally:
            shutil.rmtree(temp, ignore_errors=True)
        return

    if options.window_only:
        try:
            print(f"Machine: {machine()}", flush=True)
            print(f"Window: {options.runs} first frames of each under Xvfb, interleaved ...", flush=True)
            times = measure_window(tallyrex, minimal_window, env, options.runs)
            print_single_figure(window_row(options.runs, times))
            print(window_detail(times))
        finally:
            shutil.rmtree(temp, ignore_errors=True)
        return

    programs = [
        Program("tallyrex", [tallyrex], env, tallyrex_ready, [b"\r", b"\r"]),
        Program("minimal_curses", [minimal_curses], env, minimal_ready, [b"\r"]),
        Program("nano", [nano, "--ignorercfiles", "--restricted", os.path.join(temp, "untitled.txt")],
                env, nano_ready, [b"\x18"], answers=[("Save modified buffer", b"n")]),
    ]
    linked = Program("minimal_curses_linked", [minimal_linked], env, minimal_ready, [b"\r"])

    sessions, sdl = {}, None
    try:
        print(f"Machine: {machine()}", flush=True)
        print(f"Audio: {audio_note}; CUPS_SERVER={env['CUPS_SERVER']}, a closed port", flush=True)
        print(f"Start-up: {options.runs} runs of each, interleaved ...", flush=True)
        startup_runs, ready_peak_kb = measure_startups(programs + [linked], options.runs, temp)

        results = {}
        for program in programs:
            print(f"Session: {program.name} ...", flush=True)
            sessions[program.name], results[program.name] = profile(program, temp, program.name == "tallyrex")
        print(f"Echo: {options.keystrokes} digits typed into each, in turn ...", flush=True)
        for name, figures in measure_echo(list(sessions.values()), options.keystrokes).items():
            results[name]["echo"] = figures

        print(f"Idle: {options.idle_seconds:g} s at the prompt, all at once, minimal_sdl_audio beside ...", flush=True)
        sdl = SdlYardstick(minimal_sdl, env)
        time.sleep(0.5)  # its audio thread is running by now
        watches = {name: IdleWatch(session.pid, lambda session=session: session.bytes_out)
                   for name, session in sessions.items()}
        watches["minimal_sdl_audio"] = IdleWatch(sdl.pid)
        end = time.perf_counter() + options.idle_seconds
        while time.perf_counter() < end:
            ready, _, _ = select.select(list(sessions.values()), [], [], max(0.0, end - time.perf_counter()))
            for session in ready:
                session.take_output()
        idle = {name: watch.finish() for name, watch in watches.items()}

        # At the prompt, after the calculation, the help page, the echo and the idle time.
        peak_kb = {name: peak_resident_kb(session.pid) for name, session in sessions.items()}
        libraries = {name: len(shared_libraries(session.pid)) for name, session in sessions.items()}
        print("Tone: a refused line in Tallyrex sounds the alert ...", flush=True)
        tallyrex_pid = sessions["tallyrex"].pid
        tone_load_ms = sound_a_tone(sessions["tallyrex"])
        peak_kb["tallyrex after a tone"] = peak_resident_kb(tallyrex_pid)
        libraries["tallyrex after a tone"] = len(shared_libraries(tallyrex_pid))
        peak_kb["minimal_sdl_audio"] = peak_resident_kb(sdl.pid)
        libraries["minimal_sdl_audio"] = len(shared_libraries(sdl.pid))
        ours, theirs = resident_kb_by_file(tallyrex_pid), resident_kb_by_file(sdl.pid)
        extra_files = sorted(((kb, name) for name, kb in ours.items() if name not in theirs), reverse=True)
        sdl.close()
        exit_status = {program.name: quit_session(sessions[program.name], program) for program in programs}

        print("Print notice: a print server that never answers ...", flush=True)
        printing = measure_print_notice(tallyrex, env, temp)
        print("Loader: LD_DEBUG=statistics at start-up ...", flush=True)
        loader = {program.name: loader_statistics(program, temp) for program in (programs[0], programs[1], linked)}

        print(f"Window: {options.runs} first frames of each under Xvfb, interleaved ...", flush=True)
        window_times = measure_window(tallyrex, minimal_window, env, options.runs)
        if window_times is None:
            print("  skipped: no Xvfb (apt-get install xvfb)")

        print(f"Redirected: {options.lines:,} lines, {options.redirected_runs} runs of each, interleaved ...",
              flush=True)
        redirected = measure_redirected(tallyrex, env, temp, options.lines, options.redirected_runs)

        print("Model check: the same keys in tmux ...", flush=True)
        try:
            tmux = tmux_cells([tallyrex], env, {
                "calculation": [["-l", "1"], ["-l", "2"], ["-l", "*"], ["-l", "3"], ["Enter"]],
                "help": [["-l", "."], ["Enter"], ["Enter"]],
            })
        except (subprocess.CalledProcessError, TimeoutError) as error:
            tmux = None
            print(f"  skipped: {error}")

        report(options, {
            "startup_runs": startup_runs, "results": results, "idle": idle, "peak_kb": peak_kb,
            "extra_files": extra_files, "libraries": libraries, "exit_status": exit_status, "tmux": tmux,
            "audio_note": audio_note, "ready_peak_kb": ready_peak_kb, "tone_load_ms": tone_load_ms,
            "printing": printing, "loader": loader, "window": window_times, "redirected": redirected,
        })
    finally:
        # Whatever went wrong, no program is left running.
        for session in sessions.values():
            if session.exit_status is None:
                session.kill()
        if sdl is not None and sdl.process.poll() is None:
            sdl.close()
        shutil.rmtree(temp, ignore_errors=True)


def report(options, run):
    results, idle, peak_kb = run["results"], run["idle"], run["peak_kb"]
    startup_ms = {name: median(values) for name, values in run["startup_runs"].items()}
    t, m, n = results["tallyrex"], results["minimal_curses"], results["nano"]
    calculation, help_page = t["calculation"], t["help"]
    rows = []

    def row(figure, ours, minimal, nano, against, ratio, target, ok):
        rows.append((figure, ours, minimal, nano, against, "—" if ratio is None else f"{ratio:.2f}x", target,
                     "—" if ok is None else ("PASS" if ok else "MISS")))

    ratio = startup_ms["tallyrex"] / startup_ms["minimal_curses"]
    row(f"Start-up to the prompt, median of {options.runs} (ms)", f"{startup_ms['tallyrex']:.1f}",
        f"{startup_ms['minimal_curses']:.1f}", f"{startup_ms['nano']:.1f}", "minimal_curses", ratio, "≤ 1.2x",
        ratio <= 1.2)
    ratio = peak_kb["tallyrex"] / peak_kb["minimal_curses"]
    row("Peak resident memory at the prompt, VmHWM (kB)",
        *[str(peak_kb[name]) for name in ("tallyrex", "minimal_curses", "nano")], "minimal_curses", ratio,
        "≤ 1.2x", ratio <= 1.2)
    ratio = peak_kb["tallyrex after a tone"] / peak_kb["minimal_sdl_audio"]
    row("Peak resident memory after a tone, VmHWM (kB)", str(peak_kb["tallyrex after a tone"]), "", "",
        f"minimal_sdl_audio {peak_kb['minimal_sdl_audio']}", ratio, "≤ 1.5x", ratio <= 1.5)

    floors = FLOOR_BYTES.get(options.term)

    def floor_row(figure, key, figures, minimal="", nano="", weighed="bytes"):
        shown = f"{figures['bytes']} ({figures['cells']})"
        if weighed != "bytes":
            shown = f"{figures['bytes']}, drawing {figures[weighed]} ({figures['cells']})"
        if floors is None:
            row(figure, shown, minimal, nano, f"no floor for {options.term}", None, f"≤ {FLOOR_TARGET}x", None)
            return
        ratio = figures[weighed] / floors[key]
        row(figure, shown, minimal, nano, f"floor {floors[key]} B", ratio, f"≤ {FLOOR_TARGET}x",
            ratio <= FLOOR_TARGET)

    floor_row("Start-up screen: bytes (cells that change)", "startup", t["startup"],
              f"{m['startup']['bytes']} ({m['startup']['cells']})", f"{n['startup']['bytes']} ({n['startup']['cells']})",
              weighed="drawing_bytes")
    floor_row("'12*3' Enter: bytes (cells that change)", "calculation", calculation)
    row("'12*3' Enter: a full redraw (ED 2)", "yes" if calculation["full_redraw"] else "no", "", "", "", None,
        "never", not calculation["full_redraw"])
    floor_row("'.' Enter, Enter (help shown, left): bytes (cells)", "help", help_page)
    echo = {name: results[name]["echo"] for name in results}
    row("Bytes per echoed digit (per Backspace)",
        *[f"{echo[name]['bytes_per_echo']:.1f} ({echo[name]['bytes_per_backspace']:.1f})"
          for name in ("tallyrex", "minimal_curses", "nano")],
        "2 B", echo["tallyrex"]["bytes_per_echo"] / 2, "≤ 2 B", echo["tallyrex"]["bytes_per_echo"] <= 2)
    row(f"Echo latency, median of {options.keystrokes} (ms)",
        *[f"{echo[name]['median_ms']:.3f}" for name in ("tallyrex", "minimal_curses", "nano")], "minimal_curses",
        echo["tallyrex"]["median_ms"] / echo["minimal_curses"]["median_ms"], "—", None)
    ratio = echo["tallyrex"]["p99_ms"] / echo["minimal_curses"]["p99_ms"]
    row("Echo latency, 99th percentile (ms)",
        *[f"{echo[name]['p99_ms']:.3f}" for name in ("tallyrex", "minimal_curses", "nano")], "minimal_curses",
        ratio, "≤ 1.5x", ratio <= 1.5)
    row(f"Idle {options.idle_seconds:g} s: wake-ups, every thread",
        *[str(idle[name]["wakeups"]) for name in ("tallyrex", "minimal_curses", "nano")],
        f"minimal_sdl_audio {idle['minimal_sdl_audio']['wakeups']}", None, "0", idle["tallyrex"]["wakeups"] == 0)
    row(f"Idle {options.idle_seconds:g} s: CPU, utime+stime (ms)",
        *[f"{idle[name]['cpu_ms']:.0f}" for name in ("tallyrex", "minimal_curses", "nano")],
        f"minimal_sdl_audio {idle['minimal_sdl_audio']['cpu_ms']:.0f}", None, "0", idle["tallyrex"]["cpu_ms"] == 0)
    printing = run["printing"]
    blink_rate = 1 / BLINK_PHASE_S
    rate = printing["wakeups"] / printing["seconds"]
    # Whole phases are watched, so a notice that wakes only for them wakes once a
    # phase; one more is a phase that fell on the edge of the count.
    row("Print notice on a server that never answers: wake-ups per second, every thread", f"{rate:.1f}", "", "",
        f"the blink's phases {blink_rate:.1f}", rate / blink_rate, f"≤ {blink_rate:.1f}",
        printing["wakeups"] <= printing["phases"] + 1)
    if run["window"] is not None:
        rows.append(window_row(options.runs, run["window"]))
    rows.append(redirected_row(run["redirected"]))

    header = ("Figure", "Tallyrex", "minimal_curses", "nano", "Against", "Ratio", "Target", "Result")
    print()
    print("| " + " | ".join(header) + " |")
    print("|" + "|".join("---" for _ in header) + "|")
    for cells in rows:
        print("| " + " | ".join(cells) + " |")
    print()
    print(f"Machine: {machine()}")
    print(f"TERM={options.term}")
    print(f"Audio: {run['audio_note']}")
    print("Start-up, fastest–slowest (ms): " + "; ".join(
        f"{name} {min(values):.1f}–{max(values):.1f}" for name, values in run["startup_runs"].items()))
    ready_kb = run["ready_peak_kb"]
    print(f"Bytes against the cells that change (one byte a glyph): start-up {t['startup']['bytes']} for "
          f"{t['startup']['glyph_bytes']} B, '12*3' Enter {calculation['bytes']} for {calculation['glyph_bytes']} B "
          f"(least with cursor moves and colours, estimated: {calculation['least_bytes']}), help "
          f"{help_page['bytes']} for {help_page['glyph_bytes']} B")
    if run["window"] is not None:
        print(window_detail(run["window"]))
    print(redirected_detail(run["redirected"]))
    print(f"First tone: SDL2 mapped {run['tone_load_ms']:.1f} ms after Enter (a refused line, polled in /proc)")
    print(f"Print notice: shown {printing['shown_after_ms']:.0f} ms after Enter, for {printing['shown_ms']:.0f} ms; "
          f"{printing['wakeups']} wake-ups in {printing['seconds'] * 1000:.0f} ms ({printing['phases']} blink phases)"
          f"{'' if printing['within'] else ', NOT all while it showed'}; {printing['bytes']} bytes written; threads: "
          + ", ".join(f"{thread} {v}" for thread, (v, _, _) in printing["threads"].items() if v))
    loader = run["loader"]
    print("Dynamic loader at start-up (LD_DEBUG=statistics): " + "; ".join(
        f"{name} {figures.get('libraries', 0)} libraries mapped, "
        f"{figures.get('total startup time in dynamic loader', 0) / 1e6:.2f} M cycles, "
        f"{figures.get('number of relocations', 0)} relocations "
        f"({figures.get('number of relocations from cache', 0)} from cache, "
        f"{figures.get('number of relative relocations', 0)} relative)" for name, figures in loader.items()))
    print(f"Loading the libraries alone: minimal_curses_linked (SDL2 and CUPS linked, never called) starts in "
          f"{startup_ms['minimal_curses_linked']:.1f} ms and peaks at {ready_kb['minimal_curses_linked']} kB, "
          f"against {startup_ms['minimal_curses']:.1f} ms and {ready_kb['minimal_curses']} kB for minimal_curses")
    print("Shared libraries mapped: " + ", ".join(f"{name} {count}" for name, count in run["libraries"].items()))
    extra = run["extra_files"]
    print(f"Resident in Tallyrex after a tone, in files minimal_sdl_audio does not map: {sum(kb for kb, _ in extra)} kB; "
          "the largest: " + ", ".join(f"{os.path.basename(name)} {kb}" for kb, name in extra[:8]))
    print(f"'12*3' Enter: {calculation['runs']} runs of changed cells, {calculation['unchanged_writes']} glyphs "
          f"written over cells that already looked so; help: {help_page['runs']} runs, "
          f"{help_page['unchanged_writes']} such glyphs, least bytes estimated {help_page['least_bytes']}")
    for name, figures in idle.items():
        busy = {thread: counts for thread, counts in figures["threads"].items() if counts[0] or counts[1]}
        detail = ", ".join(f"{thread} {v} voluntary/{i} involuntary/{r / 1000:.0f} µs run"
                           for thread, (v, i, r) in busy.items()) or "no thread woke"
        gone = f"; threads gone meanwhile: {figures['threads_gone']}" if figures["threads_gone"] else ""
        print(f"Idle {name}: {detail}; {figures['bytes']} bytes written{gone}")
    print("Exit status: " + ", ".join(f"{name} {status}" for name, status in run["exit_status"].items()))
    tmux = run["tmux"]
    if tmux is None:
        print("Model check: no tmux, the cells that change come from the VT model alone")
    else:
        def lines(text):
            return [line.rstrip() for line in text.splitlines()]

        same = all(lines(tmux[key]) == lines(t[key]) for key in ("startup_screen", "calculation_screen", "help_screen"))
        print(f"Model check, tmux capture-pane -e: the screens' text {'agrees' if same else 'DIFFERS'}; cells that "
              f"change: '12*3' Enter {tmux['calculation']} (model {calculation['cells']}), help {tmux['help']} "
              f"(model {help_page['cells']})")
    if options.show_screens:
        for key in ("startup_screen", "calculation_screen", "help_screen"):
            print(f"--- tallyrex {key}\n{t[key]}")
        print(f"--- minimal_curses\n{m['startup_screen']}\n--- nano\n{n['startup_screen']}")


if __name__ == "__main__":
    main()
