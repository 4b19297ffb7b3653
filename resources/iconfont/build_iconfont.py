#!/usr/bin/env python3
"""Builds the program's icon font from the code-point tables, and the shape font of the picture
generator.

  build_iconfont.py --font OUT.ttf --shapes-font SHAPES.ttf --shapes-index SHAPES.txt
                    [--pictures TABLE.json ...] TABLE.txt ...

Code-point tables hold one glyph a line, "E690 refresh": a code point of the private-use area
(hexadecimal) and a shape name of the vocabulary (shapes.py); "#" starts a comment. The same code
point may appear in several tables when every one names the same shape.

The shape font maps every shape of the vocabulary, and every shape that a picture table asks
for, to U+E000 onwards; SHAPES.txt lists "E000 name" a line. The picture generator draws its
glyphs from it, so pictures and icon buttons share one vocabulary.
"""

import argparse
import json
import os
import re
import sys

from fontTools.fontBuilder import FontBuilder
from fontTools.pens.ttGlyphPen import TTGlyphPen

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import shapes  # noqa: E402

UNITS_PER_EM = 1000
ASCENT = 850
DESCENT = -150
# Fixed time stamps (seconds since 1904) keep the built font the same from build to build.
TIMESTAMP = 3786825600  # 2024-01-01


class TableError(Exception):
    pass


def read_code_points(paths):
    """{code point: (shape, where)} from every table, checked."""
    seen = {}
    for path in paths:
        with open(path, encoding="utf-8") as f:
            for number, raw in enumerate(f, 1):
                line = raw.split("#", 1)[0].strip()
                if not line:
                    continue
                where = "%s:%d" % (os.path.basename(path), number)
                m = re.fullmatch(r"([0-9A-Fa-f]{4,5})\s+(\S+)", line)
                if not m:
                    raise TableError("%s: expected 'E690 shape-name', got '%s'" % (where, line))
                cp = int(m.group(1), 16)
                shape = m.group(2)
                if not (0xE000 <= cp <= 0xF8FF):
                    raise TableError("%s: U+%04X is outside the private-use area E000-F8FF" % (where, cp))
                try:
                    shapes.contours_for(shape)
                except KeyError as e:
                    raise TableError("%s: %s" % (where, e.args[0]))
                if cp in seen and seen[cp][0] != shape:
                    raise TableError("%s: U+%04X is '%s' here but '%s' in %s"
                                     % (where, cp, shape, seen[cp][0], seen[cp][1]))
                seen.setdefault(cp, (shape, where))
    return seen


def picture_shapes(paths):
    """Shape names that the picture tables ask for (fields "shape" of every kind but masks)."""
    names = set()
    for path in paths:
        with open(path, encoding="utf-8") as f:
            try:
                entries = json.load(f)
            except json.JSONDecodeError as e:
                raise TableError("%s: not valid JSON: %s" % (os.path.basename(path), e))
        if not isinstance(entries, list):
            raise TableError("%s: the table must be a JSON array" % os.path.basename(path))
        for entry in entries:
            # A mask's "shape" (circle, rounded) is its outline, not a glyph.
            if not isinstance(entry, dict) or entry.get("kind") == "mask":
                continue
            if isinstance(entry.get("shape"), str) and entry["shape"]:
                try:
                    shapes.contours_for(entry["shape"])
                except KeyError as e:
                    raise TableError("%s: %s" % (os.path.basename(path), e.args[0]))
                names.add(entry["shape"])
    return names


def _area(points):
    a = 0.0
    for (x0, y0, _), (x1, y1, _) in zip(points, points[1:] + points[:1]):
        a += x0 * y1 - x1 * y0
    return a / 2


def _to_units(x, y):
    return int(round(x * 10)), int(round(y * 10 + DESCENT))


def draw_glyph(name):
    pen = TTGlyphPen(None)
    for contour in shapes.contours_for(name):
        pts = [_to_units(x, y) + (on,) for x, y, on in contour.points]
        area = _area(pts)
        if area == 0:
            continue
        # TrueType fills clockwise contours (negative area with y up); holes run the other way.
        if (area > 0) != contour.hole:
            pts.reverse()
        if not any(on for _, _, on in pts):
            pen.qCurveTo(*[(x, y) for x, y, _ in pts], None)
            pen.closePath()
            continue
        first = next(i for i, p in enumerate(pts) if p[2])
        pts = pts[first:] + pts[:first]
        pen.moveTo(pts[0][:2])
        offs = []
        for x, y, on in pts[1:]:
            if on:
                if offs:
                    pen.qCurveTo(*offs, (x, y))
                    offs = []
                else:
                    pen.lineTo((x, y))
            else:
                offs.append((x, y))
        if offs:
            pen.qCurveTo(*offs, pts[0][:2])
        pen.closePath()
    return pen.glyph()


def build_font(path, family, mapping):
    """mapping: {code point: shape name}."""
    order = [".notdef"] + ["uni%04X" % cp for cp in sorted(mapping)]
    glyphs = {".notdef": TTGlyphPen(None).glyph()}
    cmap = {}
    for cp in sorted(mapping):
        name = "uni%04X" % cp
        glyphs[name] = draw_glyph(mapping[cp])
        cmap[cp] = name
    fb = FontBuilder(UNITS_PER_EM, isTTF=True)
    fb.setupGlyphOrder(order)
    fb.setupCharacterMap(cmap)
    fb.setupGlyf(glyphs)
    metrics = {}
    for name in order:
        g = fb.font["glyf"][name]
        metrics[name] = (UNITS_PER_EM, getattr(g, "xMin", 0))
    fb.setupHorizontalMetrics(metrics)
    fb.setupHorizontalHeader(ascent=ASCENT, descent=DESCENT)
    fb.setupNameTable({"familyName": family, "styleName": "Regular",
                       "uniqueFontIdentifier": family + "-Regular", "fullName": family,
                       "psName": family, "version": "Version 1.000"})
    fb.setupOS2(sTypoAscender=ASCENT, sTypoDescender=DESCENT, sTypoLineGap=0,
                usWinAscent=ASCENT, usWinDescent=-DESCENT, fsType=0, achVendID="VESK")
    fb.setupPost()
    fb.setupHead(unitsPerEm=UNITS_PER_EM, created=TIMESTAMP, modified=TIMESTAMP)
    fb.font["head"].created = TIMESTAMP
    fb.font["head"].modified = TIMESTAMP
    tmp = path + ".tmp"
    fb.save(tmp)
    replace_if_changed(tmp, path)


def replace_if_changed(tmp, path):
    """Moves tmp over path unless path already holds the same bytes: what depends on an
    unchanged file is then not made again."""
    try:
        with open(tmp, "rb") as a, open(path, "rb") as b:
            if a.read() == b.read():
                os.remove(tmp)
                return
    except OSError:
        pass
    os.replace(tmp, path)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--font", required=True)
    parser.add_argument("--shapes-font", required=True)
    parser.add_argument("--shapes-index", required=True)
    parser.add_argument("--pictures", nargs="*", default=[])
    parser.add_argument("tables", nargs="*")
    args = parser.parse_args()
    try:
        code_points = read_code_points(sorted(args.tables, key=os.path.basename))
        extra = picture_shapes(args.pictures)
    except (TableError, OSError) as e:
        print("iconfont: %s" % e, file=sys.stderr)
        return 1

    names = shapes.vocabulary()
    names += sorted(extra - set(names))
    try:
        for path in (args.font, args.shapes_font, args.shapes_index):
            os.makedirs(os.path.dirname(os.path.abspath(path)), exist_ok=True)
        build_font(args.font, "iconfont", {cp: shape for cp, (shape, _) in code_points.items()})
        build_font(args.shapes_font, "vesk-shapes", {0xE000 + i: n for i, n in enumerate(names)})
        tmp = args.shapes_index + ".tmp"
        with open(tmp, "w", encoding="utf-8") as f:
            for i, n in enumerate(names):
                f.write("%04X %s\n" % (0xE000 + i, n))
        replace_if_changed(tmp, args.shapes_index)
    except OSError as e:
        print("iconfont: %s" % e, file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
