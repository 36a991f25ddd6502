#!/usr/bin/env python3
# Checks a screenshot of a bulletin's web page, for html-screenshot.sh:
# reads the PNG (8-bit RGB or RGBA, as Chromium writes it, by the standard
# library alone) and checks its size, that it is not blank, and that the
# bulletin's colours are in it.
#
# Usage: screenshot-colours.py PNG WIDTH HEIGHT
import struct, sys, zlib

path, want_w, want_h = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
data = open(path, 'rb').read()
if data[:8] != b'\x89PNG\r\n\x1a\n':
    sys.exit('html-screenshot: not a PNG')
pos, idat, w = 8, b'', 0
while pos < len(data):
    n, kind = struct.unpack('>I4s', data[pos:pos + 8])
    body = data[pos + 8:pos + 8 + n]
    if kind == b'IHDR':
        w, h, depth, ctype = struct.unpack('>IIBB', body[:10])
    elif kind == b'IDAT':
        idat += body
    pos += 12 + n
if (w, h) != (want_w, want_h):
    sys.exit('html-screenshot: picture is %dx%d, not %dx%d' % (w, h, want_w, want_h))
if depth != 8 or ctype not in (2, 6):
    sys.exit('html-screenshot: unexpected PNG format (depth %d, colour type %d)' % (depth, ctype))
bpp = 3 if ctype == 2 else 4
raw = zlib.decompress(idat)
stride = w * bpp
prev = bytearray(stride)
colours = set()
for y in range(h):
    f = raw[y * (stride + 1)]
    line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
    for i in range(stride):
        a = line[i - bpp] if i >= bpp else 0
        b = prev[i]
        c = prev[i - bpp] if i >= bpp else 0
        if f == 1:
            line[i] = (line[i] + a) & 255
        elif f == 2:
            line[i] = (line[i] + b) & 255
        elif f == 3:
            line[i] = (line[i] + (a + b) // 2) & 255
        elif f == 4:
            p = a + b - c
            pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
            line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
    for x in range(0, stride, bpp):
        colours.add(bytes(line[x:x + 3]))
    prev = line
if len(colours) < 8:
    sys.exit('html-screenshot: the picture is blank (%d colours)' % len(colours))
wanted = {'frame light blue': '5555ff', 'headings light green': '55ff55',
          'values cyan': '00aaaa', 'header background blue': '0000aa'}
missing = [name for name, hexa in wanted.items() if bytes.fromhex(hexa) not in colours]
if missing:
    sys.exit('html-screenshot: colours missing: ' + ', '.join(missing))
print('html-screenshot: %s, %dx%d, %d colours' % (path, w, h, len(colours)))
