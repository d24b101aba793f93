#!/usr/bin/env python3
"""The byte floors of run_perf.py: the least bytes any renderer could write for each change.

Tallyrex runs on a pseudo-terminal through run_perf.py's VT model; for each key of the
measured steps the screen before and after it, the cursor and the colours are taken,
and a shortest-path search finds the fewest bytes that turn the one into the other:
cells in reading order, each changed one written (an unchanged one too, where that is
shorter than a move over it), or a run of blanks erased in the current background
(ECH, EL to the row's end, ED to the screen's end: xterm's bce); between them the
shortest cursor move (CUP, CR, LF, BS, CUF, CUB, CUU, CUD, CHA, VPA, and a glyph in the
pending column wrapping on its own) and the shortest SGR for what differs; at the end
the cursor where the terminal shows it. Only drawing counts: the modes, probes and
cursor shapes a program sends beside it are its own. Each floor is checked by
replaying the bytes the search chose through the VT model.

Run from the repository after `cmake --preset bench && cmake --build --preset bench`:
  python3 benchmarks/perf/least_bytes.py --term xterm-16color
  python3 benchmarks/perf/least_bytes.py --term xterm-256color
"""

import argparse
import os
import shutil
import sys
import tempfile

sys.dont_write_bytecode = True  # no __pycache__ left in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import run_perf  # noqa: E402  (the VT model and the pseudo-terminal driver)

ROWS, COLUMNS = run_perf.ROWS, run_perf.COLUMNS
DEFAULT = run_perf.DEFAULT
STEPS = {
    "startup": [],
    "calculation": [b"1", b"2", b"*", b"3", b"\r"],
    "help": [b".", b"\r", b"\r"],
}
# A state costing more than the cheapest by this much never wins again: a CUP and a
# whole SGR are shorter.
LARGEST_SAVING = 80
MOST_STATES = 400


def csi(*parameters, final):
    return "\x1b[" + ";".join(str(p) for p in parameters) + final


def colour_parameters(colour, background):
    if colour == DEFAULT:
        return ["49" if background else "39"]
    if isinstance(colour, int) and colour < 8:
        return [str((40 if background else 30) + colour)]
    if isinstance(colour, int) and colour < 16:
        return [str((100 if background else 90) + colour - 8)]
    if isinstance(colour, int):
        return ["48" if background else "38", "5", str(colour)]
    red, green, blue = (int(colour[i:i + 2], 16) for i in (1, 3, 5))
    return ["48" if background else "38", "2", str(red), str(green), str(blue)]


ATTRIBUTE_ON = {run_perf.BOLD: "1", run_perf.UNDERLINE: "4", run_perf.BLINK: "5", run_perf.REVERSE: "7",
                run_perf.INVISIBLE: "8"}
ATTRIBUTE_OFF = {run_perf.BOLD: "22", run_perf.UNDERLINE: "24", run_perf.BLINK: "25", run_perf.REVERSE: "27",
                 run_perf.INVISIBLE: "28"}


def sgr(pen, wanted):
    """The shortest SGR from pen (fg, bg, attrs; None: not known) to wanted; fg None: any."""
    fg, bg, attrs = wanted
    if pen is not None:
        have_fg, have_bg, have_attrs = pen
        fg = have_fg if fg is None else fg
        if (have_fg, have_bg, have_attrs) == (fg, bg, attrs):
            return "", (fg, bg, attrs)
        changes = []
        for bit in ATTRIBUTE_ON:
            if attrs & bit and not have_attrs & bit:
                changes.append(ATTRIBUTE_ON[bit])
            elif have_attrs & bit and not attrs & bit:
                changes.append(ATTRIBUTE_OFF[bit])
        if fg != have_fg:
            changes += colour_parameters(fg, False)
        if bg != have_bg:
            changes += colour_parameters(bg, True)
        best = csi(*changes, final="m")
    else:
        fg = DEFAULT if fg is None else fg
        best = None
    reset = ["0"] + [ATTRIBUTE_ON[bit] for bit in ATTRIBUTE_ON if attrs & bit]
    reset += [] if fg == DEFAULT else colour_parameters(fg, False)
    reset += [] if bg == DEFAULT else colour_parameters(bg, True)
    fresh = csi(*reset, final="m")
    if best is None or len(fresh) < len(best):
        best = fresh
    return best, (fg, bg, attrs)


def count_move(count, final):
    return "" if count == 0 else csi(*([] if count == 1 else [count]), final=final)


def moves_between(start, end, for_glyph):
    """Every candidate way from cursor start (row, column; column COLUMNS: waiting to
    wrap; None: not known) to end, as byte strings."""
    row, column = end
    absolute = csi(*([] if (row, column) == (0, 0) else [row + 1] if column == 0 else [row + 1, column + 1]),
                   final="H")
    candidates = [absolute]
    if start is None:
        return candidates
    from_row, from_column = start
    if start == end:
        return [""]
    pending = from_column == COLUMNS
    if pending and for_glyph and (row, column) == (from_row + 1, 0) and row < ROWS:
        candidates.append("")  # the glyph wraps there itself
    vertical = [""] if row == from_row else []
    if row > from_row:
        vertical += ["\n" * (row - from_row), count_move(row - from_row, "B"), csi(row + 1, final="d")]
    elif row < from_row:
        vertical += [count_move(from_row - row, "A"), csi(row + 1, final="d")]
    horizontal = [count_move(column, "C") if column else ""]
    horizontal = ["\r" + h for h in horizontal] + [csi(*([] if column == 0 else [column + 1]), final="G")]
    if not pending:
        if column > from_column:
            horizontal.append(count_move(column - from_column, "C"))
        elif column < from_column:
            horizontal += [count_move(from_column - column, "D"), "\b" * (from_column - column)]
        else:
            horizontal.append("")
    for v in vertical:
        for h in horizontal:
            candidates.append(h + v)
            candidates.append(v + h)
    return candidates


def shortest_move(start, end, for_glyph=False):
    return min(moves_between(start, end, for_glyph), key=len)


def looks(cell):
    return run_perf.looks_of(cell)


def least_bytes(before, after, cursor, pen, cursor_after, erase_screen=True):
    """The fewest bytes, and those bytes, that show `after` over `before`."""
    # A state: (cursor, pen, row erased in, screen erased in) -> (cost, bytes so far).
    states = {(cursor, pen, None, None): (0, "")}
    for row in range(ROWS):
        wanted_row = [looks(cell) for cell in after[row]]
        shown_row = [looks(cell) for cell in before[row]]
        # The foreground of the next glyph from each column on, for the blanks before it.
        next_fg = [None] * (COLUMNS + 1)
        for column in range(COLUMNS - 1, -1, -1):
            look = wanted_row[column]
            next_fg[column] = look[1] if look[1] is not None else next_fg[column + 1]
        # The end of the run of equal blanks from each column.
        run_end = [0] * COLUMNS
        for column in range(COLUMNS - 1, -1, -1):
            look = wanted_row[column]
            same = column + 1 < COLUMNS and look[0] == " " and wanted_row[column + 1] == look
            run_end[column] = run_end[column + 1] if same else column + 1
        at_column = [dict() for _ in range(COLUMNS + 1)]
        at_column[0] = states

        def add(column, key, cost, text):
            found = at_column[column].get(key)
            if found is None or cost < found[0]:
                at_column[column][key] = (cost, text)

        for column in range(COLUMNS):
            current = at_column[column]
            if not current:
                continue
            least = min(cost for cost, _ in current.values())
            if len(current) > MOST_STATES:
                current = dict(sorted(current.items(), key=lambda item: item[1][0])[:MOST_STATES])
            look = wanted_row[column]
            blank = look[0] == " " and look[1] is None
            for (at, have, row_erased, screen_erased), (cost, text) in current.items():
                if cost > least + LARGEST_SAVING:
                    continue
                erased = row_erased if row_erased is not None else screen_erased
                shown = (" ", None, erased, 0) if erased is not None else shown_row[column]
                right = shown == look
                if right:
                    add(column + 1, (at, have, row_erased, screen_erased), cost, text)
                glyph = look[0]
                pens = [(look[1], look[2], look[3])]
                if blank:
                    pens = [(None, look[2], 0), (next_fg[column], look[2], 0)] if next_fg[column] else \
                        [(None, look[2], 0)]
                # Write the glyph (over a right one only where the cursor stands).
                if not right or at == (row, column):
                    move = shortest_move(at, (row, column), for_glyph=True)
                    for wanted_pen in pens:
                        change, new_pen = sgr(have, wanted_pen)
                        add(column + 1, ((row, column + 1), new_pen, row_erased, screen_erased),
                            cost + len((move + change + glyph).encode()), text + move + change + glyph)
                if not blank:
                    continue
                # Erase from here, in the blank's background: from a blank that is right
                # already too, where the cursor gets in fewer bytes.
                move = shortest_move(at, (row, column))
                for wanted_pen in pens:
                    change, new_pen = sgr(have, wanted_pen)
                    prefix = move + change
                    count = run_end[column] - column
                    if count >= 2:
                        erase = csi(count, final="X")
                        add(column + count, ((row, column), new_pen, row_erased, screen_erased),
                            cost + len((prefix + erase).encode()), text + prefix + erase)
                    if row_erased is None and screen_erased is None:
                        add(column + 1, ((row, column), new_pen, look[2], None),
                            cost + len((prefix + "\x1b[K").encode()), text + prefix + "\x1b[K")
                    if row_erased is None and screen_erased is None and erase_screen:
                        add(column + 1, ((row, column), new_pen, look[2], look[2]),
                            cost + len((prefix + "\x1b[J").encode()), text + prefix + "\x1b[J")
        states = {}
        for (at, have, row_erased, screen_erased), (cost, text) in at_column[COLUMNS].items():
            key = (at, have, screen_erased, screen_erased)
            if key not in states or cost < states[key][0]:
                states[key] = (cost, text)
        # After the row's last column the cursor waits to wrap.
        states = {((r, c) if c < COLUMNS or r != row else (r, COLUMNS), p, e, s): v
                  for (((r, c), p, e, s), v) in states.items()}
    best = None
    for (at, _, _, _), (cost, text) in states.items():
        move = shortest_move(at, cursor_after)
        if best is None or cost + len(move) < best[0]:
            best = (cost + len(move), text + move)
    return best


def main():
    repository = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default=os.path.join(repository, "build", "bench"))
    parser.add_argument("--term", default="xterm-256color")
    parser.add_argument("--without-ed", action="store_true", help="no erase to the screen's end (ED)")
    parser.add_argument("--show-steps", action="store_true", help="each key's floor beside Tallyrex's bytes")
    options = parser.parse_args()
    tallyrex = os.path.join(os.path.abspath(options.build), "calculator", "tallyrex")
    temp = tempfile.mkdtemp(prefix="tallyrex-floors-")
    env = {"PATH": "/usr/bin:/bin", "HOME": temp, "TERM": options.term, "LANG": "C.UTF-8", "LC_ALL": "C.UTF-8",
           "XDG_STATE_HOME": os.path.join(temp, "state"), "SDL_AUDIODRIVER": "dummy"}
    session = run_perf.Session("tallyrex", [tallyrex], env, temp)
    try:
        floors = {}
        for name, keys in STEPS.items():
            floors[name] = 0
            for key in keys or [None]:
                terminal = session.terminal
                before = terminal.snapshot()
                cursor = (terminal.row, COLUMNS if terminal.wrap_pending else terminal.column)
                pen = (terminal.pen.fg, terminal.pen.bg, terminal.pen.attrs)
                model = run_perf.Terminal()
                model.cells = model.alternate = [list(row) for row in before]
                model.row, model.column = terminal.row, terminal.column
                model.wrap_pending = terminal.wrap_pending
                model.pen.fg, model.pen.bg, model.pen.attrs = pen
                bytes_before, output_start = session.bytes_out, len(session.output)
                if key is None:
                    session.wait_for(lambda: run_perf.tallyrex_ready(session.terminal))
                else:
                    session.send(key)
                session.wait_quiet(0.3)
                after = terminal.snapshot()
                cursor_after = (terminal.row, terminal.column)
                cost, text = least_bytes(before, after, cursor, pen, cursor_after, not options.without_ed)
                model.feed(text.encode())
                same = all(run_perf.looks_of(a) == run_perf.looks_of(b)
                           for row_a, row_b in zip(model.snapshot(), after) for a, b in zip(row_a, row_b))
                if not same or (model.row, model.column) != cursor_after:
                    sys.exit(f"{name}: the bytes found do not replay to the screen")
                floors[name] += cost
                if options.show_steps:
                    print(f"{name} {key!r}: floor {cost} B, Tallyrex {session.bytes_out - bytes_before} B")
                    print(f"  Tallyrex {bytes(session.output[output_start:])!r}")
                    print(f"  floor    {text.encode()!r}")
        print(f"TERM={options.term}: " + ", ".join(f"{name} {bytes_} B" for name, bytes_ in floors.items()))
    finally:
        session.kill()
        shutil.rmtree(temp, ignore_errors=True)


if __name__ == "__main__":
    main()
