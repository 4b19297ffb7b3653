#!/usr/bin/env python3
"""Draws the pictures devcloud's web root serves below static/: workbench banners, application
icons, organisation logos and the default avatar. Plain shapes in flat colours, written as PNG
with the standard library only, so nothing is taken from elsewhere.

usage: make-web-pictures.py OUTPUT_FOLDER   (writes OUTPUT_FOLDER/static/...)
"""
import math
import os
import struct
import sys
import zlib


class Canvas:
    def __init__(self, width, height, colour):
        self.width = width
        self.height = height
        self.pixels = [list(colour) for _ in range(width * height)]

    def blend(self, x, y, colour, coverage=1.0):
        if 0 <= x < self.width and 0 <= y < self.height:
            alpha = colour[3] / 255.0 * coverage
            p = self.pixels[y * self.width + x]
            for i in range(3):
                p[i] = int(round(p[i] * (1 - alpha) + colour[i] * alpha))
            p[3] = max(p[3], int(round(255 * alpha)))

    def gradient(self, top, bottom):
        for y in range(self.height):
            t = y / max(1, self.height - 1)
            c = [int(round(top[i] * (1 - t) + bottom[i] * t)) for i in range(4)]
            for x in range(self.width):
                self.pixels[y * self.width + x] = list(c)

    def rect(self, x0, y0, x1, y1, colour, radius=0):
        for y in range(max(0, y0), min(self.height, y1)):
            for x in range(max(0, x0), min(self.width, x1)):
                if radius:
                    cx = min(max(x + 0.5, x0 + radius), x1 - radius)
                    cy = min(max(y + 0.5, y0 + radius), y1 - radius)
                    d = math.hypot(x + 0.5 - cx, y + 0.5 - cy)
                    if d > radius + 0.5:
                        continue
                    self.blend(x, y, colour, min(1.0, radius + 0.5 - d))
                else:
                    self.blend(x, y, colour)

    def circle(self, cx, cy, r, colour):
        for y in range(int(cy - r - 1), int(cy + r + 2)):
            for x in range(int(cx - r - 1), int(cx + r + 2)):
                d = math.hypot(x + 0.5 - cx, y + 0.5 - cy)
                if d <= r + 0.5:
                    self.blend(x, y, colour, min(1.0, r + 0.5 - d))

    def save(self, path):
        raw = bytearray()
        for y in range(self.height):
            raw.append(0)
            for x in range(self.width):
                raw.extend(bytes(self.pixels[y * self.width + x]))

        def chunk(kind, data):
            body = kind + data
            return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

        png = b"\x89PNG\r\n\x1a\n"
        png += chunk(b"IHDR", struct.pack(">IIBBBBB", self.width, self.height, 8, 6, 0, 0, 0))
        png += chunk(b"IDAT", zlib.compress(bytes(raw), 9))
        png += chunk(b"IEND", b"")
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(png)


WHITE = (255, 255, 255, 255)


def banner(path, top, bottom, accent):
    c = Canvas(600, 180, WHITE)
    c.gradient(top, bottom)
    c.circle(470, 90, 60, (255, 255, 255, 70))
    c.circle(520, 40, 26, accent)
    c.rect(40, 60, 300, 78, (255, 255, 255, 230), radius=9)
    c.rect(40, 96, 220, 110, (255, 255, 255, 160), radius=7)
    c.save(path)


def icon(path, colour, shape):
    c = Canvas(96, 96, (0, 0, 0, 0))
    c.rect(4, 4, 92, 92, colour, radius=20)
    if shape == "camera":
        c.rect(22, 34, 62, 64, WHITE, radius=6)
        c.rect(62, 40, 76, 58, WHITE, radius=3)
    elif shape == "bell":
        c.circle(48, 44, 18, WHITE)
        c.rect(28, 44, 68, 62, WHITE, radius=4)
        c.circle(48, 68, 6, WHITE)
    elif shape == "person":
        c.circle(48, 36, 12, WHITE)
        c.rect(28, 52, 68, 72, WHITE, radius=10)
    else:  # bars
        for i, h in enumerate((18, 30, 42)):
            c.rect(26 + i * 16, 72 - h, 38 + i * 16, 72, WHITE, radius=3)
    c.save(path)


def logo(path, colour, inner):
    c = Canvas(128, 128, (0, 0, 0, 0))
    c.circle(64, 64, 60, colour)
    c.circle(64, 64, 34, inner)
    c.rect(56, 24, 72, 104, colour)
    c.save(path)


def avatar(path):
    c = Canvas(128, 128, (0, 0, 0, 0))
    c.circle(64, 64, 62, (205, 212, 222, 255))
    c.circle(64, 50, 22, WHITE)
    c.rect(28, 80, 100, 126, WHITE, radius=30)
    c.save(path)


def main():
    if len(sys.argv) != 2:
        sys.stderr.write(__doc__)
        return 2
    out = os.path.join(sys.argv[1], "static")
    banner(os.path.join(out, "banners", "welcome.png"), (46, 111, 235, 255), (24, 64, 160, 255), (255, 196, 61, 255))
    banner(os.path.join(out, "banners", "cloud.png"), (26, 170, 160, 255), (16, 110, 120, 255), (255, 255, 255, 255))
    banner(os.path.join(out, "banners", "visitors.png"), (245, 140, 60, 255), (200, 80, 40, 255), (255, 240, 200, 255))
    icon(os.path.join(out, "icons", "monitor.png"), (46, 111, 235, 255), "camera")
    icon(os.path.join(out, "icons", "alarms.png"), (232, 76, 61, 255), "bell")
    icon(os.path.join(out, "icons", "visitors.png"), (245, 140, 60, 255), "person")
    icon(os.path.join(out, "icons", "footfall.png"), (26, 170, 160, 255), "bars")
    logo(os.path.join(out, "logos", "corp-demo.png"), (24, 64, 160, 255), (255, 196, 61, 255))
    logo(os.path.join(out, "logos", "corp-shops.png"), (200, 80, 40, 255), (255, 240, 200, 255))
    avatar(os.path.join(out, "avatars", "default.png"))
    return 0


if __name__ == "__main__":
    sys.exit(main())
