"""Shape vocabulary of the icon font and of the picture generator.

Every shape is drawn on a 100 x 100 design grid, y pointing up, as a list of contours. A contour
is a list of points (x, y, on_curve) plus a flag telling whether it adds ink ("fill") or takes
it away ("hole"). Contours that add ink may overlap: the font is filled with the non-zero rule,
so overlapping ink unites and a hole only empties what its own shape fills.

Fixed names are listed in SHAPES; three families take a parameter in the name:
  grid-RxC   R rows by C columns of equal cells (1..6 each), e.g. grid-2x2
  split-N    the video window layouts 1, 4, 6, 7, 8, 9, 10, 13, 16, 25 (one big cell and small
             ones, as the split selector shows them)
  text-XYZ   one to four letters or digits (A-Z, 0-9) in a simple stroke face
  badge-XYZ  the same letters inside a rounded frame (HD, SD, SOS ...)
"""

import math
import re

W = 8.0  # default stroke width on the design grid


class Contour:
    __slots__ = ("points", "hole")

    def __init__(self, points, hole=False):
        self.points = points  # [(x, y, on_curve)]
        self.hole = hole


# ---- primitives -------------------------------------------------------------------------------

def poly(pts, hole=False):
    return [Contour([(x, y, True) for x, y in pts], hole)]


def rect(x0, y0, x1, y1, hole=False):
    return poly([(x0, y0), (x1, y0), (x1, y1), (x0, y1)], hole)


def circle(cx, cy, r, hole=False):
    # Eight off-curve points on an octagon: the implied on-curve midpoints lie on the circle.
    k = r / math.cos(math.pi / 8)
    pts = []
    for i in range(8):
        a = math.pi / 8 + i * math.pi / 4
        pts.append((cx + k * math.cos(a), cy + k * math.sin(a), False))
    return [Contour(pts, hole)]


def rrect(x0, y0, x1, y1, r, hole=False):
    r = min(r, (x1 - x0) / 2, (y1 - y0) / 2)
    if r <= 0:
        return rect(x0, y0, x1, y1, hole)
    pts = [(x0 + r, y0, True), (x1 - r, y0, True), (x1, y0, False), (x1, y0 + r, True),
           (x1, y1 - r, True), (x1, y1, False), (x1 - r, y1, True), (x0 + r, y1, True),
           (x0, y1, False), (x0, y1 - r, True), (x0, y0 + r, True), (x0, y0, False)]
    dedup = []
    for p in pts:
        if not dedup or (abs(dedup[-1][0] - p[0]) > 1e-6 or abs(dedup[-1][1] - p[1]) > 1e-6):
            dedup.append(p)
    if len(dedup) > 1 and abs(dedup[0][0] - dedup[-1][0]) < 1e-6 and abs(dedup[0][1] - dedup[-1][1]) < 1e-6:
        dedup.pop()
    return [Contour(dedup, hole)]


def ring(cx, cy, r, w=W):
    return circle(cx, cy, r + w / 2) + circle(cx, cy, r - w / 2, hole=True)


def frame(x0, y0, x1, y1, w=W, r=0.0):
    inner_r = max(0.0, r - w)
    return rrect(x0, y0, x1, y1, r) + rrect(x0 + w, y0 + w, x1 - w, y1 - w, inner_r, hole=True)


def seg(x0, y0, x1, y1, w=W, cap="round"):
    dx, dy = x1 - x0, y1 - y0
    length = math.hypot(dx, dy)
    if length == 0:
        return circle(x0, y0, w / 2)
    ux, uy = dx / length, dy / length
    nx, ny = -uy * w / 2, ux * w / 2
    if cap == "square":
        x0, y0, x1, y1 = x0 - ux * w / 2, y0 - uy * w / 2, x1 + ux * w / 2, y1 + uy * w / 2
    out = poly([(x0 + nx, y0 + ny), (x0 - nx, y0 - ny), (x1 - nx, y1 - ny), (x1 + nx, y1 + ny)])
    if cap == "round":
        out += circle(x0, y0, w / 2) + circle(x1, y1, w / 2)
    return out


def polyline(pts, w=W, cap="round"):
    out = []
    for (x0, y0), (x1, y1) in zip(pts, pts[1:]):
        out += seg(x0, y0, x1, y1, w, "butt")
    for x, y in pts[1:-1]:
        out += circle(x, y, w / 2)  # round joins
    if cap == "round":
        out += circle(pts[0][0], pts[0][1], w / 2) + circle(pts[-1][0], pts[-1][1], w / 2)
    elif cap == "square":
        out = []
        for i, ((x0, y0), (x1, y1)) in enumerate(zip(pts, pts[1:])):
            out += seg(x0, y0, x1, y1, w, "square")
    return out


def arc(cx, cy, r, a0, a1, w=W, cap="butt"):
    """A stroked arc from angle a0 to a1 (degrees, counter-clockwise, a1 > a0)."""
    steps = max(4, int(math.ceil(abs(a1 - a0) / 6.0)))
    outer, inner = [], []
    for i in range(steps + 1):
        a = math.radians(a0 + (a1 - a0) * i / steps)
        outer.append((cx + (r + w / 2) * math.cos(a), cy + (r + w / 2) * math.sin(a)))
        inner.append((cx + (r - w / 2) * math.cos(a), cy + (r - w / 2) * math.sin(a)))
    out = poly(outer + inner[::-1])
    if cap == "round":
        for a in (a0, a1):
            t = math.radians(a)
            out += circle(cx + r * math.cos(t), cy + r * math.sin(t), w / 2)
    return out


def lens(cx, cy, half_w, half_h, hole=False, steps=24):
    """An almond (eye outline): two sine arcs meeting at the ends."""
    pts = []
    for i in range(steps + 1):
        t = i / steps
        pts.append((cx - half_w + 2 * half_w * t, cy + half_h * math.sin(math.pi * t)))
    for i in range(1, steps):
        t = 1 - i / steps
        pts.append((cx - half_w + 2 * half_w * t, cy - half_h * math.sin(math.pi * t)))
    return poly(pts, hole)


# ---- transforms --------------------------------------------------------------------------------

def transform(contours, fn):
    return [Contour([fn(x, y) + (on,) for x, y, on in c.points], c.hole) for c in contours]


def rotate(contours, degrees, cx=50.0, cy=50.0):
    a = math.radians(degrees)
    ca, sa = math.cos(a), math.sin(a)
    return transform(contours, lambda x, y: (cx + (x - cx) * ca - (y - cy) * sa,
                                             cy + (x - cx) * sa + (y - cy) * ca))


def mirror_x(contours):
    return transform(contours, lambda x, y: (100.0 - x, y))


def scale(contours, factor, cx=50.0, cy=50.0):
    return transform(contours, lambda x, y: (cx + (x - cx) * factor, cy + (y - cy) * factor))


def shift(contours, dx, dy):
    return transform(contours, lambda x, y: (x + dx, y + dy))


# ---- shapes ------------------------------------------------------------------------------------

def _triangle_right():
    return poly([(20, 12), (20, 88), (86, 50)])


def _chevron_right():
    return polyline([(36, 86), (70, 50), (36, 14)])


def _arrow_right():
    return seg(14, 50, 84, 50) + polyline([(58, 76), (84, 50), (58, 24)])


def _speaker():
    return poly([(10, 36), (28, 36), (50, 14), (50, 86), (28, 64), (10, 64)])


def _pin():
    return (rect(30, 80, 70, 90) + poly([(38, 80), (62, 80), (66, 52), (34, 52)])
            + rrect(22, 44, 78, 54, 3) + seg(50, 44, 50, 8, 5))


def _gear():
    out = circle(50, 50, 30) + circle(50, 50, 12, hole=True)
    for k in range(8):
        out += rotate(rect(43, 72, 57, 92), k * 45)
    return out


def _eye():
    return lens(50, 50, 42, 30) + lens(50, 50, 32, 20, hole=True) + circle(50, 50, 12)


def _refresh():
    a0, r = 40.0, 32.0
    out = arc(50, 50, r, a0, 330)
    t = math.radians(a0)
    px, py = 50 + r * math.cos(t), 50 + r * math.sin(t)
    nx, ny = math.cos(t), math.sin(t)          # outwards
    tx, ty = math.sin(t), -math.cos(t)         # clockwise tangent: where the arrow points
    out += poly([(px + nx * 13, py + ny * 13), (px + tx * 16, py + ty * 16), (px - nx * 13, py - ny * 13)])
    return out


def _cycle():
    out = []
    for k in (0, 180):
        a0 = 20 + k
        part = arc(50, 50, 32, a0, a0 + 140)
        t = math.radians(a0)
        px, py = 50 + 32 * math.cos(t), 50 + 32 * math.sin(t)
        nx, ny = math.cos(t), math.sin(t)
        tx, ty = math.sin(t), -math.cos(t)
        part += poly([(px + nx * 12, py + ny * 12), (px + tx * 15, py + ty * 15), (px - nx * 12, py - ny * 12)])
        out += part
    return out


def _lock(open_=False):
    body = rrect(20, 10, 80, 54, 6) + circle(50, 36, 7, hole=True) + rect(47, 18, 53, 32, hole=True)
    if open_:
        return body + arc(50, 70, 17, 0, 180) + seg(33, 70, 33, 54, W, "butt") + seg(67, 70, 67, 64, W, "butt")
    return body + arc(50, 66, 17, 0, 180) + seg(33, 66, 33, 54, W, "butt") + seg(67, 66, 67, 54, W, "butt")


def _star(cx=50, cy=50, ro=44, ri=18):
    pts = []
    for i in range(10):
        r = ro if i % 2 == 0 else ri
        a = math.radians(90 + i * 36)
        pts.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    return poly(pts)


def _camera():
    return (rrect(6, 16, 94, 72, 8) + poly([(32, 72), (38, 86), (62, 86), (68, 72)])
            + circle(50, 44, 19, hole=True) + circle(50, 44, 12))


def _spinner():
    out = []
    for i in range(8):
        a = math.radians(90 - i * 45)
        out += circle(50 + 36 * math.cos(a), 50 + 36 * math.sin(a), 10 - i * 0.9)
    return out


def _ptz():
    out = ring(50, 50, 14, 7)
    for k in range(4):
        out += rotate(poly([(50, 94), (64, 76), (36, 76)]), k * 90)
    return out


def _warning():
    return (poly([(50, 92), (95, 10), (5, 10)]) + poly([(50, 76), (82, 18), (18, 18)], hole=True)
            + rect(46, 38, 54, 64) + circle(50, 28, 5))


SHAPES = {
    # basic figures
    "circle": lambda: circle(50, 50, 42),
    "dot": lambda: circle(50, 50, 16),
    "ring": lambda: ring(50, 50, 36),
    "square": lambda: rect(12, 12, 88, 88),
    "rounded-square": lambda: rrect(10, 10, 90, 90, 16),
    "square-outline": lambda: frame(14, 14, 86, 86),
    "diamond": lambda: poly([(50, 92), (92, 50), (50, 8), (8, 50)]),
    "star": _star,
    "triangle-right": _triangle_right,
    "triangle-left": lambda: mirror_x(_triangle_right()),
    "triangle-up": lambda: rotate(_triangle_right(), 90),
    "triangle-down": lambda: rotate(_triangle_right(), -90),
    "plus": lambda: seg(50, 14, 50, 86, W, "square") + seg(14, 50, 86, 50, W, "square"),
    "minus": lambda: seg(14, 50, 86, 50, W, "square"),
    "cross": lambda: seg(20, 20, 80, 80) + seg(20, 80, 80, 20),
    "check": lambda: polyline([(12, 50), (38, 24), (88, 76)]),
    "bars": lambda: rect(12, 18, 88, 28) + rect(12, 45, 88, 55) + rect(12, 72, 88, 82),
    "more": lambda: circle(20, 50, 9) + circle(50, 50, 9) + circle(80, 50, 9),
    "more-vertical": lambda: circle(50, 20, 9) + circle(50, 50, 9) + circle(50, 80, 9),
    "list": lambda: (circle(16, 24, 6) + circle(16, 50, 6) + circle(16, 76, 6)
                     + rect(32, 20, 88, 28) + rect(32, 46, 88, 54) + rect(32, 72, 88, 80)),
    "circle-cross": lambda: circle(50, 50, 42) + rotate(rect(26, 45, 74, 55, hole=True), 45)
    + rotate(rect(45, 26, 55, 44, hole=True), 45) + rotate(rect(45, 56, 55, 74, hole=True), 45),
    "circle-check": lambda: ring(50, 50, 38) + polyline([(30, 50), (44, 36), (70, 64)]),
    "info": lambda: ring(50, 50, 38) + rect(45, 24, 55, 56) + circle(50, 68, 6),
    "warning": _warning,
    # window controls
    "minimize": lambda: seg(16, 50, 84, 50, W, "square"),
    "maximize": lambda: frame(16, 16, 84, 84),
    "restore": lambda: frame(14, 14, 68, 68) + polyline([(32, 76), (32, 86), (86, 86), (86, 32), (76, 32)], W, "square"),
    "close": lambda: seg(20, 20, 80, 80) + seg(20, 80, 80, 20),
    "pin": _pin,
    "pin-off": lambda: _pin() + seg(14, 86, 86, 14, 6),
    "top": lambda: seg(16, 86, 84, 86, W, "square") + seg(50, 14, 50, 66) + polyline([(28, 48), (50, 70), (72, 48)]),
    "fullscreen": lambda: (polyline([(12, 38), (12, 12), (38, 12)], W, "square")
                           + polyline([(62, 12), (88, 12), (88, 38)], W, "square")
                           + polyline([(88, 62), (88, 88), (62, 88)], W, "square")
                           + polyline([(38, 88), (12, 88), (12, 62)], W, "square")),
    "fullscreen-exit": lambda: (polyline([(12, 36), (36, 36), (36, 12)], W, "square")
                                + polyline([(64, 12), (64, 36), (88, 36)], W, "square")
                                + polyline([(88, 64), (64, 64), (64, 88)], W, "square")
                                + polyline([(36, 88), (36, 64), (12, 64)], W, "square")),
    # arrows
    "chevron-right": _chevron_right,
    "chevron-left": lambda: mirror_x(_chevron_right()),
    "chevron-up": lambda: rotate(_chevron_right(), 90),
    "chevron-down": lambda: rotate(_chevron_right(), -90),
    "chevrons-right": lambda: shift(scale(_chevron_right(), 0.8), -14, 0) + shift(scale(_chevron_right(), 0.8), 12, 0),
    "chevrons-left": lambda: mirror_x(shift(scale(_chevron_right(), 0.8), -14, 0) + shift(scale(_chevron_right(), 0.8), 12, 0)),
    "arrow-right": _arrow_right,
    "arrow-left": lambda: mirror_x(_arrow_right()),
    "arrow-up": lambda: rotate(_arrow_right(), 90),
    "arrow-down": lambda: rotate(_arrow_right(), -90),
    "refresh": _refresh,
    "cycle": _cycle,
    "download": lambda: (polyline([(12, 32), (12, 12), (88, 12), (88, 32)], W, "square")
                         + seg(50, 86, 50, 30) + polyline([(28, 52), (50, 30), (72, 52)])),
    "upload": lambda: (polyline([(12, 32), (12, 12), (88, 12), (88, 32)], W, "square")
                       + seg(50, 30, 50, 86) + polyline([(28, 64), (50, 86), (72, 64)])),
    "exit": lambda: (polyline([(48, 88), (12, 88), (12, 12), (48, 12)], W, "square")
                     + seg(36, 50, 86, 50) + polyline([(66, 70), (86, 50), (66, 30)])),
    "sort": lambda: poly([(50, 92), (76, 58), (24, 58)]) + poly([(50, 8), (76, 42), (24, 42)]),
    # media
    "play": lambda: poly([(26, 12), (26, 88), (88, 50)]),
    "pause": lambda: rect(22, 12, 42, 88) + rect(58, 12, 78, 88),
    "stop": lambda: rrect(16, 16, 84, 84, 6),
    "record": lambda: ring(50, 50, 38) + circle(50, 50, 22),
    "play-circle": lambda: ring(50, 50, 38) + poly([(40, 30), (40, 70), (70, 50)]),
    "skip-back": lambda: rect(14, 14, 26, 86) + poly([(86, 12), (86, 88), (30, 50)]),
    "skip-forward": lambda: mirror_x(rect(14, 14, 26, 86) + poly([(86, 12), (86, 88), (30, 50)])),
    "fast-forward": lambda: poly([(8, 16), (8, 84), (50, 50)]) + poly([(50, 16), (50, 84), (92, 50)]),
    "rewind": lambda: mirror_x(poly([(8, 16), (8, 84), (50, 50)]) + poly([(50, 16), (50, 84), (92, 50)])),
    "speaker": _speaker,
    "speaker-on": lambda: _speaker() + arc(50, 50, 16, -50, 50) + arc(50, 50, 32, -50, 50),
    "speaker-mute": lambda: _speaker() + seg(64, 36, 88, 64, 7) + seg(64, 64, 88, 36, 7),
    "microphone": lambda: (rrect(36, 40, 64, 92, 14) + arc(50, 54, 24, 180, 360)
                           + seg(50, 30, 50, 12, W, "butt") + seg(32, 12, 68, 12, W)),
    "camera": _camera,
    "video-camera": lambda: rrect(6, 24, 66, 76, 8) + poly([(70, 50), (94, 72), (94, 28)]),
    "film": lambda: (rect(14, 6, 86, 94) + rect(32, 16, 68, 84, hole=True)
                     + rect(18, 14, 26, 24, hole=True) + rect(18, 45, 26, 55, hole=True) + rect(18, 76, 26, 86, hole=True)
                     + rect(74, 14, 82, 24, hole=True) + rect(74, 45, 82, 55, hole=True) + rect(74, 76, 82, 86, hole=True)),
    "image": lambda: (frame(8, 14, 92, 86) + poly([(18, 24), (42, 58), (56, 42), (82, 24)]) + circle(66, 64, 8)),
    "gauge": lambda: arc(50, 34, 38, 0, 180) + seg(50, 34, 72, 62) + circle(50, 34, 8),
    # objects
    "magnifier": lambda: ring(42, 58, 27) + seg(62, 38, 88, 12, 11),
    "gear": _gear,
    "bell": lambda: (circle(50, 58, 26) + rect(24, 28, 76, 58) + rrect(12, 20, 88, 30, 4)
                     + circle(50, 12, 8) + circle(50, 86, 6)),
    "lock": _lock,
    "unlock": lambda: _lock(open_=True),
    "user": lambda: circle(50, 68, 19) + rrect(16, 8, 84, 46, 18),
    "user-circle": lambda: ring(50, 50, 40, 6) + circle(50, 60, 14) + rrect(28, 18, 72, 42, 12),
    "home": lambda: poly([(50, 90), (92, 52), (8, 52)]) + rect(20, 10, 80, 56) + rect(42, 10, 58, 34, hole=True),
    "folder": lambda: rrect(8, 14, 92, 70, 6) + poly([(8, 64), (8, 80), (40, 80), (50, 64)]),
    "calendar": lambda: (frame(12, 10, 88, 80, 7) + rect(12, 62, 88, 80) + seg(32, 72, 32, 90) + seg(68, 72, 68, 90)
                         + rect(24, 40, 36, 50) + rect(44, 40, 56, 50) + rect(64, 40, 76, 50)
                         + rect(24, 20, 36, 30) + rect(44, 20, 56, 30)),
    "clock": lambda: ring(50, 50, 38) + polyline([(50, 74), (50, 50), (68, 40)]),
    "trash": lambda: (seg(12, 78, 88, 78) + frame(38, 78, 62, 92, 5) + poly([(22, 72), (78, 72), (70, 8), (30, 8)])
                      + rect(38, 18, 45, 62, hole=True) + rect(55, 18, 62, 62, hole=True)),
    "edit": lambda: rotate(rect(40, 8, 60, 74) + poly([(40, 80), (60, 80), (50, 96)]), 135) + seg(56, 10, 90, 10, 6),
    "eye": _eye,
    "eye-off": lambda: _eye() + seg(14, 14, 86, 86, 7),
    "message": lambda: rrect(8, 30, 92, 88, 12) + poly([(22, 34), (22, 10), (46, 34)]),
    "phone": lambda: (arc(50, 38, 34, 25, 155, 12) + rrect(6, 30, 32, 50, 6) + rrect(68, 30, 94, 50, 6)),
    "power": lambda: arc(50, 46, 34, 120, 420) + seg(50, 50, 50, 90),
    "cloud": lambda: circle(34, 46, 20) + circle(58, 56, 26) + circle(78, 42, 16) + rrect(14, 22, 92, 44, 12),
    "wifi": lambda: arc(50, 18, 22, 45, 135) + arc(50, 18, 42, 45, 135) + arc(50, 18, 62, 50, 130) + circle(50, 18, 8),
    "location": lambda: circle(50, 62, 30) + circle(50, 62, 12, hole=True) + poly([(26, 46), (74, 46), (50, 6)]),
    "shield": lambda: poly([(50, 94), (88, 80), (84, 40), (50, 6), (16, 40), (12, 80)]),
    "key": lambda: ring(28, 50, 16) + seg(44, 50, 92, 50, W, "butt") + seg(76, 50, 76, 34, W, "butt") + seg(88, 50, 88, 36, W, "butt"),
    "monitor": lambda: frame(6, 28, 94, 88, 7, 4) + seg(50, 28, 50, 14, W, "butt") + seg(28, 12, 72, 12),
    "filter": lambda: poly([(8, 88), (92, 88), (58, 48), (58, 10), (42, 20), (42, 48)]),
    "apps": lambda: (rrect(10, 56, 44, 90, 6) + rrect(56, 56, 90, 90, 6) + rrect(10, 10, 44, 44, 6) + rrect(56, 10, 90, 44, 6)),
    "ptz": _ptz,
    "spinner": _spinner,
    "sos": lambda: _badge("SOS"),
}


# ---- parameterised shapes ------------------------------------------------------------------------

def grid(rows, cols, cells=None, gap=6.0, x0=10.0, y0=10.0, x1=90.0, y1=90.0):
    """Cells (column, row, column span, row span) of a rows x cols grid; row 0 is the top."""
    if cells is None:
        cells = [(c, r, 1, 1) for r in range(rows) for c in range(cols)]
    uw = (x1 - x0 + gap) / cols
    uh = (y1 - y0 + gap) / rows
    out = []
    for c, r, cs, rs in cells:
        left = x0 + c * uw
        right = left + cs * uw - gap
        top = y1 - r * uh
        bottom = top - rs * uh + gap
        out += rect(left, bottom, right, top)
    return out


SPLITS = {
    1: (1, [(0, 0, 1, 1)]),
    4: (2, None),
    6: (3, [(0, 0, 2, 2), (2, 0, 1, 1), (2, 1, 1, 1), (0, 2, 1, 1), (1, 2, 1, 1), (2, 2, 1, 1)]),
    7: (4, [(0, 0, 2, 2), (2, 0, 2, 2), (0, 2, 2, 2), (2, 2, 1, 1), (3, 2, 1, 1), (2, 3, 1, 1), (3, 3, 1, 1)]),
    8: (4, [(0, 0, 3, 3), (3, 0, 1, 1), (3, 1, 1, 1), (3, 2, 1, 1), (0, 3, 1, 1), (1, 3, 1, 1), (2, 3, 1, 1), (3, 3, 1, 1)]),
    9: (3, None),
    10: (4, [(0, 0, 2, 2), (2, 0, 2, 2)] + [(c, r, 1, 1) for r in (2, 3) for c in range(4)]),
    13: (4, [(1, 1, 2, 2)] + [(c, r, 1, 1) for r in range(4) for c in range(4) if not (r in (1, 2) and c in (1, 2))]),
    16: (4, None),
    25: (5, None),
}

# Stroke face on a 4 x 6 grid (y up): one list of polylines per character.
_O = [(1, 0), (0, 1), (0, 5), (1, 6), (3, 6), (4, 5), (4, 1), (3, 0), (1, 0)]
_P = [(0, 0), (0, 6), (3, 6), (4, 5), (4, 4), (3, 3), (0, 3)]
LETTERS = {
    "A": [[(0, 0), (0, 4), (2, 6), (4, 4), (4, 0)], [(0, 3), (4, 3)]],
    "B": [[(0, 0), (0, 6), (3, 6), (4, 5), (4, 4), (3, 3), (0, 3)], [(3, 3), (4, 2), (4, 1), (3, 0), (0, 0)]],
    "C": [[(4, 5), (3, 6), (1, 6), (0, 5), (0, 1), (1, 0), (3, 0), (4, 1)]],
    "D": [[(0, 0), (0, 6), (2, 6), (4, 4), (4, 2), (2, 0), (0, 0)]],
    "E": [[(4, 6), (0, 6), (0, 0), (4, 0)], [(0, 3), (3, 3)]],
    "F": [[(4, 6), (0, 6), (0, 0)], [(0, 3), (3, 3)]],
    "G": [[(4, 5), (3, 6), (1, 6), (0, 5), (0, 1), (1, 0), (3, 0), (4, 1), (4, 3), (2, 3)]],
    "H": [[(0, 0), (0, 6)], [(4, 0), (4, 6)], [(0, 3), (4, 3)]],
    "I": [[(1, 6), (3, 6)], [(2, 6), (2, 0)], [(1, 0), (3, 0)]],
    "J": [[(4, 6), (4, 1), (3, 0), (1, 0), (0, 1)]],
    "K": [[(0, 0), (0, 6)], [(4, 6), (0, 2)], [(1, 3), (4, 0)]],
    "L": [[(0, 6), (0, 0), (4, 0)]],
    "M": [[(0, 0), (0, 6), (2, 3), (4, 6), (4, 0)]],
    "N": [[(0, 0), (0, 6), (4, 0), (4, 6)]],
    "O": [_O],
    "P": [_P],
    "Q": [_O, [(2, 2), (4, 0)]],
    "R": [_P, [(2, 3), (4, 0)]],
    "S": [[(4, 5), (3, 6), (1, 6), (0, 5), (0, 4), (1, 3), (3, 3), (4, 2), (4, 1), (3, 0), (1, 0), (0, 1)]],
    "T": [[(0, 6), (4, 6)], [(2, 6), (2, 0)]],
    "U": [[(0, 6), (0, 1), (1, 0), (3, 0), (4, 1), (4, 6)]],
    "V": [[(0, 6), (2, 0), (4, 6)]],
    "W": [[(0, 6), (1, 0), (2, 4), (3, 0), (4, 6)]],
    "X": [[(0, 0), (4, 6)], [(0, 6), (4, 0)]],
    "Y": [[(0, 6), (2, 3), (4, 6)], [(2, 3), (2, 0)]],
    "Z": [[(0, 6), (4, 6), (0, 0), (4, 0)]],
    "0": [_O, [(1, 1), (3, 5)]],
    "1": [[(1, 5), (2, 6), (2, 0)], [(1, 0), (3, 0)]],
    "2": [[(0, 5), (1, 6), (3, 6), (4, 5), (4, 4), (0, 0), (4, 0)]],
    "3": [[(0, 5), (1, 6), (3, 6), (4, 5), (4, 4), (3, 3), (4, 2), (4, 1), (3, 0), (1, 0), (0, 1)], [(1, 3), (3, 3)]],
    "4": [[(3, 0), (3, 6), (0, 2), (4, 2)]],
    "5": [[(4, 6), (0, 6), (0, 3), (3, 3), (4, 2), (4, 1), (3, 0), (0, 0)]],
    "6": [[(4, 5), (3, 6), (1, 6), (0, 5), (0, 1), (1, 0), (3, 0), (4, 1), (4, 2), (3, 3), (0, 3)]],
    "7": [[(0, 6), (4, 6), (1, 0)]],
    "8": [[(1, 3), (0, 4), (0, 5), (1, 6), (3, 6), (4, 5), (4, 4), (3, 3), (1, 3), (0, 2), (0, 1), (1, 0), (3, 0), (4, 1), (4, 2), (3, 3)]],
    "9": [[(4, 3), (1, 3), (0, 4), (0, 5), (1, 6), (3, 6), (4, 5), (4, 1), (3, 0), (1, 0), (0, 1)]],
}


def _text(chars, x0=8.0, x1=92.0, y0=20.0, y1=80.0):
    n = len(chars)
    units_w = n * 4 + (n - 1) * 2
    unit = min((x1 - x0) / units_w, (y1 - y0) / 6)
    w = max(3.0, unit * 1.1)
    left = 50 - units_w * unit / 2
    bottom = 50 - 3 * unit
    out = []
    for i, ch in enumerate(chars):
        ox = left + i * 6 * unit
        for line in LETTERS[ch]:
            out += polyline([(ox + x * unit, bottom + y * unit) for x, y in line], w)
    return out


def _badge(chars):
    return frame(4, 18, 96, 82, 6, 12) + _text(chars, 16, 84, 30, 70)


def contours_for(name):
    """The contours of a shape name, or raises KeyError naming what is wrong."""
    if name in SHAPES:
        return SHAPES[name]()
    m = re.fullmatch(r"grid-([1-6])x([1-6])", name)
    if m:
        return grid(int(m.group(1)), int(m.group(2)))
    m = re.fullmatch(r"split-(\d+)", name)
    if m and int(m.group(1)) in SPLITS:
        size, cells = SPLITS[int(m.group(1))]
        return grid(size, size, cells)
    m = re.fullmatch(r"(text|badge)-([A-Z0-9]{1,4})", name)
    if m:
        return _text(m.group(2)) if m.group(1) == "text" else _badge(m.group(2))
    raise KeyError("unknown shape '%s' (see resources/README.md for the vocabulary)" % name)


def vocabulary():
    """Every fixed name and one example of each parameterised family, in a stable order."""
    names = sorted(SHAPES)
    names += ["grid-%dx%d" % (r, c) for r in range(1, 4) for c in range(1, 4)]
    names += ["split-%d" % n for n in sorted(SPLITS)]
    chars = "".join(sorted(LETTERS))
    names += ["text-" + chars[i:i + 4] for i in range(0, len(chars), 4)]
    names += ["badge-HD", "badge-SD"]
    return names
