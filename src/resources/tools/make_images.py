#!/usr/bin/python3
"""Draws the program's own images into src/resources/image/.

Most icons are glyphs of the icon font that the program also compiles in
(image/fontawesome-webfont.ttf, SIL Open Font License), drawn in our colours; the door,
the floor stack, the application icon and the default logo are drawn from shapes.
Everything is drawn four times larger and scaled down, which gives smooth edges.

Run it again after changing a drawing and commit the PNG files:
    src/resources/tools/make_images.py
Needs Pillow (Debian python3-pil) and the DejaVu fonts (Debian fonts-dejavu-core).
"""
import os
import sys

from PIL import Image, ImageDraw, ImageFont

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.normpath(os.path.join(HERE, "..", "image"))
ICON_FONT = os.path.join(OUT, "fontawesome-webfont.ttf")
BOLD_FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"
SCALE = 4

BLUE = (37, 121, 180, 255)       # the function area's blue
DARK_BLUE = (22, 82, 128, 255)
TEAL = (23, 145, 140, 255)
GREEN = (53, 168, 0, 255)        # online devices in the tree
ORANGE = (230, 126, 34, 255)
RED = (204, 62, 62, 255)
GREY = (96, 108, 118, 255)
WHITE = (255, 255, 255, 255)

# Glyph code points of the icon font.
FA = {
    "info-circle": 0xF05A, "map-marker": 0xF041, "building": 0xF1AD, "picture": 0xF03E,
    "key": 0xF084, "eraser": 0xF12D, "envelope": 0xF0E0, "trash": 0xF1F8,
    "upload": 0xF093, "download": 0xF019, "lock": 0xF023, "search": 0xF002,
    "cog": 0xF013, "ungroup": 0xF248, "user": 0xF007, "television": 0xF26C,
    "bars": 0xF0C9, "floppy": 0xF0C7, "arrow-left": 0xF060, "refresh": 0xF021, "wifi": 0xF1EB,
    "power-off": 0xF011, "sign-in": 0xF090,
}


def canvas(width, height):
    return Image.new("RGBA", (width * SCALE, height * SCALE), (0, 0, 0, 0))


def finish(image, name):
    width, height = image.size[0] // SCALE, image.size[1] // SCALE
    image.resize((width, height), Image.LANCZOS).save(os.path.join(OUT, name), optimize=True)
    print("wrote", name, width, "x", height)


def draw_glyph(image, glyph, colour, box, fill_ratio=0.86):
    """Draws one icon-font glyph centred in box (left, top, right, bottom), as large as fits."""
    left, top, right, bottom = box
    text = chr(FA[glyph])
    size = int((bottom - top) * fill_ratio)
    while size > 4:
        font = ImageFont.truetype(ICON_FONT, size)
        gl, gt, gr, gb = font.getbbox(text)
        if gr - gl <= (right - left) * fill_ratio and gb - gt <= (bottom - top) * fill_ratio:
            break
        size -= 2
    x = left + ((right - left) - (gr - gl)) / 2 - gl
    y = top + ((bottom - top) - (gb - gt)) / 2 - gt
    ImageDraw.Draw(image).text((x, y), text, font=font, fill=colour)


def glyph_icon(name, glyph, colour, size=32):
    image = canvas(size, size)
    draw_glyph(image, glyph, colour, (0, 0, size * SCALE, size * SCALE))
    finish(image, name)


def room_icon(name="room.png", size=32):
    """A door in its frame: the room a unit stands in."""
    s = SCALE
    image = canvas(size, size)
    d = ImageDraw.Draw(image)
    d.rounded_rectangle((6 * s, 2 * s, 26 * s, 30 * s), radius=2 * s, fill=DARK_BLUE)
    d.rounded_rectangle((9 * s, 5 * s, 23 * s, 30 * s), radius=1 * s, fill=GREEN)
    d.rectangle((11 * s, 8 * s, 21 * s, 15 * s), outline=(255, 255, 255, 120), width=s)
    d.rectangle((11 * s, 18 * s, 21 * s, 27 * s), outline=(255, 255, 255, 120), width=s)
    d.ellipse((18 * s, 15 * s, 21 * s, 18 * s), fill=WHITE)
    d.rectangle((3 * s, 29 * s, 29 * s, 31 * s), fill=DARK_BLUE)
    finish(image, name)


def floor_icon(name="floor.png", size=32):
    """Three storeys, the middle one picked out."""
    s = SCALE
    image = canvas(size, size)
    d = ImageDraw.Draw(image)
    for index, top in enumerate((3, 12, 21)):
        box = (3 * s, top * s, 29 * s, (top + 7) * s)
        if index == 1:
            d.rounded_rectangle(box, radius=2 * s, fill=TEAL)
            for x in (7, 12, 17, 22):
                d.rectangle((x * s, (top + 2) * s, (x + 3) * s, (top + 5) * s), fill=WHITE)
        else:
            d.rounded_rectangle(box, radius=2 * s, outline=TEAL, width=2 * s)
    finish(image, name)


def search_settings_icon(name="search_settings.png", size=32):
    """A magnifier with a small cog: the discovery settings."""
    s = SCALE
    image = canvas(size, size)
    draw_glyph(image, "search", BLUE, (0, 4 * s, 28 * s, 32 * s), fill_ratio=0.95)
    d = ImageDraw.Draw(image)
    d.ellipse((17 * s, 0, 32 * s, 15 * s), fill=WHITE)
    draw_glyph(image, "cog", ORANGE, (18 * s, 1 * s, 31 * s, 14 * s), fill_ratio=1.0)
    finish(image, name)


def user_login_icon(name="user_login.png", size=112):
    """The portrait above the password field: a person on a light blue disc."""
    s = SCALE
    image = canvas(size, size)
    d = ImageDraw.Draw(image)
    d.ellipse((2 * s, 2 * s, (size - 2) * s, (size - 2) * s), fill=(225, 238, 248, 255),
              outline=BLUE, width=3 * s)
    margin = size * 0.24
    draw_glyph(image, "user", BLUE, (margin * s, margin * s, (size - margin) * s, (size - margin * 0.8) * s),
               fill_ratio=1.0)
    finish(image, name)


def password_icon(name="password.png", size=32):
    image = canvas(size, size)
    draw_glyph(image, "lock", GREY, (0, 0, size * SCALE, size * SCALE), fill_ratio=0.8)
    finish(image, name)


def app_icon(name="orvix.png", size=128):
    """The program's icon: a display on a blue tile, with the link to its unit below."""
    s = SCALE
    image = canvas(size, size)
    d = ImageDraw.Draw(image)
    d.rounded_rectangle((4 * s, 4 * s, (size - 4) * s, (size - 4) * s), radius=24 * s, fill=BLUE)
    d.rounded_rectangle((4 * s, (size // 2) * s, (size - 4) * s, (size - 4) * s), radius=24 * s,
                        fill=DARK_BLUE)
    d.rectangle((4 * s, (size // 2) * s, (size - 4) * s, (size // 2 + 24) * s), fill=DARK_BLUE)
    draw_glyph(image, "television", WHITE, (18 * s, 14 * s, (size - 18) * s, (size - 34) * s),
               fill_ratio=1.0)
    for i, x in enumerate((44, 58, 72)):
        d.ellipse((x * s, 100 * s, (x + 10) * s, 110 * s), fill=WHITE if i != 1 else GREEN)
    finish(image, name)


def default_logo(name="default_logo.png", width=292, height=80):
    """Shown until the user uploads a logo of his own: the program's name beside its icon."""
    s = SCALE
    image = canvas(width, height)
    d = ImageDraw.Draw(image)
    d.rounded_rectangle((4 * s, 8 * s, 68 * s, 72 * s), radius=14 * s, fill=WHITE)
    draw_glyph(image, "television", BLUE, (12 * s, 14 * s, 60 * s, 64 * s), fill_ratio=0.95)
    big = ImageFont.truetype(BOLD_FONT, 40 * s)
    small = ImageFont.truetype(BOLD_FONT, 13 * s)
    d.text((80 * s, 6 * s), "ORVIX", font=big, fill=WHITE)
    d.text((82 * s, 54 * s), "HDMI OVER IP MANAGER", font=small, fill=(210, 228, 242, 255))
    finish(image, name)


def main():
    if not os.path.exists(ICON_FONT):
        sys.exit("missing " + ICON_FONT)
    glyph_icon("about.png", "info-circle", BLUE)
    glyph_icon("alloc_area.png", "map-marker", RED)
    glyph_icon("building.png", "building", BLUE)
    glyph_icon("change_logo.png", "picture", TEAL)
    glyph_icon("change_password.png", "key", ORANGE)
    glyph_icon("clean.png", "eraser", ORANGE)
    glyph_icon("contact.png", "envelope", BLUE)
    glyph_icon("delete.png", "trash", RED)
    glyph_icon("export.png", "upload", GREEN)
    glyph_icon("import.png", "download", BLUE)
    glyph_icon("setting.png", "cog", GREY)
    glyph_icon("ungroup.png", "ungroup", GREY)
    floor_icon()
    room_icon()
    search_settings_icon()
    user_login_icon()
    password_icon()
    app_icon()
    default_logo()
    # White glyphs for the icons of the blue buttons that the style sheet decorates.
    for name, glyph in (("btn_menu.png", "bars"), ("btn_search.png", "search"), ("btn_save.png", "floppy"),
                        ("btn_return.png", "arrow-left"), ("btn_refresh.png", "refresh"),
                        ("btn_scan.png", "wifi"), ("btn_power.png", "power-off"),
                        ("btn_display.png", "television"), ("btn_input.png", "sign-in")):
        glyph_icon(name, glyph, WHITE, size=20)


if __name__ == "__main__":
    main()
