#!/usr/bin/env python3
"""Writes the small pictures the decoding tests read: one 3 x 2 picture as
RGBA PNG, paletted PNG with transparency and (through ffmpeg) RGB TIFF in
PackBits, what our art tool writes; a grey PNG; a JPEG of two flat
halves; and a PNG whose pixel data is damaged. Run it here to make them
again."""
import struct
import subprocess
import zlib

# Top row first, (red, green, blue, alpha).
PICTURE = [(255, 0, 0, 255), (0, 255, 0, 128), (255, 0, 255, 255),
           (0, 0, 255, 255), (255, 255, 255, 0), (16, 32, 48, 255)]


def chunk(kind, body):
    return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))


def png(name, width, height, colour_type, rows, extra=b"", idat=None):
    raw = b"".join(b"\0" + bytes(row) for row in rows)
    header = struct.pack(">IIBBBBB", width, height, 8, colour_type, 0, 0, 0)
    with open(name, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + extra +
                chunk(b"IDAT", idat or zlib.compress(raw)) + chunk(b"IEND", b""))


def bad_distances():
    """A zlib stream whose one block gives three distance codes of length
    1, more than fit: zlib stops with "invalid distances set"."""
    bits = []

    def put(value, count):
        bits.extend((value >> i) & 1 for i in range(count))
    put(1, 1), put(2, 2)  # last block, dynamic codes
    put(0, 5), put(2, 5), put(14, 4)  # 257 literal codes, 3 distance codes, 18 code-length codes
    for i in range(18):  # code lengths 9 and 1 (places 6 and 17) get 1-bit codes: 1 is "0", 9 is "1"
        put(1 if i in (6, 17) else 0, 3)
    bits.extend([1] * 256 + [0])  # literals 9 bits long, end of block 1 bit
    bits.extend([0] * 3)  # three distances of 1 bit: too many
    bits.extend([0] * (-len(bits) % 8))
    return b"\x78\x9c" + bytes(sum(bits[i + j] << j for j in range(8)) for i in range(0, len(bits), 8))


def ffmpeg(size, rgb, *output):
    subprocess.run(["ffmpeg", "-v", "error", "-y", "-f", "rawvideo", "-pix_fmt", "rgb24", "-s", size, "-i", "-",
                    *output], input=bytes(rgb), check=True)


png("rgba.png", 3, 2, 6, [[c for p in PICTURE[y * 3:y * 3 + 3] for c in p] for y in range(2)])
png("paletted.png", 3, 2, 3, [[0, 1, 2], [3, 4, 5]],
    chunk(b"PLTE", bytes(c for p in PICTURE for c in p[:3])) + chunk(b"tRNS", bytes(p[3] for p in PICTURE)))
png("grey.png", 2, 1, 0, [[0x20, 0xC0]])
png("bad_distances.png", 3, 2, 6, [], idat=bad_distances())
ffmpeg("3x2", [c for p in PICTURE for c in p[:3]], "-compression_algo", "packbits", "packbits_rgb.tif")
ffmpeg("16x8", [c for _ in range(8) for x in range(16) for c in ((200, 40, 40) if x < 8 else (40, 40, 200))],
       "-q:v", "1", "-pix_fmt", "yuvj444p", "halves.jpg")
