#!/usr/bin/env python3
"""Writes the small pictures the decoding tests read: one 3 x 2 picture as
RGBA PNG, paletted PNG with transparency and RGB TIFF in PackBits (what
our art tool writes); a grey PNG; and a JPEG (through ffmpeg)
of two flat halves. Run it here to make them again."""
import struct
import subprocess
import zlib

# Top row first, (red, green, blue, alpha).
PICTURE = [[(255, 0, 0, 255), (0, 255, 0, 128), (255, 0, 255, 255)],
           [(0, 0, 255, 255), (255, 255, 255, 0), (16, 32, 48, 255)]]


def chunk(kind, body):
    return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))


def png(name, width, height, colour_type, rows, extra=b""):
    raw = b"".join(b"\0" + bytes(row) for row in rows)
    header = struct.pack(">IIBBBBB", width, height, 8, colour_type, 0, 0, 0)
    with open(name, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + extra +
                chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))


def packbits(row):
    out = b""
    for i in range(0, len(row), 128):  # literal runs only: every reader takes them
        part = row[i:i + 128]
        out += bytes([len(part) - 1]) + part
    return out


def tiff(name, width, height, samples, rows, compression):
    strip = b"".join(packbits(bytes(r)) if compression == 32773 else bytes(r) for r in rows)
    entries = [(256, 3, 1, width), (257, 3, 1, height), (258, 3, samples, 0), (259, 3, 1, compression),
               (262, 3, 1, 2), (273, 4, 1, 0), (277, 3, 1, samples), (278, 3, 1, height),
               (279, 4, 1, len(strip)), (284, 3, 1, 1)]
    ifd_size = 2 + 12 * len(entries) + 4
    bits_at = 8 + ifd_size
    strip_at = bits_at + 2 * samples
    body = b""
    for tag, kind, count, value in entries:
        if tag == 258:
            value = bits_at
        if tag == 273:
            value = strip_at
        if kind == 3 and count == 1:
            body += struct.pack("<HHIHH", tag, kind, count, value, 0)
        else:
            body += struct.pack("<HHII", tag, kind, count, value)
    with open(name, "wb") as f:
        f.write(b"II*\0" + struct.pack("<I", 8) + struct.pack("<H", len(entries)) + body + b"\0\0\0\0" +
                struct.pack("<" + "H" * samples, *([8] * samples)) + strip)


flat = lambda row, n: [c for p in row for c in p[:n]]
png("rgba.png", 3, 2, 6, [flat(r, 4) for r in PICTURE])
palette = [p for row in PICTURE for p in row]
png("paletted.png", 3, 2, 3, [[3 * y + x for x in range(3)] for y in range(2)],
    chunk(b"PLTE", bytes(c for p in palette for c in p[:3])) + chunk(b"tRNS", bytes(p[3] for p in palette)))
tiff("packbits_rgb.tif", 3, 2, 3, [flat(r, 3) for r in PICTURE], 32773)
png("grey.png", 2, 1, 0, [[0x20, 0xC0]])
halves = bytes(c for _ in range(8) for x in range(16) for c in ((200, 40, 40) if x < 8 else (40, 40, 200)))
subprocess.run(["ffmpeg", "-v", "error", "-y", "-f", "rawvideo", "-pix_fmt", "rgb24", "-s", "16x8", "-i", "-",
                "-q:v", "1", "-pix_fmt", "yuvj444p", "halves.jpg"], input=halves, check=True)
