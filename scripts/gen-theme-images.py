#!/usr/bin/env python3
"""Draws the bundle's images: the day and night theme folders
(resources/day_theme.bundle, resources/night_theme.bundle) and the plain
images at the top of resources/.

Every image is drawn simply (flat colours, plain glyphs) at scale 2 and
written as NAME@2x.png (or NAME@2x.jpg through cjpeg for the JPEG names), so
the bundle can be redrawn at any time:

    scripts/gen-theme-images.py            # writes into resources/
    scripts/gen-theme-images.py --list     # prints the names it draws

Screens that need new images add a drawing function and a line to THEMED or
PLAIN below. Only the Python standard library (and cjpeg for JPEG) is used.
"""

import math
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import zlib

SCALE = 2
SUPERSAMPLE = 3


class Canvas:
    """An RGBA canvas in points (y down); shapes are filled with coverage
    from a few samples per pixel and composited over what is there."""

    def __init__(self, width, height, background=(0, 0, 0, 0)):
        self.w = int(round(width * SCALE))
        self.h = int(round(height * SCALE))
        self.width, self.height = width, height
        r, g, b, a = background
        self.px = [[r, g, b, a] for _ in range(self.w * self.h)]

    def fill(self, inside, color, bbox=None):
        """Fills the points where inside(x, y) holds with color (r, g, b, a in 0..255)."""
        x0, y0, x1, y1 = bbox if bbox else (0, 0, self.width, self.height)
        px0 = max(0, int(math.floor(x0 * SCALE)))
        py0 = max(0, int(math.floor(y0 * SCALE)))
        px1 = min(self.w, int(math.ceil(x1 * SCALE)))
        py1 = min(self.h, int(math.ceil(y1 * SCALE)))
        n = SUPERSAMPLE
        for py in range(py0, py1):
            for px in range(px0, px1):
                hits = 0
                for sy in range(n):
                    for sx in range(n):
                        x = (px + (sx + 0.5) / n) / SCALE
                        y = (py + (sy + 0.5) / n) / SCALE
                        if inside(x, y):
                            hits += 1
                if hits:
                    self.blend(px, py, color, hits / (n * n))

    def blend(self, px, py, color, coverage):
        r, g, b, a = color
        sa = a / 255.0 * coverage
        d = self.px[py * self.w + px]
        da = d[3] / 255.0
        oa = sa + da * (1 - sa)
        if oa <= 0:
            return
        for i, c in enumerate((r, g, b)):
            d[i] = (c * sa + d[i] * da * (1 - sa)) / oa
        d[3] = oa * 255.0

    # ---- shapes ----
    def rect(self, x, y, w, h, color):
        self.fill(lambda px, py: x <= px < x + w and y <= py < y + h, color, (x, y, x + w, y + h))

    def round_rect(self, x, y, w, h, radius, color):
        def inside(px, py):
            if not (x <= px < x + w and y <= py < y + h):
                return False
            cx = min(max(px, x + radius), x + w - radius)
            cy = min(max(py, y + radius), y + h - radius)
            return (px - cx) ** 2 + (py - cy) ** 2 <= radius ** 2
        self.fill(inside, color, (x, y, x + w, y + h))

    def circle(self, cx, cy, radius, color):
        self.fill(lambda px, py: (px - cx) ** 2 + (py - cy) ** 2 <= radius ** 2, color,
                  (cx - radius, cy - radius, cx + radius, cy + radius))

    def arc(self, cx, cy, radius, width, start, end, color):
        """A ring segment from angle start to end (radians, clockwise on screen)."""
        def inside(px, py):
            d = math.hypot(px - cx, py - cy)
            if abs(d - radius) > width / 2:
                return False
            angle = math.atan2(py - cy, px - cx) % (2 * math.pi)
            s, e = start % (2 * math.pi), end % (2 * math.pi)
            return s <= angle <= e if s <= e else angle >= s or angle <= e
        r = radius + width
        self.fill(inside, color, (cx - r, cy - r, cx + r, cy + r))

    def polygon(self, points, color):
        def inside(px, py):
            hit = False
            j = len(points) - 1
            for i in range(len(points)):
                xi, yi = points[i]
                xj, yj = points[j]
                if (yi > py) != (yj > py) and px < (xj - xi) * (py - yi) / (yj - yi) + xi:
                    hit = not hit
                j = i
            return hit
        xs = [p[0] for p in points]
        ys = [p[1] for p in points]
        self.fill(inside, color, (min(xs), min(ys), max(xs), max(ys)))

    def line(self, x0, y0, x1, y1, width, color):
        def inside(px, py):
            dx, dy = x1 - x0, y1 - y0
            length2 = dx * dx + dy * dy
            t = 0 if length2 == 0 else max(0, min(1, ((px - x0) * dx + (py - y0) * dy) / length2))
            return math.hypot(px - (x0 + t * dx), py - (y0 + t * dy)) <= width / 2
        m = width
        self.fill(inside, color, (min(x0, x1) - m, min(y0, y1) - m, max(x0, x1) + m, max(y0, y1) + m))

    def vertical_gradient(self, top, bottom):
        for py in range(self.h):
            t = py / max(1, self.h - 1)
            c = [top[i] + (bottom[i] - top[i]) * t for i in range(4)]
            for px in range(self.w):
                self.px[py * self.w + px] = list(c)

    # ---- output ----
    def rows(self):
        for py in range(self.h):
            yield [tuple(int(round(max(0, min(255, v)))) for v in self.px[py * self.w + px]) for px in range(self.w)]

    def write_png(self, path):
        raw = bytearray()
        for row in self.rows():
            raw.append(0)
            for r, g, b, a in row:
                raw += bytes((r, g, b, a))

        def chunk(kind, data):
            body = kind + data
            return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

        png = b"\x89PNG\r\n\x1a\n"
        png += chunk(b"IHDR", struct.pack(">IIBBBBB", self.w, self.h, 8, 6, 0, 0, 0))
        png += chunk(b"IDAT", zlib.compress(bytes(raw), 9))
        png += chunk(b"IEND", b"")
        write_atomically(path, png)

    def write_jpeg(self, path):
        cjpeg = shutil.which("cjpeg")
        if not cjpeg:
            sys.exit("gen-theme-images: cjpeg (libjpeg-turbo-progs) is needed for JPEG images")
        ppm = bytearray(b"P6 %d %d 255\n" % (self.w, self.h))
        for row in self.rows():
            for r, g, b, a in row:
                # JPEG has no alpha: flatten over black.
                ppm += bytes((r * a // 255, g * a // 255, b * a // 255))
        with tempfile.NamedTemporaryFile(suffix=".ppm", delete=False) as tmp:
            tmp.write(ppm)
        try:
            data = subprocess.run([cjpeg, "-quality", "92", tmp.name], check=True, capture_output=True).stdout
        finally:
            os.unlink(tmp.name)
        write_atomically(path, data)


def write_atomically(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    part = path + ".part"
    with open(part, "wb") as f:
        f.write(data)
    os.replace(part, path)


# ---- palettes ----
DAY = {
    "bar_top": (252, 252, 250, 255), "bar_bottom": (226, 224, 218, 255), "bar_line": (200, 196, 188, 255),
    "nav_top": (246, 124, 66, 255), "nav_bottom": (222, 84, 32, 255), "nav_line": (170, 60, 20, 255),
    "glyph": (90, 90, 90, 255), "glyph_off": (190, 190, 190, 255), "accent": (241, 90, 36, 255),
    "bg": (244, 241, 234, 255), "bg_dot": (232, 228, 218, 255),
    "strip": (236, 233, 226, 255), "strip_line": (222, 218, 208, 255),
    "selected": (250, 214, 190, 255), "selected_edge": (241, 150, 110, 255),
}
NIGHT = {
    "bar_top": (52, 52, 56, 255), "bar_bottom": (30, 30, 33, 255), "bar_line": (12, 12, 12, 255),
    "nav_top": (52, 52, 56, 255), "nav_bottom": (30, 30, 33, 255), "nav_line": (12, 12, 12, 255),
    "glyph": (215, 215, 215, 255), "glyph_off": (95, 95, 95, 255), "accent": (70, 140, 230, 255),
    "bg": (34, 34, 37, 255), "bg_dot": (42, 42, 46, 255),
    "strip": (40, 40, 44, 255), "strip_line": (28, 28, 30, 255),
    "selected": (60, 60, 66, 255), "selected_edge": (90, 90, 98, 255),
}


# ---- theme images ----
def navbar_bg(p):
    # Dark enough in both themes for the light title labels of the screens.
    c = Canvas(320, 44)
    c.vertical_gradient(p["nav_top"], p["nav_bottom"])
    c.rect(0, 43, 320, 1, p["nav_line"])
    return c


def bottom_nav_bg(p):
    c = Canvas(320, 44)
    c.vertical_gradient(p["bar_top"], p["bar_bottom"])
    c.rect(0, 0, 320, 1, p["bar_line"])
    return c


def triangle(pointing_left, color_key):
    def draw(p):
        c = Canvas(30, 30)
        if pointing_left:
            c.polygon([(10, 15), (19, 7), (19, 23)], p[color_key])
        else:
            c.polygon([(20, 15), (11, 7), (11, 23)], p[color_key])
        return c
    return draw


def web_vc_stop(p):
    c = Canvas(30, 30)
    c.line(9, 9, 21, 21, 2.6, p["glyph"])
    c.line(21, 9, 9, 21, 2.6, p["glyph"])
    return c


def web_vc_refresh(p):
    c = Canvas(30, 30)
    c.arc(15, 15, 7, 2.4, math.radians(-60), math.radians(230), p["glyph"])
    # Arrow head at the open end of the ring (upper right).
    c.polygon([(17.5, 5.5), (24.5, 8.5), (19.5, 13.5)], p["glyph"])
    return c


def share_cacel(p):
    c = Canvas(30, 30)
    c.circle(15, 15, 11, p["glyph"])
    c.line(10.5, 10.5, 19.5, 19.5, 2.4, p["bar_top"])
    c.line(19.5, 10.5, 10.5, 19.5, 2.4, p["bar_top"])
    return c


def bg(p):
    c = Canvas(20, 20, p["bg"])
    c.circle(5, 5, 0.8, p["bg_dot"])
    c.circle(15, 15, 0.8, p["bg_dot"])
    return c


def cell_selected_bg(p):
    c = Canvas(20, 20)
    c.round_rect(0, 0, 20, 20, 6, p["selected_edge"])
    c.round_rect(1, 1, 18, 18, 5, p["selected"])
    return c


def data_requesting_bg(p):
    # One banner high, so the pattern draws one line under a banner.
    c = Canvas(20, 44, p["strip"])
    c.rect(0, 43, 20, 1, p["strip_line"])
    return c


def data_requesting_icon(index):
    """Frame `index` of 11 of the loading icon: a ring of eight dots with
    the bright one going round."""
    def draw(p):
        c = Canvas(20, 20)
        lead = index * 8 / 11.0
        for k in range(8):
            angle = 2 * math.pi * k / 8 - math.pi / 2
            age = (lead - k) % 8
            fade = max(0.2, 1 - age / 8)
            r, g, b, a = p["accent"]
            c.circle(10 + 6.5 * math.cos(angle), 10 + 6.5 * math.sin(angle), 1.8, (r, g, b, int(a * fade)))
        return c
    return draw


def refresh_header_arrow_icon(p):
    c = Canvas(20, 40)
    c.rect(8.5, 4, 3, 24, p["glyph"])
    c.polygon([(2, 24), (18, 24), (10, 36)], p["glyph"])
    return c


def nav_glyph(kind, selected):
    """A bottom-bar button glyph, 64 x 48: grey, or in the accent colour when selected."""
    def draw(p):
        c = Canvas(64, 48)
        col = p["accent"] if selected else p["glyph"]
        if kind == "fav":  # a book standing on the shelf
            c.round_rect(22, 10, 20, 26, 2, col)
            c.rect(25, 13, 14, 3, (255, 255, 255, 160))
        elif kind == "dravo":  # an eye-like ring with a dot
            c.arc(32, 23, 11, 3, 0, 2 * math.pi - 0.001, col)
            c.circle(32, 23, 4, col)
        elif kind == "store":  # a house
            c.polygon([(32, 8), (46, 21), (18, 21)], col)
            c.rect(21, 21, 22, 15, col)
        elif kind == "search":  # a magnifier
            c.arc(29, 20, 9, 3, 0, 2 * math.pi - 0.001, col)
            c.line(35, 27, 43, 36, 4, col)
        else:  # three dots
            for x in (21, 32, 43):
                c.circle(x, 23, 3.5, col)
        return c
    return draw


def bottom_nav_item_selected_bg(p):
    c = Canvas(64, 44)
    c.round_rect(4, 2, 56, 42, 6, p["selected_edge"])
    c.round_rect(5, 3, 54, 40, 5, p["selected"])
    return c


def navitem_back_btn_icon(p):
    c = Canvas(50, 30)
    c.polygon([(0, 15), (12, 1), (50, 1), (50, 29), (12, 29)], p["nav_line"])
    c.polygon([(1.5, 15), (12.5, 2), (49, 2), (49, 28), (12.5, 28)], p["nav_bottom"])
    c.polygon([(22, 15), (30, 8), (30, 22)], (255, 255, 255, 230))
    return c


THEMED = {
    "navbar_bg.jpg": navbar_bg,
    "bottom_nav_item_selected_bg": bottom_nav_item_selected_bg,
    "navitem_back_btn_icon": navitem_back_btn_icon,
    "bottom_nav_bg": bottom_nav_bg,
    "web_vc_prev": triangle(True, "glyph"),
    "web_vc_prev_disabled": triangle(True, "glyph_off"),
    "web_vc_next": triangle(False, "glyph"),
    "web_vc_next_disabled": triangle(False, "glyph_off"),
    "web_vc_stop": web_vc_stop,
    "web_vc_refresh": web_vc_refresh,
    "share_cacel": share_cacel,
    "bg": bg,
    "cell_selected_bg": cell_selected_bg,
    "data_requesting_bg": data_requesting_bg,
    "refresh_header_arrow_icon": refresh_header_arrow_icon,
}
for _i in range(11):
    THEMED["data_requesting_icon_%d" % _i] = data_requesting_icon(_i)
for _kind in ("fav", "dravo", "store", "search", "more"):
    THEMED["bottom_nav_btn_%s_icon" % _kind] = nav_glyph(_kind, False)
    THEMED["bottom_nav_btn_%s_selected_icon" % _kind] = nav_glyph(_kind, True)


# ---- shelf grid and covers ----
def close_button(p):
    c = Canvas(29, 29)
    c.circle(14.5, 14.5, 11, (255, 255, 255, 255))
    c.circle(14.5, 14.5, 9.5, (210, 40, 36, 255))
    c.line(10.5, 10.5, 18.5, 18.5, 2.2, (255, 255, 255, 255))
    c.line(18.5, 10.5, 10.5, 18.5, 2.2, (255, 255, 255, 255))
    return c


def cover_placeholder(failed):
    def draw(p):
        c = Canvas(92, 125, p["strip"])
        c.rect(0, 0, 92, 1, p["strip_line"])
        c.rect(0, 124, 92, 1, p["strip_line"])
        c.rect(0, 0, 1, 125, p["strip_line"])
        c.rect(91, 0, 1, 125, p["strip_line"])
        if failed:
            c.line(36, 52, 56, 72, 3, p["glyph_off"])
            c.line(56, 52, 36, 72, 3, p["glyph_off"])
        else:
            c.round_rect(30, 44, 32, 40, 3, p["glyph_off"])
            c.rect(34, 48, 24, 32, p["strip"])
        return c
    return draw


def corner_badge(color_key, mark):
    def draw(p):
        c = Canvas(30, 16)
        c.round_rect(0, 0, 30, 16, 3, p[color_key] if color_key in p else color_key)
        if mark == "new":
            c.circle(9, 8, 2.5, (255, 255, 255, 255))
            c.circle(15, 8, 2.5, (255, 255, 255, 255))
            c.circle(21, 8, 2.5, (255, 255, 255, 255))
        else:
            c.rect(7, 4, 3, 8, (255, 255, 255, 255))
            c.rect(7, 10, 8, 2, (255, 255, 255, 255))
            c.rect(18, 4, 6, 8, (255, 255, 255, 255))
        return c
    return draw


def plain_button(w, h, fill_key, edge_key):
    def draw(p):
        c = Canvas(w, h)
        c.round_rect(0, 0, w, h, 6, p[edge_key])
        c.round_rect(1, 1, w - 2, h - 2, 5, p[fill_key])
        return c
    return draw


def import_help(p):
    c = Canvas(20, 20)
    c.arc(10, 10, 8, 2, 0, 2 * math.pi - 0.001, p["glyph"])
    c.rect(9, 8, 2, 7, p["glyph"])
    c.circle(10, 5.5, 1.3, p["glyph"])
    return c


def bookshelf_empty_img(p):
    c = Canvas(120, 120)
    c.round_rect(20, 30, 80, 70, 6, p["strip_line"])
    c.round_rect(24, 34, 72, 62, 4, p["strip"])
    c.rect(24, 64, 72, 3, p["strip_line"])
    c.rect(34, 44, 12, 20, p["glyph_off"])
    c.rect(50, 40, 12, 24, p["glyph_off"])
    return c


def search_bg(p):
    c = Canvas(320, 44, p["strip"])
    c.rect(0, 43, 320, 1, p["strip_line"])
    return c


THEMED.update({
    "close": close_button,
    "end_bookBg": cover_placeholder(False),
    "end_bookBg_failed": cover_placeholder(True),
    "book_update_prompt": corner_badge("accent", "new"),
    "local_book_badge": corner_badge((60, 150, 90, 255), "local"),
    "bookshelf_import_control_left": plain_button(200, 40, "bar_top", "bar_line"),
    "bookshelf_import_control_right": plain_button(40, 40, "bar_bottom", "bar_line"),
    "common_button_normal_bg": plain_button(240, 40, "bar_top", "bar_line"),
    "common_button_highlight_bg": plain_button(240, 40, "selected", "selected_edge"),
    "import_localbook_help": import_help,
    "bookshelf_empty_img": bookshelf_empty_img,
    "search_bg": search_bg,
})


# ---- download manager ----
def dm_dropdown(p):
    c = Canvas(16, 16)
    c.polygon([(3, 5), (13, 5), (8, 12)], p["glyph"])
    return c


def dm_delete_button_bg(p):
    c = Canvas(20, 26)
    c.round_rect(0, 0, 20, 26, 5, (150, 30, 24, 255))
    c.round_rect(1, 1, 18, 24, 4, (214, 58, 44, 255))
    return c


def dm_sepline(p):
    c = Canvas(20, 1)
    c.rect(0, 0, 20, 1, p["strip_line"])
    return c


def dm_section_bg(p):
    c = Canvas(20, 40, p["strip"])
    c.rect(0, 0, 20, 1, p["bg"])
    return c




def dm_cartoon_button(p):
    c = Canvas(120, 40)
    c.round_rect(0, 0, 120, 40, 8, p["selected_edge"])
    c.round_rect(1, 1, 118, 38, 7, p["selected"])
    return c


def dm_empty_img(p):
    # An open box with a downward arrow above it.
    c = Canvas(120, 120)
    c.polygon([(20, 62), (60, 78), (100, 62), (100, 100), (60, 114), (20, 100)], p["glyph_off"])
    c.polygon([(24, 66), (60, 81), (96, 66), (96, 97), (60, 110), (24, 97)], p["bg"])
    c.rect(55, 14, 10, 36, p["glyph_off"])
    c.polygon([(42, 46), (78, 46), (60, 66)], p["glyph_off"])
    return c


def dm_status(kind):
    colors = {"pause": (150, 150, 150, 255), "downloading": None, "pending": (224, 168, 40, 255),
              "complete": (64, 170, 90, 255), "failed": (214, 58, 44, 255)}

    def draw(p):
        c = Canvas(36, 36)
        color = colors[kind] or p["accent"]
        c.circle(18, 18, 14, color)
        white = (255, 255, 255, 255)
        if kind == "pause":
            c.rect(12.5, 11, 4, 14, white)
            c.rect(19.5, 11, 4, 14, white)
        elif kind == "downloading":
            c.rect(16, 9, 4, 11, white)
            c.polygon([(11, 18), (25, 18), (18, 26)], white)
        elif kind == "pending":
            c.circle(11, 18, 2.2, white)
            c.circle(18, 18, 2.2, white)
            c.circle(25, 18, 2.2, white)
        elif kind == "complete":
            c.line(11, 18.5, 16, 23.5, 3.2, white)
            c.line(16, 23.5, 25.5, 12.5, 3.2, white)
        else:
            c.rect(16.2, 9, 3.6, 11, white)
            c.circle(18, 25, 2.2, white)
        return c
    return draw


def dm_progress_bg(p):
    c = Canvas(20, 10)
    c.round_rect(0, 0, 20, 10, 4, p["glyph_off"])
    c.round_rect(1, 1, 18, 8, 3, p["bg"])
    return c


def dm_progress_inner(p):
    c = Canvas(10, 4)
    c.round_rect(0, 0, 10, 4, 2, p["accent"])
    return c


def dm_progress_sep(p):
    # A soft shine over the upper half of the filled track.
    c = Canvas(20, 4)
    c.rect(0, 0, 20, 1.5, (255, 255, 255, 50))
    return c




def dm_edit_icon(color_key, opened=False):
    def draw(p):
        c = Canvas(44, 30)
        color = (245, 245, 245, 255) if color_key is None else p[color_key]
        if opened:
            c.line(15, 15.5, 20, 20.5, 3, color)
            c.line(20, 20.5, 29, 10, 3, color)
        else:
            c.line(15, 21, 27, 9, 4, color)
            c.polygon([(13, 23), (14, 19), (17, 22)], color)
        return c
    return draw


def dm_nav_selected_bg(p):
    c = Canvas(44, 30)
    c.round_rect(2, 2, 40, 26, 5, (0, 0, 0, 60))
    return c


def dm_seg_download(color_key):
    def draw(p):
        c = Canvas(20, 20)
        c.rect(8.5, 3, 3, 8, p[color_key])
        c.polygon([(4, 10), (16, 10), (10, 16)], p[color_key])
        c.rect(3, 16.5, 14, 2, p[color_key])
        return c
    return draw


def dm_seg_ok(color_key):
    def draw(p):
        c = Canvas(20, 20)
        c.line(4, 10.5, 8.5, 15, 2.6, p[color_key])
        c.line(8.5, 15, 16.5, 5.5, 2.6, p[color_key])
        return c
    return draw


def dm_seg_selected_bg(p):
    c = Canvas(160, 40)
    c.rect(0, 0, 160, 40, p["selected"])
    c.rect(0, 37, 160, 3, p["accent"])
    return c


def dm_seg_normal_bg(p):
    c = Canvas(320, 40)
    c.vertical_gradient(p["bar_top"], p["bar_bottom"])
    c.rect(0, 39, 320, 1, p["bar_line"])
    return c


def dm_allstart(p):
    c = Canvas(20, 20)
    c.polygon([(6, 4), (16, 10), (6, 16)], p["accent"])
    return c


def dm_allpause(p):
    c = Canvas(20, 20)
    c.rect(5, 4, 3.5, 12, p["glyph"])
    c.rect(11.5, 4, 3.5, 12, p["glyph"])
    return c


def dm_bottom_bar_bg(p):
    c = Canvas(320, 44)
    c.vertical_gradient(p["bar_top"], p["bar_bottom"])
    c.rect(0, 0, 320, 1, p["bar_line"])
    return c


DOWNLOAD_MANAGER = {
    "dlmgr_section_dropdown_icon": dm_dropdown,
    "delete_button_bg": dm_delete_button_bg,
    "tableviewcell_sepline": dm_sepline,
    "dlmgr_section_bg": dm_section_bg,
    "dlmgr_cartoon_button": dm_cartoon_button,
    "dlmgr_empty_img": dm_empty_img,
    "dlmgr_item_status_icon_pause": dm_status("pause"),
    "dlmgr_item_status_icon_downloading": dm_status("downloading"),
    "dlmgr_item_status_icon_pending": dm_status("pending"),
    "dlmgr_item_status_icon_complete": dm_status("complete"),
    "dlmgr_download_failed": dm_status("failed"),
    "dlmgr_download_progressbar_bg": dm_progress_bg,
    "dlmgr_download_progressbar_inner": dm_progress_inner,
    "dlmgr_download_progressbar_sep": dm_progress_sep,
    "bookshelf_edit_btn_icon": dm_edit_icon(None),
    "bookshelf_edit_btn_highlighted_icon": dm_edit_icon("glyph_off"),
    "bookshelf_edit_opened_btn_highlighted_icon": dm_edit_icon(None, opened=True),
    "navitem_btn_selected_bg": dm_nav_selected_bg,
    "dlmgr_seg_download_btn_icon": dm_seg_download("glyph"),
    "dlmgr_seg_download_btn_icon_selected": dm_seg_download("accent"),
    "dlmgr_seg_ok_btn_icon": dm_seg_ok("glyph"),
    "dlmgr_seg_ok_btn_icon_selected.png": dm_seg_ok("accent"),
    "dlmgr_seg_selected_bg": dm_seg_selected_bg,
    "dlmgr_seg_normal_bg": dm_seg_normal_bg,
    "dlmgr_allstart_icon": dm_allstart,
    "dlmgr_allpause_icon": dm_allpause,
    "dlmgr_bottom_bar_bg": dm_bottom_bar_bg,
}
THEMED.update(DOWNLOAD_MANAGER)


# ---- settings, About and rating prompt ----
def st_accessory(p):
    c = Canvas(10, 14)
    c.line(2, 2, 8, 7, 2, p["glyph"])
    c.line(8, 7, 2, 12, 2, p["glyph"])
    return c


def st_change_skin(p):
    c = Canvas(23, 23)
    c.circle(11.5, 11.5, 10, p["accent"])
    c.circle(15.5, 8.5, 8, p["bar_top"])
    return c


def st_click_me_try(p):
    c = Canvas(49, 14)
    c.round_rect(0, 0, 49, 14, 7, p["accent"])
    for x in (14, 24.5, 35):
        c.circle(x, 7, 2, (255, 255, 255, 255))
    return c


def st_logout_bg(p):
    c = Canvas(300, 44)
    c.round_rect(0, 0, 300, 44, 6, (150, 30, 24, 255))
    c.round_rect(1, 1, 298, 42, 5, (214, 58, 44, 255))
    return c


def st_about_logo(p):
    c = Canvas(120, 120)
    c.round_rect(0, 0, 120, 120, 24, p["accent"])
    c.arc(60, 60, 34, 8, 0, 2 * math.pi - 0.001, (255, 255, 255, 255))
    c.circle(60, 60, 12, (255, 255, 255, 255))
    return c


SETTINGS = {
    "cell_accessory_white_icon": st_accessory,
    "change_skin_icon": st_change_skin,
    "click_me_try": st_click_me_try,
    "setting_logout_btn_bg": st_logout_bg,
    "about_logo": st_about_logo,
}
THEMED.update(SETTINGS)


# ---- store channel: top menu, banner, tiles and list backgrounds ----
def bs_topbar_bg(p):
    c = Canvas(320, 44)
    c.vertical_gradient(p["bar_top"], p["bar_bottom"])
    c.rect(0, 43, 320, 1, p["bar_line"])
    return c


def bs_topbar_select(p):
    c = Canvas(72, 6)
    c.round_rect(0, 2, 72, 4, 2, p["accent"])
    return c


def bs_topbar_highlight(p):
    c = Canvas(80, 44)
    c.rect(0, 0, 80, 44, p["selected"])
    return c


def bs_picture_placeholder(width, height, failed):
    def draw(p):
        c = Canvas(width, height, p["strip"])
        c.rect(0, 0, width, 1, p["strip_line"])
        c.rect(0, height - 1, width, 1, p["strip_line"])
        cx, cy = width / 2, height / 2
        if failed:
            c.line(cx - 12, cy - 12, cx + 12, cy + 12, 3, p["glyph_off"])
            c.line(cx + 12, cy - 12, cx - 12, cy + 12, 3, p["glyph_off"])
        else:
            c.round_rect(cx - 18, cy - 13, 36, 26, 4, p["glyph_off"])
            c.circle(cx - 7, cy - 4, 4, p["strip"])
            c.polygon([(cx - 14, cy + 10), (cx - 2, cy - 2), (cx + 6, cy + 6), (cx + 10, cy + 2), (cx + 15, cy + 10)],
                      p["strip"])
        return c
    return draw


def bs_page_dot(active):
    def draw(p):
        c = Canvas(8, 8)
        if active:
            c.circle(4, 4, 3.5, p["accent"])
        else:
            c.circle(4, 4, 3.5, (255, 255, 255, 150))
        return c
    return draw


def bs_list_prompt(failed):
    def draw(p):
        c = Canvas(120, 90)
        c.round_rect(30, 8, 60, 48, 8, p["glyph_off"])
        if failed:
            c.line(48, 20, 72, 44, 4, p["strip"])
            c.line(72, 20, 48, 44, 4, p["strip"])
        else:
            c.rect(42, 22, 36, 4, p["strip"])
            c.rect(42, 31, 36, 4, p["strip"])
            c.rect(42, 40, 22, 4, p["strip"])
        for i in range(3):
            c.circle(46 + i * 14, 74, 4, p["glyph_off"] if failed else p["accent"])
        return c
    return draw


STORE = {
    "topbar_bg": bs_topbar_bg,
    "bookstore_topbar_selectImg": bs_topbar_select,
    "bookstore_topbar_img": bs_topbar_highlight,
    "bookstore_recommend_bg": bs_picture_placeholder(318, 152, False),
    "bookstore_recommend_failed_bg": bs_picture_placeholder(318, 152, True),
    "bookstore_loading_s": bs_picture_placeholder(158, 118, False),
    "bookstore_loading_s_failed": bs_picture_placeholder(158, 118, True),
    "pageControlActive.png": bs_page_dot(True),
    "pageControlInactive.png": bs_page_dot(False),
    "data_loading_error": bs_list_prompt(True),
    "empty_data_prompt": bs_list_prompt(False),
}
for _name in STORE:
    assert _name not in THEMED, _name
THEMED.update(STORE)


# ---- import guide pages (guide.bundle/1.png to 3.png) ----
def guide_page(number):
    def draw():
        c = Canvas(320, 480, (244, 241, 234, 255))
        c.rect(0, 0, 320, 60, (246, 124, 66, 255))
        for step in range(3):
            color = (241, 90, 36, 255) if step == number - 1 else (200, 196, 188, 255)
            c.circle(130 + step * 30, 440, 7, color)
        c.round_rect(60, 120, 200, 240, 12, (222, 218, 208, 255))
        for row in range(number):
            c.round_rect(80, 150 + row * 60, 160, 40, 6, (255, 255, 255, 255))
        return c
    return draw


GUIDE = {"%d.png" % _n: guide_page(_n) for _n in (1, 2, 3)}


# ---- plain images (top of the bundle, the same in both themes) ----
def tabbar():
    c = Canvas(320, 49)
    c.vertical_gradient((60, 60, 64, 255), (22, 22, 24, 255))
    c.rect(0, 0, 320, 1, (10, 10, 10, 255))
    return c


def bar_button(back_style):
    def draw():
        c = Canvas(50, 30)
        fill, edge = (120, 120, 126, 255), (60, 60, 64, 255)
        if back_style:
            c.polygon([(0, 15), (12, 1), (50, 1), (50, 29), (12, 29)], edge)
            c.polygon([(1.5, 15), (12.5, 2), (49, 2), (49, 28), (12.5, 28)], fill)
        else:
            c.round_rect(0, 1, 50, 28, 5, edge)
            c.round_rect(1, 2, 48, 26, 4, fill)
        return c
    return draw


def badge_icon():
    c = Canvas(10, 10)
    c.circle(5, 5, 5, (255, 255, 255, 255))
    c.circle(5, 5, 4, (220, 30, 30, 255))
    return c


def launch_image(height):
    """The launch image: the program's orange with a white ring in the middle."""
    def draw():
        c = Canvas(320, height)
        c.vertical_gradient((246, 124, 66, 255), (222, 84, 32, 255))
        c.arc(160, height / 2 - 20, 40, 8, 0, 2 * math.pi - 0.001, (255, 255, 255, 255))
        c.circle(160, height / 2 - 20, 14, (255, 255, 255, 255))
        return c
    return draw


PLAIN = {
    "badge_icon.png": badge_icon,
    "Default.png": launch_image(480),
    "Default-568h.png": launch_image(568),
    "tabbar.png": tabbar,
    "t_btn_left.png": bar_button(True),
    "t_btn_right.png": bar_button(False),
}


def file_name(name):
    stem, ext = os.path.splitext(name)
    return stem + "@2x" + (ext or ".png")


def save(canvas, path):
    if path.endswith(".jpg"):
        canvas.write_jpeg(path)
    else:
        canvas.write_png(path)


def main():
    root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "resources")
    if "--list" in sys.argv:
        for name in sorted(THEMED):
            print("theme", name)
        for name in sorted(PLAIN):
            print("plain", name)
        for name in sorted(GUIDE):
            print("guide", name)
        return
    for folder, palette in (("day_theme.bundle", DAY), ("night_theme.bundle", NIGHT)):
        for name, draw in THEMED.items():
            save(draw(palette), os.path.join(root, folder, file_name(name)))
    for name, draw in PLAIN.items():
        save(draw(), os.path.join(root, file_name(name)))
    os.makedirs(os.path.join(root, "guide.bundle"), exist_ok=True)
    for name, draw in GUIDE.items():
        save(draw(), os.path.join(root, "guide.bundle", name))


if __name__ == "__main__":
    main()
