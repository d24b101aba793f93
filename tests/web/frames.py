"""Frames as RGB bytes: the golden frames' PPM files, whole-number scaling, comparison by pixel,
and PNG files of a failed comparison for a person to look at."""

import struct
import zlib

CELL_WIDTH_PX = 9
CELL_HEIGHT_PX = 16
FRAME_WIDTH_PX = 720
FRAME_HEIGHT_PX = 400


class Frame:
    def __init__(self, width, height, rgb):
        if len(rgb) != width * height * 3:
            raise ValueError(f"{len(rgb)} bytes for {width}x{height} RGB")
        self.width = width
        self.height = height
        self.rgb = bytes(rgb)

    def __eq__(self, other):
        return (self.width, self.height, self.rgb) == (other.width, other.height, other.rgb)

    def pixel(self, x, y):
        at = (y * self.width + x) * 3
        return self.rgb[at : at + 3]


def read_ppm(path):
    with open(path, "rb") as file:
        data = file.read()
    fields = []
    at = 0
    while len(fields) < 4:
        while data[at : at + 1].isspace():
            at += 1
        start = at
        while not data[at : at + 1].isspace():
            at += 1
        fields.append(data[start:at])
    magic, width, height, maximum = fields[0], int(fields[1]), int(fields[2]), int(fields[3])
    if magic != b"P6" or maximum != 255:
        raise ValueError(f"{path}: not an 8-bit binary PPM")
    return Frame(width, height, data[at + 1 : at + 1 + width * height * 3])


def scaled(frame, scale):
    """Each pixel as a scale x scale square, as the page draws at a whole scale."""
    rows = []
    for y in range(frame.height):
        row = frame.rgb[y * frame.width * 3 : (y + 1) * frame.width * 3]
        wide = b"".join(row[x * 3 : x * 3 + 3] * scale for x in range(frame.width))
        rows.extend([wide] * scale)
    return Frame(frame.width * scale, frame.height * scale, b"".join(rows))


def difference(actual, expected):
    """None when the frames are the same pixel for pixel; else what differs, and where on the text screen."""
    if (actual.width, actual.height) != (expected.width, expected.height):
        return f"the canvas is {actual.width}x{actual.height}, not {expected.width}x{expected.height}"
    if actual.rgb == expected.rgb:
        return None
    count = 0
    first = None
    cells = set()
    scale = max(1, actual.width // FRAME_WIDTH_PX)
    for index in range(0, len(actual.rgb), 3):
        if actual.rgb[index : index + 3] != expected.rgb[index : index + 3]:
            count += 1
            pixel = index // 3
            x, y = pixel % actual.width, pixel // actual.width
            cells.add((y // scale // CELL_HEIGHT_PX + 1, x // scale // CELL_WIDTH_PX + 1))
            if first is None:
                first = (x, y)
    x, y = first
    some_cells = ", ".join(f"row {row} column {column}" for row, column in sorted(cells)[:8])
    return (
        f"{count} pixels differ in {len(cells)} cells ({some_cells}{', ...' if len(cells) > 8 else ''}); "
        f"the first at x {x}, y {y}: {actual.pixel(x, y).hex()} instead of {expected.pixel(x, y).hex()}"
    )


def write_png(path, frame):
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))

    stride = frame.width * 3
    raw = b"".join(b"\0" + frame.rgb[y * stride : (y + 1) * stride] for y in range(frame.height))
    header = struct.pack(">IIBBBBB", frame.width, frame.height, 8, 2, 0, 0, 0)
    with open(path, "wb") as file:
        file.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))
