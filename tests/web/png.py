"""Reads the PNG files Chromium's screenshots are: 8 bits a channel, RGB or RGBA, not
interlaced. Enough to compare a capture's pixels with the trace's picture checksum."""

import struct
import zlib


def _paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    if pa <= pb and pa <= pc:
        return a
    return b if pb <= pc else c


def read(data):
    """(width, height, rows): rows of bytes, `channels` bytes a pixel, RGB or RGBA order; and
    the channel count."""
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("not a PNG file")
    position = 8
    compressed = bytearray()
    width = height = channels = None
    while position < len(data):
        length, kind = struct.unpack(">I4s", data[position:position + 8])
        body = data[position + 8:position + 8 + length]
        position += 12 + length
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
            if depth != 8 or colour not in (2, 6) or interlace:
                raise ValueError("PNG of a kind this reader does not take (depth %d, colour %d)" % (depth, colour))
            channels = 3 if colour == 2 else 4
        elif kind == b"IDAT":
            compressed += body
        elif kind == b"IEND":
            break
    raw = zlib.decompress(bytes(compressed))
    stride = width * channels
    rows = []
    previous = bytearray(stride)
    offset = 0
    for _ in range(height):
        kind = raw[offset]
        line = bytearray(raw[offset + 1:offset + 1 + stride])
        offset += 1 + stride
        if kind == 1:
            for i in range(channels, stride):
                line[i] = (line[i] + line[i - channels]) & 0xFF
        elif kind == 2:
            line = bytearray((x + y) & 0xFF for x, y in zip(line, previous))
        elif kind == 3:
            for i in range(stride):
                left = line[i - channels] if i >= channels else 0
                line[i] = (line[i] + ((left + previous[i]) >> 1)) & 0xFF
        elif kind == 4:
            for i in range(stride):
                left = line[i - channels] if i >= channels else 0
                up_left = previous[i - channels] if i >= channels else 0
                line[i] = (line[i] + _paeth(left, previous[i], up_left)) & 0xFF
        elif kind != 0:
            raise ValueError("PNG row filter %d" % kind)
        rows.append(line)
        previous = line
    return width, height, channels, rows


def picture_crc(data):
    """The CRC-32 the trace gives a picture of these pixels: over each pixel as the 32-bit
    little-endian 0x00RRGGBB the machine scans out, so blue, green, red, then a zero byte."""
    width, height, channels, rows = read(data)
    crc = 0
    for row in rows:
        pixels = bytearray(width * 4)
        pixels[0::4] = row[2::channels]
        pixels[1::4] = row[1::channels]
        pixels[2::4] = row[0::channels]
        crc = zlib.crc32(pixels, crc)
    return width, height, "%08x" % crc
