#!/usr/bin/python3
"""Draws the bundle's images: the day and night theme folders
(resources/day_theme.bundle, resources/night_theme.bundle) and the plain
images at the top of resources/.

Every image is drawn simply (flat colours, plain glyphs) at scale 2 and
written as NAME@2x.png (or NAME@2x.jpg through cjpeg for the JPEG names), so
the bundle can be redrawn at any time:

    scripts/gen-theme-images.py            # writes into resources/
    scripts/gen-theme-images.py --list     # prints the names it draws
    scripts/gen-theme-images.py NAME...    # redraws only the images named

Screens that need new images add a drawing function and a line to THEMED or
PLAIN below. Shapes use only the Python standard library (and cjpeg for
JPEG); words are set in the project's CJK font through Pillow (python3-pil,
installed by scripts/setup.sh into Debian's /usr/bin/python3).
"""

import math
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import zlib

try:
    from PIL import Image, ImageDraw, ImageFont
except ImportError:
    sys.exit("gen-theme-images: python3-pil is needed (scripts/setup.sh installs it; run with /usr/bin/python3)")

SCALE = 2
SUPERSAMPLE = 3

# The project's CJK font (fonts-wqy-microhei), the one the client sets its
# Chinese text in.
CJK_FONT_PATHS = ("/usr/share/fonts/truetype/wqy/wqy-microhei.ttc",)
_fonts = {}


def cjk_font(pixel_size):
    """The CJK font at a pixel size (halves rounded), loaded once."""
    key = round(pixel_size * 2) / 2
    if key not in _fonts:
        path = next((f for f in CJK_FONT_PATHS if os.path.exists(f)), None)
        if not path:
            found = subprocess.run(["fc-match", "-f", "%{file}", "WenQuanYi Micro Hei"],
                                   capture_output=True, text=True).stdout.strip()
            path = found if found.endswith((".ttc", ".ttf", ".otf")) else None
        if not path:
            sys.exit("gen-theme-images: the CJK font (fonts-wqy-microhei) is needed for pictures with words")
        _fonts[key] = ImageFont.truetype(path, int(round(key)), layout_engine=ImageFont.Layout.BASIC)
    return _fonts[key]


def localized(key):
    """A text of resources/Localizable.strings, so the pictures say what the
    client says."""
    if not _strings:
        path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "resources", "Localizable.strings")
        with open(path, encoding="utf-8") as f:
            for k, v in re.findall(r'^"((?:[^"\\]|\\.)*)"\s*=\s*"((?:[^"\\]|\\.)*)";', f.read(), re.M):
                _strings.setdefault(k, v)
    if key not in _strings:
        sys.exit("gen-theme-images: no localized text for %r" % key)
    return _strings[key]


_strings = {}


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

    def text(self, x, y, words, size, color, align="left", width=None, angle=0, bold=False):
        """Draws `words` in the project's CJK font at `size` points.

        (x, y) is the top-left of the line box for align "left"; with align
        "center" the line is centred in [x, x + width]; with an angle
        (degrees, counter-clockwise) (x, y) is the centre of the turned line.
        A line wider than `width` is set smaller until it fits."""
        font = cjk_font(size * SCALE)
        if width is not None:
            while size > 4 and font.getlength(words) > width * SCALE:
                size -= 0.5
                font = cjk_font(size * SCALE)
        left, top, right, bottom = font.getbbox(words)
        line_h = int(math.ceil(font.getmetrics()[0] + font.getmetrics()[1]))
        mask = Image.new("L", (int(math.ceil(right)) + 2, line_h + 2), 0)
        draw = ImageDraw.Draw(mask)
        draw.text((1, 1), words, font=font, fill=255, stroke_width=1 if bold else 0, stroke_fill=255)
        if angle:
            mask = mask.rotate(angle, resample=Image.BICUBIC, expand=True)
            ox = int(round(x * SCALE - mask.width / 2))
            oy = int(round(y * SCALE - mask.height / 2))
        else:
            ox = int(round(x * SCALE))
            if align == "center" and width is not None:
                ox = int(round((x + width / 2) * SCALE - (right + 2) / 2))
            oy = int(round(y * SCALE))
        data = mask.load()
        for my in range(mask.height):
            py = oy + my
            if not 0 <= py < self.h:
                continue
            for mx in range(mask.width):
                cover = data[mx, my]
                px = ox + mx
                if cover and 0 <= px < self.w:
                    self.blend(px, py, color, cover / 255.0)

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
            c.text(1, 1.5, mark, 10, (255, 255, 255, 255), align="center", width=28)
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
    "local_book_badge": corner_badge((60, 150, 90, 255), "本地"),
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
    """The pill beside a settings row that has something new to try."""
    c = Canvas(49, 14)
    c.round_rect(0, 0, 49, 14, 7, p["accent"])
    c.text(3, 1.2, "点我试试", 9, (255, 255, 255, 255), align="center", width=43)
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


# ---- reader screen: bars, slider, help overlay, loading screen ----
def rd_bar_bg(p):
    c = Canvas(320, 88)
    top, bottom = p["bar_top"], p["bar_bottom"]
    c.vertical_gradient((top[0], top[1], top[2], 225), (bottom[0], bottom[1], bottom[2], 235))
    c.rect(0, 0, 320, 1, p["bar_line"])
    c.rect(0, 44, 320, 1, p["strip_line"])
    return c


def rd_comment_bg(p):
    c = Canvas(30, 20)
    c.round_rect(0, 0, 30, 20, 8, (0, 0, 0, 90))
    return c


def rd_lock(locked):
    def draw(p):
        c = Canvas(30, 30)
        col = p["accent"] if locked else p["glyph"]
        c.round_rect(8, 13, 14, 11, 2, col)
        if locked:
            c.arc(15, 13, 4.5, 2, math.pi, 2 * math.pi - 0.001, col)
            c.rect(10, 12, 2, 2, col)
            c.rect(18, 12, 2, 2, col)
        else:
            c.arc(19, 11, 4.5, 2, math.pi, 2 * math.pi - 0.001, col)
            c.rect(22.5, 11, 2, 3, col)
        return c
    return draw


def rd_sun(size, selected, rays=True):
    def draw(p):
        c = Canvas(size, size)
        col = p["accent"] if selected else p["glyph"]
        m = size / 2.0
        c.circle(m, m, size * 0.2, col)
        if rays:
            for k in range(8):
                a = 2 * math.pi * k / 8
                c.line(m + math.cos(a) * size * 0.3, m + math.sin(a) * size * 0.3,
                       m + math.cos(a) * size * 0.42, m + math.sin(a) * size * 0.42, max(1.2, size / 16.0), col)
        return c
    return draw


def rd_share(selected):
    def draw(p):
        c = Canvas(30, 30)
        col = p["accent"] if selected else p["glyph"]
        c.line(10, 15, 20, 9, 1.8, col)
        c.line(10, 15, 20, 21, 1.8, col)
        for x, y in ((10, 15), (20, 9), (20, 21)):
            c.circle(x, y, 3.2, col)
        return c
    return draw


def rd_setup(p):
    c = Canvas(30, 30)
    for k in range(8):
        a = 2 * math.pi * k / 8
        c.circle(15 + math.cos(a) * 7.5, 15 + math.sin(a) * 7.5, 2.4, p["glyph"])
    c.circle(15, 15, 7, p["glyph"])
    c.circle(15, 15, 3, p["bar_bottom"])
    return c


def rd_help(selected):
    def draw(p):
        c = Canvas(30, 30)
        col = p["accent"] if selected else p["glyph"]
        c.arc(15, 15, 10, 2, 0, 2 * math.pi - 0.001, col)
        c.arc(15, 12, 3.5, 2, math.radians(180), math.radians(430), col)
        c.rect(14, 15, 2, 3, col)
        c.circle(15, 21, 1.3, col)
        return c
    return draw


def rd_play(p):
    c = Canvas(30, 30)
    c.polygon([(11, 8), (22, 15), (11, 22)], p["glyph"])
    return c


def rd_track(key):
    def draw(p):
        c = Canvas(20, 6)
        c.round_rect(0, 0, 20, 6, 3, p[key])
        return c
    return draw


def rd_thumb(p):
    c = Canvas(16, 16)
    c.circle(8, 8, 7.5, p["accent"])
    c.circle(8, 8, 5.5, (255, 255, 255, 255))
    return c


def rd_tc_button(selected):
    def draw(p):
        c = Canvas(40, 40)
        c.round_rect(2, 2, 36, 36, 8, p["accent"] if selected else p["glyph_off"])
        c.round_rect(10, 12, 20, 13, 3, (255, 255, 255, 255))
        c.polygon([(14, 25), (20, 25), (13, 30)], (255, 255, 255, 255))
        return c
    return draw


def rd_tc_menu_bg(p):
    """The roast menu's dark pill, with a light rim so that it still shows
    where it lies on the reader's black letterbox."""
    c = Canvas(200, 40)

    def in_pill(px, py, inset):
        x, y, w, h, radius = inset, inset, 200 - 2 * inset, 40 - 2 * inset, 8 - inset
        if not (x <= px < x + w and y <= py < y + h):
            return False
        cx = min(max(px, x + radius), x + w - radius)
        cy = min(max(py, y + radius), y + h - radius)
        return (px - cx) ** 2 + (py - cy) ** 2 <= radius ** 2

    c.fill(lambda px, py: in_pill(px, py, 1.5), (0, 0, 0, 150))
    c.fill(lambda px, py: in_pill(px, py, 0) and not in_pill(px, py, 1.5), (170, 170, 170, 255))
    return c


def rd_tc_glyph(kind):
    def draw(p):
        c = Canvas(30, 30)
        white = (255, 255, 255, 255)
        if kind == "write":
            c.line(9, 21, 20, 10, 3, white)
            c.polygon([(7, 23), (8, 19), (11, 22)], white)
        elif kind == "prev":
            c.polygon([(19, 8), (10, 15), (19, 22)], white)
        else:
            c.polygon([(11, 8), (20, 15), (11, 22)], white)
        return c
    return draw


def rd_help_tip(lit):
    def draw(p):
        c = Canvas(22, 9)
        for i, x in enumerate((5.5, 16.5)):
            c.circle(x, 4.5, 3.5, (255, 255, 255, 255) if i == lit else (255, 255, 255, 110))
        return c
    return draw


def rd_hand(c, x, y, color):
    """A finger tip pointing up at (x, y)."""
    c.round_rect(x - 6, y, 12, 26, 6, color)
    c.round_rect(x - 11, y + 18, 22, 22, 8, color)


def rd_help_page(number, width, height):
    """A help page over the dimmed reader: page 2 shows where taps turn
    pages and open the menus, page 1 the swipe and the zoom; both say that
    a tap closes them."""
    def draw(p):
        c = Canvas(width, height, (0, 0, 0, 165))
        white = (255, 255, 255, 235)
        zone = (255, 255, 255, 60)
        accent = p["accent"]
        w, h = width, height
        if number == 2:
            c.round_rect(8, h * 0.25, w * 0.22, h * 0.5, 10, zone)
            c.round_rect(w - 8 - w * 0.22, h * 0.25, w * 0.22, h * 0.5, 10, zone)
            c.round_rect(w * 0.3, h * 0.3, w * 0.4, h * 0.4, 12, (accent[0], accent[1], accent[2], 90))
            c.polygon([(8 + w * 0.07, h / 2), (8 + w * 0.15, h / 2 - 14), (8 + w * 0.15, h / 2 + 14)], white)
            c.polygon([(w - 8 - w * 0.07, h / 2), (w - 8 - w * 0.15, h / 2 - 14), (w - 8 - w * 0.15, h / 2 + 14)], white)
            for dy in (-12, 0, 12):
                c.round_rect(w / 2 - 22, h / 2 + dy - 2.5, 44, 5, 2.5, white)
            rd_hand(c, w / 2, h * 0.7 + 10, white)
            zone_w = w * 0.22
            c.text(8, h / 2 + 22, "上一页", 13, white, align="center", width=zone_w)
            c.text(w - 8 - zone_w, h / 2 + 22, "下一页", 13, white, align="center", width=zone_w)
            c.text(w * 0.3, h / 2 + 24, "菜单", 13, white, align="center", width=w * 0.4)
        else:
            c.line(w * 0.25, h * 0.45, w * 0.75, h * 0.45, 4, white)
            c.polygon([(w * 0.25 - 6, h * 0.45), (w * 0.25 + 12, h * 0.45 - 11), (w * 0.25 + 12, h * 0.45 + 11)], white)
            c.polygon([(w * 0.75 + 6, h * 0.45), (w * 0.75 - 12, h * 0.45 - 11), (w * 0.75 - 12, h * 0.45 + 11)], white)
            rd_hand(c, w / 2, h * 0.45 + 14, white)
            c.arc(w / 2, h * 0.22, 22, 3, 0, 2 * math.pi - 0.001, (accent[0], accent[1], accent[2], 230))
            c.circle(w / 2 - 9, h * 0.22 + 2, 4, white)
            c.circle(w / 2 + 9, h * 0.22 - 2, 4, white)
            c.text(0, h * 0.22 + 30, "双击或双指缩放", 14, white, align="center", width=w)
            c.text(0, h * 0.45 + 62, "左右滑动翻页", 14, white, align="center", width=w)
        c.text(0, h - 34, "点击任意处关闭", 12, (255, 255, 255, 180), align="center", width=w)
        return c
    return draw


def rd_loading_icon(index):
    """Frame `index` of 15: a book whose page turns, with a ring of dots."""
    def draw(p):
        c = Canvas(80, 80)
        c.round_rect(18, 22, 44, 36, 4, p["glyph_off"])
        c.rect(39.5, 22, 1, 36, p["glyph"])
        t = index / 15.0
        x = 58 - 36 * t
        c.polygon([(40, 24), (x, 26 - 6 * math.sin(math.pi * t)), (x, 56 - 6 * math.sin(math.pi * t)), (40, 56)],
                  p["accent"])
        for k in range(10):
            a = 2 * math.pi * k / 10 - math.pi / 2
            age = (index * 10 / 15.0 - k) % 10
            r, g, b, al = p["accent"]
            c.circle(40 + 36 * math.cos(a), 40 + 36 * math.sin(a), 2.2, (r, g, b, int(al * max(0.15, 1 - age / 10))))
        return c
    return draw


def rd_loading_text(p):
    """The loading screen's caption: the client's own "Loading..." text."""
    c = Canvas(120, 20)
    c.text(0, 2, localized("Loading..."), 13, p["glyph"], align="center", width=120)
    return c


def rd_end_shadow(p):
    c = Canvas(10, 460)
    for i in range(20):
        c.rect(i * 0.5, 0, 0.5, 460, (0, 0, 0, int(130 * (1 - i / 20.0))))
    return c


READER = {
    "cartoon_btmBg": rd_bar_bg,
    "summary_comment": rd_comment_bg,
    "cartoon_unlock_screen": rd_lock(False),
    "cartoon_lock_screen": rd_lock(True),
    "cartoon_bright": rd_sun(30, False),
    "cartoon_bright_select": rd_sun(30, True),
    "cartoon_bright_light": rd_sun(20, False),
    "cartoon_bright_dark": rd_sun(20, False, rays=False),
    "share_icon": rd_share(False),
    "share_selected_icon": rd_share(True),
    "cartoon_setup": rd_setup,
    "cartoon_help": rd_help(False),
    "cartoon_help_select": rd_help(True),
    "cartoon_playIcon": rd_play,
    "cartoon_bright_progress": rd_track("accent"),
    "cartoon_bright_progressBg": rd_track("glyph_off"),
    "cache_progress": rd_track("selected_edge"),
    "cartoon_bright_point": rd_thumb,
    "tcBtnBg": rd_tc_button(False),
    "tcBtnBgSelect": rd_tc_button(True),
    "tcMenuBg": rd_tc_menu_bg,
    "tcIcon": rd_tc_glyph("write"),
    "tcPrevGroupIcon": rd_tc_glyph("prev"),
    "tcNextGroupIcon": rd_tc_glyph("next"),
    "cartoon_help_tip1": rd_help_tip(0),
    "cartoon_help_tip2": rd_help_tip(1),
    "cartoon_help1": rd_help_page(1, 320, 460),
    "cartoon_help2": rd_help_page(2, 320, 460),
    "cartoon_help1_heng": rd_help_page(1, 480, 300),
    "cartoon_help2_heng": rd_help_page(2, 480, 300),
    "comic_loading_text": rd_loading_text,
    "end_shadowBg": rd_end_shadow,
}
for _i in range(15):
    READER["comic_loading_icon%d" % _i] = rd_loading_icon(_i)
for _name in READER:
    assert _name not in THEMED, _name
THEMED.update(READER)


# ---- comic detail page ----
def sm_ticket(color):
    def draw(p):
        c = Canvas(30, 30)
        c.round_rect(3, 5, 24, 20, 4, color)
        c.circle(3, 15, 3.5, (0, 0, 0, 0))
        c.rect(14.5, 7, 1, 16, (255, 255, 255, 200))
        return c
    return draw


def sm_votes_bg(p):
    c = Canvas(128, 60)
    c.round_rect(0, 0, 128, 60, 6, p["strip_line"])
    c.round_rect(1, 1, 126, 58, 5, p["strip"])
    c.rect(63.5, 8, 1, 44, p["strip_line"])
    return c


def sm_book_status(finished):
    """The corner ribbon over the detail page's cover: the comic's status
    along the diagonal ("已完结" as the reply says it, or the client's
    "SerializedIn" text)."""
    def draw(p):
        c = Canvas(40, 40)
        color = (80, 160, 80, 255) if finished else p["accent"]
        c.polygon([(0, 0), (40, 0), (40, 40)], color)
        words = "已完结" if finished else localized("SerializedIn")
        c.text(26.5, 13.5, words, 7.5, (255, 255, 255, 255), angle=-45)
        return c
    return draw


def sm_fold_arrow(up):
    def draw(p):
        c = Canvas(20, 12)
        if up:
            c.polygon([(3, 10), (10, 3), (17, 10)], p["glyph"])
        else:
            c.polygon([(3, 2), (10, 9), (17, 2)], p["glyph"])
        return c
    return draw


def sm_sort_arrow(up):
    def draw(p):
        c = Canvas(16, 16)
        c.rect(7, 2, 2, 12, p["glyph"])
        if up:
            c.polygon([(2, 7), (8, 1), (14, 7)], p["glyph"])
        else:
            c.polygon([(2, 9), (8, 15), (14, 9)], p["glyph"])
        return c
    return draw


def sm_sort_bg(selected):
    def draw(p):
        c = Canvas(40, 30)
        c.round_rect(0, 0, 40, 30, 5, p["selected_edge"] if selected else p["strip_line"])
        c.round_rect(1, 1, 38, 28, 4, p["selected"] if selected else p["strip"])
        return c
    return draw


def sm_item_bg(p):
    c = Canvas(320, 42)
    c.rect(0, 0, 320, 42, p["strip"])
    # The download progress track under the title: a finished chapter's bar
    # (summary_progress_bar, 253 points at full) covers it end to end.
    c.rect(0, 38, 253, 3, p["strip_line"])
    c.rect(0, 41, 320, 1, p["strip_line"])
    return c


def sm_progress_bar(p):
    c = Canvas(20, 3)
    c.rect(0, 0, 20, 3, p["accent"])
    return c


def sm_download(p):
    c = Canvas(30, 30)
    c.rect(13.5, 6, 3, 11, p["glyph"])
    c.polygon([(8, 15), (15, 22), (22, 15)], p["glyph"])
    c.rect(7, 24, 16, 2, p["glyph"])
    return c




def sm_bottom_bar(p):
    c = Canvas(320, 49)
    c.vertical_gradient(p["bar_top"], p["bar_bottom"])
    c.rect(0, 0, 320, 1, p["bar_line"])
    return c




def sm_urge(p):
    c = Canvas(30, 30)
    c.arc(15, 16, 10, 2.5, 0, 2 * math.pi - 0.001, p["glyph"])
    c.rect(14, 9, 2.5, 8, p["glyph"])
    c.rect(14, 15, 7, 2.5, p["glyph"])
    return c


def sm_monthly(p):
    c = Canvas(30, 30)
    c.polygon([(15, 3), (18.5, 11), (27, 11.5), (20.5, 17), (22.5, 26), (15, 21), (7.5, 26),
               (9.5, 17), (3, 11.5), (11.5, 11)], p["accent"])
    return c


def sm_prompt_panel(p):
    c = Canvas(18, 16)
    c.round_rect(0, 0, 18, 16, 6, (220, 40, 40, 255))
    return c


def sm_prompt_arrow(p):
    c = Canvas(8, 5)
    c.polygon([(0, 0), (8, 0), (4, 5)], (220, 40, 40, 255))
    return c


def sm_loading_error(p):
    c = Canvas(120, 100)
    c.round_rect(20, 10, 80, 60, 10, p["glyph_off"])
    c.line(45, 25, 75, 55, 5, p["bg"])
    c.line(75, 25, 45, 55, 5, p["bg"])
    c.rect(30, 82, 60, 4, p["glyph_off"])
    return c


SUMMARY = {
    "summary_red_tickets": sm_ticket((214, 58, 44, 255)),
    "summary_black_tickets": sm_ticket((60, 60, 60, 255)),
    "voted_red_black_tickets_bg": sm_votes_bg,
    "book_status_finished": sm_book_status(True),
    "book_status_serial": sm_book_status(False),
    "summary_up_arrow": sm_fold_arrow(True),
    "summary_down_arrow": sm_fold_arrow(False),
    "summary_btn_up_arrow": sm_sort_arrow(True),
    "summary_btn__down_arrow": sm_sort_arrow(False),
    "summary_sort_btn_selected": sm_sort_bg(True),
    "summary_sort_btn_normal": sm_sort_bg(False),
    "summary_item_bg": sm_item_bg,
    "summary_progress_bar": sm_progress_bar,
    "download": sm_download,
    "summary_bottom_bar_bg": sm_bottom_bar,
    "summary_urge_updata": sm_urge,
    "summary_vote_monthly_pass": sm_monthly,
    "summary_prompt_panel": sm_prompt_panel,
    "summary_prompt_arrow": sm_prompt_arrow,
    "data_loading_error": sm_loading_error,
}
assert not set(SUMMARY) & set(THEMED), "a detail-page image redefines an existing one"
THEMED.update(SUMMARY)



# ---- bookshelf channel menu and Recently Read ----
def nav_refresh_icon(color_key):
    def draw(p):
        c = Canvas(30, 30)
        color = (245, 245, 245, 255) if color_key is None else p[color_key]
        c.arc(15, 15, 7.5, 2.6, math.radians(-60), math.radians(230), color)
        c.polygon([(17.5, 4.5), (25, 8), (19.5, 13.5)], color)
        return c
    return draw


def nav_more_corner(pointing_up):
    def draw(p):
        c = Canvas(12, 12)
        white = (245, 245, 245, 255)
        if pointing_up:
            c.polygon([(2, 8.5), (10, 8.5), (6, 3.5)], white)
        else:
            c.polygon([(2, 3.5), (10, 3.5), (6, 8.5)], white)
        return c
    return draw


def nav_popup_bg(p):
    # A panel with a notch at the top middle, pointing at the title.
    c = Canvas(140, 100)
    c.polygon([(62, 8), (70, 0), (78, 8)], p["bar_line"])
    c.round_rect(0, 7, 140, 93, 8, p["bar_line"])
    c.polygon([(63.5, 9), (70, 2), (76.5, 9)], p["bar_top"])
    c.round_rect(1, 8, 138, 91, 7, p["bar_top"])
    return c


def nav_popup_btn_bg(selected):
    def draw(p):
        c = Canvas(20, 38)
        if selected:
            c.round_rect(0, 0, 20, 38, 6, p["accent"])
        else:
            c.rect(2, 37, 16, 1, p["strip_line"])
        return c
    return draw


def recently_read_empty_img(p):
    # An open book with a small clock: nothing read yet.
    c = Canvas(140, 140)
    c.polygon([(20, 40), (68, 48), (68, 108), (20, 100)], p["glyph_off"])
    c.polygon([(72, 48), (120, 40), (120, 100), (72, 108)], p["glyph_off"])
    c.polygon([(24, 45), (65, 52), (65, 102), (24, 95)], p["bg"])
    c.polygon([(75, 52), (116, 45), (116, 95), (75, 102)], p["bg"])
    for k in range(3):
        c.rect(30, 60 + k * 12, 28, 3, p["glyph_off"])
        c.rect(82, 60 + k * 12, 28, 3, p["glyph_off"])
    c.circle(108, 112, 17, p["glyph_off"])
    c.circle(108, 112, 14, p["bg"])
    c.rect(106.8, 101, 2.4, 12, p["glyph_off"])
    c.rect(107, 110.8, 9, 2.4, p["glyph_off"])
    return c




SHELF_CHANNEL = {
    "navitem_refresh_btn_icon": nav_refresh_icon(None),
    "navitem_refresh_btn_highlighted_icon": nav_refresh_icon("glyph_off"),
    "navitem_more_corner": nav_more_corner(False),
    "navitem_more_corner_selected": nav_more_corner(True),
    "bookshelf_nav_popup_bg": nav_popup_bg,
    "bookshelf_nav_popup_btn_bg": nav_popup_btn_bg(False),
    "bookshelf_nav_popup_btn_selected_bg": nav_popup_btn_bg(True),
    "recently_read_empty_img": recently_read_empty_img,
}
for _name in SHELF_CHANNEL:
    assert _name not in THEMED, _name
THEMED.update(SHELF_CHANNEL)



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
    "empty_data_prompt": bs_list_prompt(False),
}
for _name in STORE:
    assert _name not in THEMED, _name
THEMED.update(STORE)



# ---- plaza search bar, word panels and search results ----
def ps_edit_bg(p):
    # The search field's frame, stretched with caps of 10 points.
    c = Canvas(30, 28)
    c.round_rect(0, 0, 30, 28, 8, p["strip_line"])
    # Light in both themes: the field's text is dark grey.
    c.round_rect(1, 1, 28, 26, 7, (255, 255, 255, 255) if p is DAY else (196, 196, 200, 255))
    return c


def ps_cancel_bg(fill_key):
    def draw(p):
        c = Canvas(50, 35)
        c.round_rect(0, 0, 50, 35, 6, p["nav_line"])
        c.round_rect(1, 1, 48, 33, 5, p[fill_key])
        return c
    return draw


def ps_custom_bg(p):
    # Wider than the 260-point column the word buttons fill, with room on
    # both sides; stretched downwards with caps of 6 points.
    c = Canvas(300, 40)
    c.round_rect(0, 0, 300, 40, 6, p["strip_line"])
    c.round_rect(1, 1, 298, 38, 5, p["strip"])
    return c


def ps_results_empty(p):
    c = Canvas(120, 120)
    c.arc(52, 52, 26, 6, 0, 2 * math.pi - 0.001, p["glyph_off"])
    c.line(71, 71, 96, 96, 9, p["glyph_off"])
    c.line(42, 42, 62, 62, 4, p["glyph_off"])
    c.line(62, 42, 42, 62, 4, p["glyph_off"])
    return c


SEARCH = {
    "plaza_search_edit_bg": ps_edit_bg,
    "bottom_nav_store_item_highlight_bg": ps_cancel_bg("nav_bottom"),
    "bottom_nav_store_item_selected_bg": ps_cancel_bg("nav_top"),
    "plaza_search_custom_bg": ps_custom_bg,
    "seach_results_empty": ps_results_empty,
}
for _name in SEARCH:
    assert _name not in THEMED, _name
THEMED.update(SEARCH)



# ---- import guide pages (guide.bundle/1.png to 3.png) ----
# Three pages the reader shows as an imported comic: how a comic gets onto
# the shelf. Each page has a title band, a picture of its step and the words
# that tell it, with three dots that say which page this is.
GUIDE_INK = (60, 56, 50, 255)
GUIDE_SOFT = (120, 114, 104, 255)
GUIDE_ACCENT = (241, 90, 36, 255)
GUIDE_PAPER = (244, 241, 234, 255)
GUIDE_CARD = (255, 255, 255, 255)
GUIDE_LINE = (214, 208, 196, 255)


def guide_file_icon(c, x, y, label, color):
    """A 44 x 56 archive file with a folded corner and its kind on it."""
    c.polygon([(x, y), (x + 32, y), (x + 44, y + 12), (x + 44, y + 56), (x, y + 56)], color)
    c.polygon([(x + 32, y), (x + 44, y + 12), (x + 32, y + 12)], (255, 255, 255, 150))
    for row in range(3):
        c.rect(x + 18, y + 16 + row * 8, 8, 4, (255, 255, 255, 200))
    c.text(x, y + 40, label, 11, (255, 255, 255, 255), align="center", width=44, bold=True)


def guide_folder_icon(c, x, y, w, h, label):
    c.round_rect(x, y, w * 0.45, 14, 4, (232, 170, 60, 255))
    c.round_rect(x, y + 8, w, h - 8, 6, (246, 190, 80, 255))
    c.text(x, y + h / 2 - 2, label, 12, GUIDE_INK, align="center", width=w, bold=True)


def guide_arrow(c, x0, y0, x1, y1, color):
    c.line(x0, y0, x1, y1, 4, color)
    angle = math.atan2(y1 - y0, x1 - x0)
    for turn in (2.6, -2.6):
        c.line(x1, y1, x1 + 12 * math.cos(angle + turn), y1 + 12 * math.sin(angle + turn), 4, color)


def guide_words(c, top, lines):
    """Lines of the step's words, centred, each (text, size, colour)."""
    y = top
    for words, size, color in lines:
        c.text(16, y, words, size, color, align="center", width=288)
        y += size + 10


def guide_page_one(c):
    c.round_rect(24, 96, 272, 200, 12, GUIDE_CARD)
    # Pictures packed into an archive.
    for i, tint in enumerate(((120, 170, 220, 255), (150, 200, 130, 255), (230, 160, 140, 255))):
        c.round_rect(40 + i * 10, 126 + i * 10, 42, 54, 4, tint)
        c.round_rect(44 + i * 10, 130 + i * 10, 34, 30, 2, (255, 255, 255, 150))
    guide_arrow(c, 112, 160, 140, 160, GUIDE_SOFT)
    guide_file_icon(c, 148, 124, "ZIP", (90, 130, 200, 255))
    guide_file_icon(c, 148, 196, "RAR", (160, 90, 170, 255))
    guide_arrow(c, 202, 176, 226, 176, GUIDE_ACCENT)
    guide_folder_icon(c, 226, 146, 62, 70, "Documents")
    c.text(24, 262, "应用的 Documents 文件夹", 12, GUIDE_SOFT, align="center", width=272)
    guide_words(c, 318, [
        ("把漫画图片打包成 ZIP 或 RAR 压缩包，", 15, GUIDE_INK),
        ("复制到本应用的 Documents 文件夹。", 15, GUIDE_INK),
    ])
    # 366 to 396 stays empty: the client writes the Documents folder of the
    # home it runs with there (ImportGuidePages), two lines at most.
    guide_words(c, 404, [
        ("一个压缩包就是一部漫画，图片按文件名排序。", 12, GUIDE_SOFT),
    ])


def guide_page_two(c):
    c.round_rect(24, 96, 272, 200, 12, GUIDE_CARD)
    # The client's window brought to the front of another one.
    c.round_rect(44, 116, 150, 110, 8, GUIDE_LINE)
    c.round_rect(96, 140, 150, 130, 8, (246, 124, 66, 255))
    c.round_rect(100, 160, 142, 106, 6, GUIDE_CARD)
    c.text(96, 142, "KoluLumeta", 12, (255, 255, 255, 255), align="center", width=150, bold=True)
    c.arc(171, 213, 22, 5, 0.3, 5.2, GUIDE_ACCENT)
    c.polygon([(193, 194), (201, 212), (183, 210)], GUIDE_ACCENT)
    c.text(100, 244, "正在扫描 Documents", 11, GUIDE_SOFT, align="center", width=142)
    guide_arrow(c, 262, 260, 262, 150, GUIDE_ACCENT)
    guide_words(c, 318, [
        ("复制完成后，把客户端切换到前台。", 15, GUIDE_INK),
        ("客户端会自动扫描 Documents 文件夹，", 15, GUIDE_INK),
        ("解压新的漫画并放上书架。", 15, GUIDE_INK),
        ("也可以在书架上点“导入本地漫画”立即扫描。", 12, GUIDE_SOFT),
    ])


def guide_page_three(c):
    c.round_rect(24, 96, 272, 200, 12, GUIDE_CARD)
    c.rect(24, 96, 272, 30, (246, 124, 66, 255))
    c.text(24, 102, "我的书架", 14, (255, 255, 255, 255), align="center", width=272, bold=True)
    for i in range(3):
        x = 44 + i * 82
        tint = ((120, 170, 220, 255), (150, 200, 130, 255), (230, 160, 140, 255))[i]
        c.round_rect(x, 142, 68, 92, 4, tint)
        c.rect(x, 216, 68, 18, (0, 0, 0, 90))
        c.text(x, 218, ("漫画 A", "漫画 B", "我的漫画")[i], 11, (255, 255, 255, 255), align="center", width=68)
    # The imported comic's corner mark.
    c.polygon([(208, 142), (240, 142), (208, 174)], (60, 150, 90, 255))
    c.text(209, 145, "本地", 10, (255, 255, 255, 255))
    c.rect(24, 250, 272, 1, GUIDE_LINE)
    c.text(24, 262, "点封面开始阅读", 12, GUIDE_SOFT, align="center", width=272)
    guide_words(c, 318, [
        ("导入的漫画出现在“我的书架”上，", 15, GUIDE_INK),
        ("封面角上标着“本地”，点开即可阅读。", 15, GUIDE_INK),
        ("删除压缩包后，书架上的这部漫画也会移除。", 12, GUIDE_SOFT),
    ])


GUIDE_STEPS = (
    ("第一步：复制漫画压缩包", guide_page_one),
    ("第二步：回到客户端", guide_page_two),
    ("第三步：在我的书架阅读", guide_page_three),
)


def guide_page(number):
    def draw():
        c = Canvas(320, 480, GUIDE_PAPER)
        title, body = GUIDE_STEPS[number - 1]
        c.rect(0, 0, 320, 64, (246, 124, 66, 255))
        c.text(0, 10, "导入本地漫画", 13, (255, 236, 224, 255), align="center", width=320)
        c.text(0, 30, title, 19, (255, 255, 255, 255), align="center", width=320, bold=True)
        body(c)
        for step in range(3):
            color = GUIDE_ACCENT if step == number - 1 else (200, 196, 188, 255)
            c.circle(130 + step * 30, 446, 6, color)
        c.text(0, 456, "%d / 3" % number, 11, GUIDE_SOFT, align="center", width=320)
        return c
    return draw


GUIDE = {"%d.png" % _n: guide_page(_n) for _n in (1, 2, 3)}


def rating_panel(width, height, update):
    """A rating panel: a card whose header and question say what the
    prompt asks, with stars (or an arrow for the prompt after an update)
    above the places of the layout's two buttons."""
    def draw():
        c = Canvas(width, height)
        c.round_rect(0, 0, width, height, 12, (250, 246, 240, 255))
        c.round_rect(0, 0, width, 60, 12, (246, 124, 66, 255))
        c.rect(0, 30, width, 30, (246, 124, 66, 255))
        c.text(0, 17, localized("RateMETips"), 20, (255, 255, 255, 255), align="center", width=width)
        question = "新版本用得还顺手吗？去给我们打个分吧！" if update else localized("RateMEText")
        c.text(16, 70, question, 13, (70, 70, 70, 255), align="center", width=width - 32)
        if update:
            cx = width / 2
            c.polygon([(cx, 98), (cx + 24, 124), (cx + 10, 124), (cx + 10, 160), (cx - 10, 160),
                       (cx - 10, 124), (cx - 24, 124)], (246, 124, 66, 255))
        else:
            for i in range(5):
                cx = width / 2 + (i - 2) * 34
                pts = []
                for k in range(10):
                    r = 14 if k % 2 == 0 else 6
                    a = -math.pi / 2 + k * math.pi / 5
                    pts.append((cx + r * math.cos(a), 124 + r * math.sin(a)))
                c.polygon(pts, (246, 180, 40, 255))
        if width < 300:
            c.round_rect(20, height - 120, width - 40, 40, 8, (222, 84, 32, 255))
            c.round_rect(20, height - 64, width - 40, 40, 8, (150, 150, 150, 255))
        else:
            c.round_rect(20, height - 72, 120, 40, 8, (222, 84, 32, 255))
            c.round_rect(width - 140, height - 72, 120, 40, 8, (150, 150, 150, 255))
        return c
    return draw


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
    "rating_alert_portrait_bg.png": rating_panel(280, 300, False),
    # Turned with a landscape screen 320 points high, under its status bar.
    "rating_alert_landscape_bg.png": rating_panel(300, 260, False),
    "update_rating_alert_portrait_bg.png": rating_panel(280, 300, True),
    "update_rating_alert_landscape_bg.png": rating_panel(300, 260, True),
}


# ---- Dravo post comments, repost and comment screens ----
def share_ok(p):
    c = Canvas(30, 30)
    c.circle(15, 15, 11, p["accent"])
    c.line(9.5, 15.5, 13.5, 19.5, 2.6, (255, 255, 255, 255))
    c.line(13.5, 19.5, 21, 11, 2.6, (255, 255, 255, 255))
    return c


def comment_write_box(checked):
    def draw(p):
        c = Canvas(20, 20)
        c.round_rect(2, 2, 16, 16, 3, p["glyph"])
        c.round_rect(3.5, 3.5, 13, 13, 2, (255, 255, 255, 255))
        if checked:
            c.line(5.5, 10.5, 8.5, 13.5, 2.2, p["accent"])
            c.line(8.5, 13.5, 14.5, 6.5, 2.2, p["accent"])
        return c
    return draw


def vip_status(fill):
    def draw(p):
        c = Canvas(16, 16)
        c.circle(8, 8, 7, (255, 255, 255, 255))
        c.circle(8, 8, 6, fill)
        c.line(5, 5.5, 8, 11, 1.6, (255, 255, 255, 255))
        c.line(8, 11, 11, 5.5, 1.6, (255, 255, 255, 255))
        return c
    return draw


def user_icon_bg(p):
    c = Canvas(40, 40)
    c.round_rect(0, 0, 40, 40, 4, p["strip_line"])
    c.circle(20, 15, 7, p["glyph_off"])
    c.round_rect(8, 25, 24, 15, 7, p["glyph_off"])
    return c


def dravo_comment_empty(p):
    c = Canvas(140, 140)
    c.round_rect(20, 30, 100, 66, 14, p["glyph_off"])
    c.polygon([(42, 94), (40, 116), (62, 94)], p["glyph_off"])
    for x in (48, 70, 92):
        c.circle(x, 63, 6, p["bg"])
    return c


COMMUNITY_DRAVO = {
    "share_ok": share_ok,
    "comment_write_unchecked": comment_write_box(False),
    "comment_write_checked": comment_write_box(True),
    "vip_status_blue": vip_status((40, 120, 220, 255)),
    "vip_status_yellow": vip_status((240, 170, 20, 255)),
    "user_icon_bg": user_icon_bg,
    "dravo_comment_empty": dravo_comment_empty,
}
THEMED.update(COMMUNITY_DRAVO)


# ---- Share sheet ----
def share_sheet_button(glyph):
    def draw(p):
        c = Canvas(60, 60)
        c.round_rect(0, 0, 60, 60, 12, p["accent"])
        white = (255, 255, 255, 255)
        if glyph == "chat":
            c.round_rect(12, 14, 36, 24, 10, white)
            c.polygon([(20, 36), (17, 46), (28, 37)], white)
        elif glyph == "timeline":
            c.circle(30, 30, 16, white)
            c.circle(30, 30, 12, p["accent"])
            c.circle(30, 30, 5, white)
        else:
            c.circle(30, 24, 10, white)
            c.round_rect(16, 36, 28, 12, 6, white)
        return c
    return draw


def share_sheet_panel(p):
    c = Canvas(160, 120)
    # The edge stands out from the dimmed screen under it in both themes.
    c.round_rect(0, 0, 160, 120, 12, p["bar_line"] if p is DAY else p["bar_top"])
    c.round_rect(2, 2, 156, 116, 11, p["bg"])
    return c


def share_mark(opening):
    """A pair of quotation marks, opening (top left of the text) or closing."""
    def draw(p):
        c = Canvas(20, 16)
        color = p["glyph_off"]
        for x in (3, 12):
            if opening:
                c.circle(x + 2.5, 10.5, 3.5, color)
                c.polygon([(x - 1, 10.5), (x + 5, 2), (x + 6.5, 3.2), (x + 2, 10.5)], color)
            else:
                c.circle(x + 2.5, 5.5, 3.5, color)
                c.polygon([(x + 6, 5.5), (x, 14), (x - 1.5, 12.8), (x + 3, 5.5)], color)
        return c
    return draw


SHARE_SHEET = {
    "share_wx_friend": share_sheet_button("chat"),
    "share_wx_pyq": share_sheet_button("timeline"),
    "share_kolu_dravo": share_sheet_button("dravo"),
    "comment_write_comment_bg": share_sheet_panel,
    "share_left_mark": share_mark(True),
    "share_right_mark": share_mark(False),
}
THEMED.update(SHARE_SHEET)


# ---- Detail page cover and cover viewer ----
def summary_cover(failed):
    """The cover's place on the detail page while it loads, or after it failed."""
    def draw(p):
        c = Canvas(105, 140, p["strip"])
        c.rect(0, 0, 105, 1, p["strip_line"])
        c.rect(0, 139, 105, 1, p["strip_line"])
        c.rect(0, 0, 1, 140, p["strip_line"])
        c.rect(104, 0, 1, 140, p["strip_line"])
        if failed:
            c.round_rect(32, 48, 41, 34, 4, p["glyph_off"])
            c.rect(36, 52, 33, 26, p["strip"])
            c.line(40, 56, 65, 74, 3, p["glyph_off"])
            c.line(65, 56, 40, 74, 3, p["glyph_off"])
        else:
            for i, x in enumerate((38, 52.5, 67)):
                c.circle(x, 70, 4.5 if i == 1 else 3.5, p["glyph_off"])
        return c
    return draw


def surface_frame_bg(p):
    c = Canvas(20, 20)
    c.round_rect(0, 0, 20, 20, 6, (255, 255, 255, 255) if p is DAY else (70, 70, 76, 255))
    return c


def surface_button(glyph):
    def draw(p):
        c = Canvas(40, 40)
        c.round_rect(0, 0, 40, 40, 6, p["accent"])
        white = (255, 255, 255, 255)
        if glyph == "save":
            c.line(20, 9, 20, 24, 3, white)
            c.polygon([(12.5, 19), (27.5, 19), (20, 27)], white)
            c.rect(10, 29, 20, 3, white)
        else:
            c.circle(27, 12, 4, white)
            c.circle(13, 20, 4, white)
            c.circle(27, 28, 4, white)
            c.line(13, 20, 27, 12, 2, white)
            c.line(13, 20, 27, 28, 2, white)
        return c
    return draw


COVER_VIEWER = {
    "summary_loading": summary_cover(False),
    "summary_loading_fail": summary_cover(True),
    "surface_frame_bg": surface_frame_bg,
    "surface_save": surface_button("save"),
    "surface_share": surface_button("share"),
}
THEMED.update(COVER_VIEWER)


# ---- Boutique feed ----
def dravo_step_item(up):
    # Shown on the navigation bar: a light ring with a white arrow.
    def draw(p):
        c = Canvas(36, 36)
        white = (255, 255, 255, 255)
        c.circle(18, 18, 14, (255, 255, 255, 70))
        c.arc(18, 18, 13, 1.6, 0, 2 * math.pi, (255, 255, 255, 200))
        if up:
            c.polygon([(18, 10), (25.5, 19), (10.5, 19)], white)
            c.rect(15.5, 18.5, 5, 7, white)
        else:
            c.polygon([(18, 26), (25.5, 17), (10.5, 17)], white)
            c.rect(15.5, 10.5, 5, 7, white)
        return c
    return draw


def comment_for_boutique(p):
    c = Canvas(16, 16)
    c.round_rect(1, 2, 14, 10, 3, p["glyph"])
    c.polygon([(4, 11), (3, 15), (8, 11)], p["glyph"])
    return c


def retweeted_for_boutique(p):
    c = Canvas(16, 16)
    c.arc(8, 8, 5.5, 1.8, math.radians(200), math.radians(500), p["glyph"])
    c.polygon([(10, 0.5), (15, 3), (10.5, 6.5)], p["glyph"])
    return c


def comment_reply_panel_bg(p):
    # The replies' panel under a post or a comic comment. Stretched with caps
    # of 20 (the comment list uses a top cap of 15): the notch at the top left
    # points at the post or comment above the panel.
    c = Canvas(50, 50)
    c.round_rect(0, 6, 50, 44, 5, p["strip_line"])
    c.round_rect(1, 7, 48, 42, 4, p["strip"])
    c.polygon([(10, 7.5), (15, 0.5), (20, 7.5)], p["strip_line"])
    c.polygon([(11.5, 8), (15, 2.5), (18.5, 8)], p["strip"])
    return c


BOUTIQUE = {
    "dravo_previous_item": dravo_step_item(True),
    "dravo_next_item": dravo_step_item(False),
    "comment_for_boutique": comment_for_boutique,
    "retweeted_for_boutique": retweeted_for_boutique,
    "comment_reply_panel_bg": comment_reply_panel_bg,
}
THEMED.update(BOUTIQUE)


# ---- Comic comments ----
def comment_content_empty_img(p):
    # Two speech bubbles, the front one with three dots.
    c = Canvas(140, 140)
    c.round_rect(14, 22, 78, 52, 12, p["strip_line"])
    c.polygon([(30, 72), (26, 88), (44, 72)], p["strip_line"])
    c.round_rect(44, 48, 84, 56, 12, p["glyph_off"])
    c.polygon([(104, 102), (112, 118), (90, 102)], p["glyph_off"])
    for x in (68, 86, 104):
        c.circle(x, 76, 4.5, p["bg"])
    return c


def comment_write_comment_btn_bg(p):
    # A text field look: stretched with caps of 10.
    c = Canvas(24, 24)
    c.round_rect(0, 0, 24, 24, 6, p["strip_line"])
    c.round_rect(1, 1, 22, 22, 5, p["bar_top"])
    return c


def comment_share_btn(selected):
    def draw(p):
        c = Canvas(40, 36)
        if selected:
            c.round_rect(2, 2, 36, 32, 6, p["selected"])
        glyph = p["accent"] if selected else p["glyph"]
        # Three joined dots: the usual share mark.
        c.line(14, 18, 26, 11, 2, glyph)
        c.line(14, 18, 26, 25, 2, glyph)
        c.circle(13, 18, 4, glyph)
        c.circle(27, 10, 4, glyph)
        c.circle(27, 26, 4, glyph)
        return c
    return draw


def piktor_vip(p):
    c = Canvas(16, 16)
    c.circle(8, 8, 7, (255, 255, 255, 255))
    c.circle(8, 8, 6, (226, 60, 50, 255))
    c.line(5, 5.5, 8, 11, 1.6, (255, 230, 120, 255))
    c.line(8, 11, 11, 5.5, 1.6, (255, 230, 120, 255))
    return c


def comment_write_bg(p):
    # The writer's panel: a bar over the keyboard, stretched with caps of 70
    # and 50.
    c = Canvas(160, 110)
    c.vertical_gradient(p["bar_top"], p["bar_bottom"])
    c.rect(0, 0, 160, 1, p["bar_line"])
    return c


def comment_write_textview_bg(p):
    c = Canvas(24, 24)
    c.round_rect(0, 0, 24, 24, 5, p["strip_line"])
    c.round_rect(1, 1, 22, 22, 4, p["bg"] if p is NIGHT else (255, 255, 255, 255))
    return c


COMMENTS = {
    "comment_content_empty_img": comment_content_empty_img,
    "comment_write_comment_btn_bg": comment_write_comment_btn_bg,
    "comment_share_btn_bg": comment_share_btn(False),
    "comment_share_btn_selected_bg": comment_share_btn(True),
    "piktor_vip": piktor_vip,
    "comment_write_bg": comment_write_bg,
    "comment_write_textview_bg": comment_write_textview_bg,
}
THEMED.update(COMMENTS)


# ---- Roast comments: bubbles, their menu buttons, the placement hint ----
ROAST_FILLS = {
    "red": ((250, 156, 146, 255), (206, 84, 72, 255)),
    "yellow": ((250, 226, 128, 255), (196, 160, 40, 255)),
    "blue": ((168, 206, 250, 255), (76, 132, 206, 255)),
}


def roast_bubble(colour, up, left):
    """A 48 x 48 speech bubble, stretched at (16, 16). The arrow's tip sits
    12 points in from the bubble's near side, on its top edge (up) or its
    bottom edge (down), inside the parts that are never stretched."""
    def draw(p):
        fill, edge = ROAST_FILLS[colour]
        if p is NIGHT:
            fill = tuple(int(v * 0.82) for v in fill[:3]) + (255,)
        c = Canvas(48, 48)
        tip_x = 12 if left else 36
        body_y = 12 if up else 0
        c.round_rect(0, body_y, 48, 36, 7, edge)
        c.round_rect(1.5, body_y + 1.5, 45, 33, 6, fill)
        if up:
            c.polygon([(tip_x, 0), (tip_x - 6 if left else tip_x - 4, 13), (tip_x + 4 if left else tip_x + 6, 13)], edge)
            c.polygon([(tip_x, 2.5), (tip_x - 4 if left else tip_x - 2.5, 14), (tip_x + 2.5 if left else tip_x + 4, 14)], fill)
        else:
            c.polygon([(tip_x, 48), (tip_x - 6 if left else tip_x - 4, 35), (tip_x + 4 if left else tip_x + 6, 35)], edge)
            c.polygon([(tip_x, 45.5), (tip_x - 4 if left else tip_x - 2.5, 34), (tip_x + 2.5 if left else tip_x + 4, 34)], fill)
        return c
    return draw


def roast_menu_button(kind):
    def draw(p):
        c = Canvas(30, 30)
        white = (255, 255, 255, 255)
        c.circle(15, 15, 14, (255, 255, 255, 230))
        c.circle(15, 15, 12.5, (214, 64, 52, 255) if kind == "delete" else (58, 128, 214, 255))
        if kind == "delete":
            c.line(10, 10, 20, 20, 3, white)
            c.line(20, 10, 10, 20, 3, white)
        else:
            c.line(9, 19, 17, 11, 3, white)
            c.polygon([(21, 8), (13, 9), (20, 16)], white)
        return c
    return draw


def roast_tip_word(p):
    """The placement hint: a finger tapping, with a ring where it lands."""
    c = Canvas(120, 90)
    c.round_rect(0, 0, 120, 90, 14, (0, 0, 0, 120))
    ring = p["accent"]
    c.arc(60, 30, 16, 3, 0, 2 * math.pi - 0.001, ring)
    c.circle(60, 30, 5, ring)
    rd_hand(c, 60, 40, (255, 255, 255, 235))
    return c


ROAST = {
    "tcDeleteIcon": roast_menu_button("delete"),
    "tcForwardIcon": roast_menu_button("forward"),
    "tc_tip_word": roast_tip_word,
}
for _colour in ("red", "yellow", "blue"):
    for _up in (True, False):
        for _left in (True, False):
            ROAST["tcBg_%s_%s_%s" % (_colour, "up" if _up else "down", "left" if _left else "right")] = \
                roast_bubble(_colour, _up, _left)
for _name in ROAST:
    assert _name not in THEMED, _name
THEMED.update(ROAST)


# ---- Store senior column ----
def senior_tag_marker(p):
    # A notch in the page's colour at the right edge of the selected tag,
    # pointing into the tag strip.
    c = Canvas(8, 16)
    c.polygon([(8, 0), (0, 8), (8, 16)], p["bg"])
    return c


def senior_tile(failed):
    def draw(p):
        c = Canvas(88, 88, p["strip"])
        c.rect(0, 0, 88, 1, p["strip_line"])
        c.rect(0, 87, 88, 1, p["strip_line"])
        c.rect(0, 0, 1, 88, p["strip_line"])
        c.rect(87, 0, 1, 88, p["strip_line"])
        if failed:
            c.line(36, 28, 52, 44, 3, p["glyph_off"])
            c.line(52, 28, 36, 44, 3, p["glyph_off"])
        else:
            for i, x in enumerate((34, 44, 54)):
                c.circle(x, 36, 3.2, p["glyph_off"])
        return c
    return draw


THEMED.update({
    "triangle": senior_tag_marker,
    "senior_loading": senior_tile(False),
    "senior_loading_failed": senior_tile(True),
})


# The end-of-chapter page: vote buttons and bar, comment box, caption and
# the send button.
def end_vote_button(red):
    def draw(p):
        c = Canvas(56, 26)
        c.round_rect(0, 0, 56, 26, 5, (214, 48, 40, 255) if red else (60, 60, 64, 255))
        return c
    return draw


def end_vote_bar(fill):
    def draw(p):
        c = Canvas(176, 14)
        if fill:
            c.round_rect(0, 0, 176, 14, 4, (214, 48, 40, 255))
        else:
            c.round_rect(0, 0, 176, 14, 7, (60, 60, 64, 255))
        return c
    return draw


def end_progress_separate(p):
    c = Canvas(2, 16)
    c.rect(0, 0, 2, 16, (255, 255, 255, 255))
    return c


def end_comment_bg(p):
    c = Canvas(60, 40)
    c.round_rect(0, 0, 60, 40, 6, p["strip_line"])
    c.round_rect(1, 1, 58, 38, 5, p["strip"])
    return c


def end_more_word(p):
    c = Canvas(130, 18)
    c.rect(0, 3, 3, 12, p["accent"])
    c.text(8, 1, "看过的人还看了", 13, p["glyph"])
    return c


def end_sep_heng(p):
    c = Canvas(320, 2)
    c.rect(0, 0, 320, 1, p["strip_line"])
    c.rect(0, 1, 320, 1, p["bar_top"])
    return c


def special_button_bg(highlighted):
    def draw(p):
        c = Canvas(66, 28)
        top = p["nav_top"] if not highlighted else p["nav_bottom"]
        c.round_rect(0, 0, 66, 28, 5, p["nav_line"])
        c.round_rect(1, 1, 64, 26, 4, top)
        return c
    return draw


THEMED.update({
    "end_VoteRed": end_vote_button(True),
    "end_VoteBlack": end_vote_button(False),
    "end_VoteProgressBg": end_vote_bar(False),
    "end_VoteProgress": end_vote_bar(True),
    "end_progress_separate": end_progress_separate,
    "end_comment_bg": end_comment_bg,
    "end_moreWord": end_more_word,
    "end_sep_heng": end_sep_heng,
    "special_normal_button_bg": special_button_bg(False),
    "special_highlight_button_bg": special_button_bg(True),
})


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
    only = set(a for a in sys.argv[1:] if not a.startswith("-"))
    wanted = lambda name: not only or name in only
    for folder, palette in (("day_theme.bundle", DAY), ("night_theme.bundle", NIGHT)):
        for name, draw in THEMED.items():
            if wanted(name):
                save(draw(palette), os.path.join(root, folder, file_name(name)))
    for name, draw in PLAIN.items():
        if wanted(name):
            save(draw(), os.path.join(root, file_name(name)))
    os.makedirs(os.path.join(root, "guide.bundle"), exist_ok=True)
    for name, draw in GUIDE.items():
        if wanted(name):
            save(draw(), os.path.join(root, "guide.bundle", name))


if __name__ == "__main__":
    main()
