#!/usr/bin/python3
# Writes metafiles whose drawing costs far more than their bytes: each of the costly shapes a
# playback must bound (decoded bitmaps kept by brushes, a bitmap blended small, one-pixel lines
# over the whole picture, fills of many edges, Bezier curves with far control points, many glyphs
# in one string, a region of many overlapping rectangles, a picture too large to deliver,
# inversions of a large picture), and the costliest picture of each kind of work the playback
# pays for (cal-*.emf, each past the budget). The metafile benchmark plays them. With
# --calibrate, the cal-*.emf files alone, below the budget, to weigh the costs against the time
# they take; with --seeds, small versions of the hostile shapes (a few KB each, quick to play)
# for the fuzz corpora.
# usage: metafile_hostile.py FOLDER [--calibrate | --seeds]
import os
import random
import struct
import sys


def emf(width, height, records, handles=16):
    """An enhanced metafile of width x height pixels: bounds and frame agree on one pixel a
    millimetre of a reference device of 1000 x 1000 pixels and millimetres."""
    body = b"".join(records)
    eof = struct.pack("<5I", 14, 20, 0, 16, 20)
    total = 108 + len(body) + len(eof)
    head = struct.pack("<II4i4iIIIIHHIII2i2iIII2i", 1, 108, 0, 0, width, height, 0, 0, width * 100,
                       height * 100, 0x464D4520, 0x10000, total, len(records) + 2, handles, 0, 0, 0, 0,
                       1000, 1000, 1000, 1000, 0, 0, 0, 1000000, 1000000)
    assert len(head) == 108
    return head + body + eof


def rec(kind, payload):
    while len(payload) % 4:
        payload += b"\0"
    return struct.pack("<II", kind, 8 + len(payload)) + payload


def bounds():
    return struct.pack("<4i", 0, 0, -1, -1)


def rle8(width, height):
    """A bitmap info block and bits: width x height at 8 bits a pixel, run-length coded as one
    end-of-bitmap mark (every pixel is colour 0, dark blue)."""
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 8, 1, 2, 0, 0, 1, 0) + struct.pack("<I", 0x00400000)
    return info, b"\x00\x01\x00\x00"


def solidbrush(index, rgb):
    colorref = ((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16)
    return rec(39, struct.pack("<IIII", index, 0, colorref, 0))


def select(index):
    return rec(37, struct.pack("<I", index))


def rectangle(l, t, r, b):
    return rec(43, struct.pack("<4i", l, t, r, b))


NULLPEN = 0x80000008


def marker():
    """A red box in the top left corner, drawn first: it shows that what came before the end of
    a playback stays drawn."""
    return [solidbrush(1, 0xFF0000), select(1), select(NULLPEN), rectangle(2, 2, 40, 40)]


def patterns(side_w, side_h, count, size=100):
    recs = marker()
    info, bits = rle8(side_w, side_h)
    for i in range(count):
        payload = struct.pack("<IIIIII", 2 + i, 0, 32, len(info), 32 + len(info), len(bits)) + info + bits
        recs.append(rec(94, payload))
        recs.append(select(2 + i))
        recs.append(rectangle(50, 50 + i * 4, 90, 53 + i * 4))
    return emf(size, size, recs, handles=count + 4)


def alphablend(side_w, side_h, size=100):
    recs = marker()
    info, bits = rle8(side_w, side_h)
    off = 108
    payload = (bounds() + struct.pack("<4i", 50, 50, 50, 50) + bytes([0, 0, 255, 0]) + struct.pack("<ii", 0, 0) +
               struct.pack("<6f", 1, 0, 0, 1, 0, 0) + struct.pack("<IIIIIIii", 0, 0, off, len(info),
                                                                  off + len(info), len(bits), side_w, side_h))
    recs.append(rec(114, payload + info + bits))
    return emf(size, size, recs)


def zigzag(count, size, seed):
    """Points that cross the picture from side to side at random heights."""
    rnd = random.Random(seed)
    return [((0 if i % 2 == 0 else size - 1), rnd.randrange(size)) for i in range(count)]


def poly16(kind, points):
    payload = bounds() + struct.pack("<I", len(points)) + b"".join(struct.pack("<hh", x, y) for x, y in points)
    return rec(kind, payload)


def polyline(count, size=2000):
    pen = rec(38, struct.pack("<IIiiI", 2, 0, 0, 0, 0))  # a black pen of one pixel
    return emf(size, size, marker() + [pen, select(2), poly16(87, zigzag(count, size, 1))])


def polygon(count, size=2000):
    # Every edge runs from the top to the bottom.
    rnd = random.Random(2)
    pts = [(rnd.randrange(size), 0 if i % 2 == 0 else size - 1) for i in range(count)]
    return emf(size, size, marker() + [solidbrush(2, 0x0000C0), select(2), poly16(86, pts)])


def bezier(pieces, size=2000):
    # Control points far outside the picture, ends inside it.
    rnd = random.Random(3)
    pts = [(size // 2, size // 2)]
    for _ in range(pieces):
        pts += [(32000, -32000), (-32000, 32000), (rnd.randrange(size), rnd.randrange(size))]
    pen = rec(38, struct.pack("<IIiiI", 2, 0, 0, 0, 0))
    return emf(size, size, marker() + [pen, select(2), poly16(85, pts)])


def font(index, height, face):
    name = face.encode("utf-16-le").ljust(64, b"\0")
    logfont = struct.pack("<5i8B", height, 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 0, 0) + name
    return rec(82, struct.pack("<I", index) + logfont + b"\0" * 216)


def glyphs(count, size=400):
    text = ("Wendaryl" * (count // 8 + 1))[:count]
    string = text.encode("utf-16-le")
    while len(string) % 4:
        string += b"\0"
    offstring = 76
    offdx = offstring + len(string)
    emrtext = struct.pack("<iiIII4iI", 100, 100, count, offstring, 0, 0, 0, 0, 0, offdx)
    payload = bounds() + struct.pack("<Iff", 1, 1.0, 1.0) + emrtext + string + b"\0\0\0\0" * count
    return emf(size, size, marker() + [font(2, -40, "DejaVu Sans"), select(2), rec(84, payload)])


def staggered(count, size=2000):
    # Tall rectangles, each starting a row lower: every band of the region holds thousands.
    rects = [((i * 7) % (size - 100), i % size, (i * 7) % (size - 100) + 50, size + i) for i in range(count)]
    data = struct.pack("<IIII4i", 32, 1, count, 16 * count, 0, 0, size, 2 * size)
    data += b"".join(struct.pack("<4i", *r) for r in rects)
    fill = rec(71, bounds() + struct.pack("<II", len(data), 2) + data)
    return emf(size, size, marker() + [solidbrush(2, 0x0000C0), fill])


def empty(width, height):
    return emf(width, height, [])


def inversions(count, size=8000):
    # BitBlt without a source bitmap: the destination inverted over the whole picture.
    blt = rec(76, bounds() + struct.pack("<4iIii", 0, 0, size, size, 0x00550009, 0, 0) +
              struct.pack("<6f", 1, 0, 0, 1, 0, 0) + struct.pack("<5I", 0, 0, 0, 0, 0))
    return emf(size, size, marker() + [blt] * count)


def placeable(width, height, records, objects=8):
    """A placeable standard metafile of width x height pixels (96 units an inch)."""
    body = b"".join(records) + struct.pack("<IH", 3, 0)
    meta = struct.pack("<HHHIHIH", 1, 9, 0x300, (18 + len(body)) // 2, objects, 0, 0)
    head = struct.pack("<IHhhhhHI", 0x9AC6CDD7, 0, 0, 0, width, height, 96, 0)
    check = 0
    for i in range(0, 20, 2):
        check ^= struct.unpack_from("<H", head, i)[0]
    return head + struct.pack("<H", check) + meta + body


def wrec(fn, words):
    return struct.pack("<IH", 3 + len(words), fn) + b"".join(struct.pack("<h" if w < 0 else "<H", w) for w in words)


def wmfwindow(width, height):
    return [wrec(0x020B, [0, 0]), wrec(0x020C, [height, width])]


def wmfpatterns(side_w, side_h, count, size=100):
    info, bits = rle8(side_w, side_h)
    dib = info + bits
    words = [0, 0] + [struct.unpack_from("<H", dib, i)[0] for i in range(0, len(dib), 2)]
    recs = wmfwindow(size, size)
    for i in range(count):
        recs += [wrec(0x0142, words), wrec(0x012D, [i]), wrec(0x041B, [53 + 4 * i, 90, 50 + 4 * i, 50])]
    return placeable(size, size, recs, objects=count + 2)


def wmfpolyline(count, size):
    pts = zigzag(count, size, 4)
    words = [len(pts)] + [v for p in pts for v in p]
    return placeable(size, size, wmfwindow(size, size) + [wrec(0x0325, words)])


def wmfinversions(count, size):
    return placeable(size, size, wmfwindow(size, size) + [wrec(0x061D, [0x0009, 0x0055, size, size, 0, 0])] * count)


def pen(index, width, rgb=0, style=0):
    colorref = ((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16)
    return rec(38, struct.pack("<IIiiI", index, style, width, 0, colorref))


def stretchdib(x, y, w, h, sw, sh, rop=0x00CC0020):
    """A 24-bit bitmap of sw x sh pixels stretched into the rectangle."""
    stride = (sw * 3 + 3) & ~3
    info = struct.pack("<IiiHHIIiiII", 40, sw, sh, 1, 24, 0, stride * sh, 0, 0, 0, 0)
    bits = bytes((i * 7) & 255 for i in range(stride * sh))
    head = bounds() + struct.pack("<iiiiiiIIIIIIii", x, y, 0, 0, sw, sh, 80, len(info), 80 + len(info), len(bits), 0,
                                  rop, w, h)
    return rec(81, head + info + bits)


def region(rects):
    data = struct.pack("<IIII4i", 32, 1, len(rects), 16 * len(rects), 0, 0, 2000, 2000)
    return data + b"".join(struct.pack("<4i", *r) for r in rects)


def calibration(t):
    """Files that each spend most of their work in one kind of drawing: at t = 1 below the budget,
    to weigh the costs the playback charges against the time they take; at t = 4 past it, the
    costliest picture of each kind."""
    size = 2000
    files = {}
    whole = rectangle(0, 0, size, size)
    files["cal-fill.emf"] = emf(size, size, [solidbrush(1, 0x2040C0), select(1), select(NULLPEN)] + [whole] * 150 * t)
    files["cal-fillxor.emf"] = emf(size, size, [solidbrush(1, 0x2040C0), select(1), select(NULLPEN),
                                                rec(20, struct.pack("<I", 7))] + [whole] * 60 * t)
    hatch = rec(39, struct.pack("<IIII", 1, 2, 0x00C04020, 3))
    files["cal-fillhatch.emf"] = emf(size, size, [hatch, select(1), select(NULLPEN)] + [whole] * 60 * t)
    # A comb of parallel teeth: many edges over many rows that never cross.
    comb = [(0, size - 1)]
    for i in range(1500):
        x = i * size // 1500
        comb += [(x, 0), (x + 1, 0), (x + 1, size - 1)]
    comb.append((size - 1, size - 1))
    files["cal-comb.emf"] = emf(size, size, [solidbrush(1, 0x2040C0), select(1), select(NULLPEN)] +
                                [poly16(86, comb)] * 4 * t)
    rnd = random.Random(5)
    zig = [(rnd.randrange(size), 0 if i % 2 == 0 else size - 1) for i in range(2500)]
    files["cal-crossing.emf"] = emf(size, size, [solidbrush(1, 0x2040C0), select(1), select(NULLPEN)] + [poly16(86, zig)] * t)
    files["cal-diagonal.emf"] = emf(size, size, [pen(2, 0), select(2)] + [poly16(87, zigzag(12000, size, 6))] * t)
    level = []
    for i in range(3000):
        y = (i * 7) % size
        level += [(0, y), (size - 1, y)] if i % 2 == 0 else [(size - 1, y), (0, y)]
    files["cal-level.emf"] = emf(size, size, [pen(2, 0), select(2)] + [poly16(87, level)] * 4 * t)
    files["cal-dashxor.emf"] = emf(size, size, [pen(2, 0, 0xFF0000, 1), select(2), rec(20, struct.pack("<I", 7)),
                                                poly16(87, zigzag(2000 * t, size, 7))])
    files["cal-wide5.emf"] = emf(size, size, [pen(2, 5), select(2), poly16(87, zigzag(400 * t, size, 8))])
    files["cal-wide60.emf"] = emf(size, size, [pen(2, 60), select(2), poly16(87, zigzag(60 * t, size, 9))])
    noscr = rec(76, bounds() + struct.pack("<4iIii", 0, 0, size, size, 0x00550009, 0, 0) +
                struct.pack("<6f", 1, 0, 0, 1, 0, 0) + struct.pack("<5I", 0, 0, 0, 0, 0))
    files["cal-invert.emf"] = emf(size, size, [noscr] * 60 * t)
    files["cal-stretch.emf"] = emf(size, size, [stretchdib(0, 0, size, size, 300, 200)] * 25 * t)
    turn = rec(35, struct.pack("<6f", 0.8, 0.6, -0.6, 0.8, 1000, -400))
    files["cal-turned.emf"] = emf(size, size, [turn] + [stretchdib(0, 0, size, size, 300, 200)] * 12 * t)
    info, bits = rle8(2000, 2000)
    decode = rec(81, bounds() + struct.pack("<iiiiiiIIIIIIii", 0, 0, 0, 0, 2000, 2000, 80, len(info), 80 + len(info),
                                             len(bits), 0, 0x00CC0020, 10, 10) + info + bits)
    files["cal-decode.emf"] = emf(size, size, [decode] * 40 * t)
    rects = [(x * 20, y * 20, x * 20 + 10, y * 20 + 10) for y in range(100) for x in range(100)]
    clip = rec(75, struct.pack("<II", len(region(rects)), 5) + region(rects))
    files["cal-clip.emf"] = emf(size, size, [clip] + [rec(30, struct.pack("<4i", 5, 5, 1995, 1995)), rec(33, b""),
                                                      rec(34, struct.pack("<i", -1))] * 100 * t)
    files["cal-cliplines.emf"] = emf(size, size, [clip, pen(2, 0), select(2)] + [poly16(87, zigzag(3000, size, 10))] * t)
    files["cal-records.emf"] = emf(size, size, [rec(25, struct.pack("<I", 0x123456))] * 500000 * t)
    small = [rectangle(10 + i % 900, 10 + i % 700, 14 + i % 900, 14 + i % 700) for i in range(100000 * t)]
    files["cal-calls.emf"] = emf(size, size, [solidbrush(1, 0x2040C0), select(1)] + small)
    words = "Wendaryl draws every glyph of this line. "
    lines = []
    for i in range(240):
        text = words[i % 7:] + words[:i % 7]
        string = text.encode("utf-16-le")
        emrtext = struct.pack("<iiIII4iI", 20, 10 + (i * 8) % 1950, len(text), 76, 0, 0, 0, 0, 0, 0)
        lines.append(rec(84, bounds() + struct.pack("<Iff", 1, 1.0, 1.0) + emrtext + string))
    files["cal-text.emf"] = emf(size, size, [font(2, -24, "DejaVu Sans"), select(2)] + lines * 4 * t)
    stack = ("Wendaryl" * 40)[:160]
    string = stack.encode("utf-16-le")
    emrtext = struct.pack("<iiIII4iI", 100, 100, len(stack), 76, 0, 0, 0, 0, 0, 76 + len(string))
    stacked = rec(84, bounds() + struct.pack("<Iff", 1, 1.0, 1.0) + emrtext + string + b"\0" * 4 * len(stack))
    files["cal-textstack.emf"] = emf(size, size, [font(2, -60, "DejaVu Sans"), select(2)] + [stacked] * t)
    path = [rec(59, b""), poly16(86, zigzag(400, size, 11)), rec(60, b""), rec(67, struct.pack("<I", 5))]
    files["cal-clippath.emf"] = emf(size, size, path * 3 * t)
    files["empty2000.emf"] = empty(size, size)
    return files


def main():
    folder = sys.argv[1]
    seeds = "--seeds" in sys.argv[2:]
    os.makedirs(folder, exist_ok=True)
    if "--calibrate" in sys.argv[2:]:
        files = calibration(1)
    elif seeds:
        files = {
            "hostile-patterns.emf": patterns(512, 256, 12),
            "hostile-alphablend.emf": alphablend(1024, 512),
            "hostile-polyline.emf": polyline(600, 200),
            "hostile-polygon.emf": polygon(800, 200),
            "hostile-bezier.emf": bezier(200, 200),
            "hostile-glyphs.emf": glyphs(600, 200),
            "hostile-bounds.emf": empty(9000, 9000),
            "hostile-region.emf": staggered(300, 200),
            "hostile-inversions.emf": inversions(40, 200),
            "hostile-patterns.wmf": wmfpatterns(512, 256, 12),
            "hostile-polyline.wmf": wmfpolyline(600, 200),
            "hostile-inversions.wmf": wmfinversions(40, 200),
        }
    else:
        files = {
            "patterns.emf": patterns(8192, 4096, 12),
            "alphablend.emf": alphablend(8192, 4096),
            "polyline20k.emf": polyline(20000),
            "polyline60k.emf": polyline(60000),
            "polygon200k.emf": polygon(200000),
            "bezier100k.emf": bezier(100000),
            "glyphs900k.emf": glyphs(900000),
            "bounds9000.emf": empty(9000, 9000),
            "region20k.emf": staggered(20000),
            "invert8000.emf": inversions(130),
            "empty100.emf": empty(100, 100),
            "empty400.emf": empty(400, 400),
            "empty2000.emf": empty(2000, 2000),
            "empty8000.emf": empty(8000, 8000),
        }
        files.update(calibration(4))
    for name, data in files.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)


main()
