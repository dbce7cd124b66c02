"""Shared drawing of the pictures the scripts here make (plain Python, zlib only).

A picture is described by colour_at(x, y) on a 100 x 100 grid: the colour of that point, or None
outside the picture. It is sampled samples x samples times per pixel and written as an RGBA PNG.
"""
import struct
import zlib


def render(colour_at, size, samples=4):
    """The picture at size x size pixels, as rows of RGBA bytes."""
    scale = size / 100.0
    rows = []
    for py in range(size):
        row = bytearray()
        for px in range(size):
            r = g = b = a = 0
            for sy in range(samples):
                for sx in range(samples):
                    x = (px + (sx + 0.5) / samples) / scale
                    y = (py + (sy + 0.5) / samples) / scale
                    c = colour_at(x, y)
                    if c is not None:
                        r += c[0]
                        g += c[1]
                        b += c[2]
                        a += 1
            n = samples * samples
            if a:
                row += bytes((r // a, g // a, b // a, round(255 * a / n)))
            else:
                row += bytes((0, 0, 0, 0))
        rows.append(bytes(row))
    return rows


def save_png(path, rows):
    """Writes square RGBA rows as a PNG file."""
    size = len(rows)
    raw = b"".join(b"\x00" + row for row in rows)

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(raw, 9)))
        f.write(chunk(b"IEND", b""))
