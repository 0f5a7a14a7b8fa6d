#!/usr/bin/python3
"""Fonts that give each Orbisk program under Wine the text measures of its own device.

    wine-fonts.py desktop|pocket FONTS_DIR [--tahoma FILE] [--narrow FILE]

writes the faces of that program's device into FONTS_DIR, a Wine prefix's
drive_c/windows/Fonts, where Wine finds them at the next start of a program.

- desktop: a Taiwanese PC answers the status view's 10-point Big5 request, which names no face,
  with PMingLiU, whose Latin letters are narrow and whose line is no taller than the point
  size. Wine has no Big5 font and falls back to Liberation Sans, a fifth wider and two pixels
  taller, so "Acquiring: No Fix" loses its last letters. The face written here is Liberation
  Sans Narrow with PMingLiU's line (ascent 0.8, descent 0.2 of the em) that declares the Big5
  code page, so that Wine picks it for that request and only for requests of that code page.
- pocket: a Pocket PC's system font, the font of every control, dialog and view that selects
  none, is Tahoma at 11 pixels. Wine's stock system font asks for "System", 16 pixels high and
  bold, and gets its 16-pixel raster font, too tall for the view's 12-pixel latitude and too
  wide for the signal figures. The two faces written here are a family "System" made from
  Wine's Tahoma: a face marked bold whose line is 16/11 of the em, so that the stock request
  draws Tahoma's regular strokes at 11 pixels, and a regular face at Tahoma's own measures for
  the dialogs' "System" fonts. Wine prefers a scalable face to its raster one of the same
  weight, so the raster "System" can stay in the prefix.

Needs fontTools and ttfautohint (Debian: python3-fonttools, ttfautohint).
"""

import argparse
import os
import shutil
import subprocess
import sys

try:
    from fontTools.ttLib import TTFont
except ImportError:
    sys.exit("wine-fonts: needs fontTools (Debian: apt-get install python3-fonttools)")

BIG5_CODE_PAGE_BIT = 1 << 20  # OS/2 ulCodePageRange1: 950, Chinese (Traditional)
FS_SELECTION_ITALIC, FS_SELECTION_BOLD, FS_SELECTION_REGULAR = 0x01, 0x20, 0x40
MAC_STYLE_BOLD = 0x01


def rename(font, family, style, full, postscript):
    for record in font["name"].names:
        if record.nameID in (1, 16):
            record.string = family
        elif record.nameID in (2, 17):
            record.string = style
        elif record.nameID == 3:
            record.string = "Orbisk: " + full
        elif record.nameID == 4:
            record.string = full
        elif record.nameID == 6:
            record.string = postscript


def set_line(font, ascent, descent):
    """The line Windows measures (usWin*) and the one FreeType falls back on (hhea)."""
    os2, hhea = font["OS/2"], font["hhea"]
    os2.usWinAscent, os2.usWinDescent = ascent, descent
    hhea.ascent, hhea.descent, hhea.lineGap = ascent, -descent, 0


def set_weight(font, bold):
    os2, head = font["OS/2"], font["head"]
    os2.usWeightClass = 700 if bold else 400
    os2.fsSelection &= ~(FS_SELECTION_ITALIC | FS_SELECTION_BOLD | FS_SELECTION_REGULAR)
    os2.fsSelection |= FS_SELECTION_BOLD if bold else FS_SELECTION_REGULAR
    head.macStyle = (head.macStyle & ~MAC_STYLE_BOLD) | (MAC_STYLE_BOLD if bold else 0)


def outlines_only(font):
    """Wine's Tahoma carries bitmaps for small sizes, with advances of their own; Wine draws
    with them where the size matches but measures (text extents, glyph metrics) from the
    outlines, so that a line drawn in one call and the same line placed by its measured
    advances differ by pixels. Its outlines have no hinting of their own either, and unhinted
    they are placed a pixel apart from their measures here and there; hinted() gives them
    hinting."""
    for table in ("EBDT", "EBLC", "EBSC", "BDF "):
        if table in font:
            del font[table]


def hinted(path):
    """The face at `path` with hinting of its own, and Tahoma's own choice of where to smooth
    (not below 17 pixels: the device's text is black and white), which ttfautohint replaces."""
    autohint = shutil.which("ttfautohint")
    if not autohint:
        sys.exit("wine-fonts: needs ttfautohint (Debian: apt-get install ttfautohint)")
    subprocess.run([autohint, "--hinting-range-max=50", path, path + ".hinted"], check=True)
    face = TTFont(path + ".hinted", recalcTimestamp=False)
    face["gasp"] = TTFont(path)["gasp"]
    face.save(path)
    os.remove(path + ".hinted")


def desktop_faces(narrow):
    font = TTFont(narrow, recalcTimestamp=False)
    em = font["head"].unitsPerEm
    set_line(font, round(em * 0.8), round(em * 0.2))
    font["OS/2"].ulCodePageRange1 |= BIG5_CODE_PAGE_BIT
    rename(font, "Orbisk Big5 Narrow", "Regular", "Orbisk Big5 Narrow", "OrbiskBig5Narrow")
    yield "orbisk-big5-narrow.ttf", font, False


def pocket_faces(tahoma):
    # The device's system font: Tahoma at 11 pixels (8 points). Wine asks for a 16-pixel line.
    device_pixels, stock_line, stock_width = 11, 16, 7
    regular = TTFont(tahoma, recalcTimestamp=False)
    outlines_only(regular)
    set_weight(regular, bold=False)
    rename(regular, "System", "Regular", "Orbisk Pocket PC System", "OrbiskPocketSystem")
    yield "orbisk-pocket-system.ttf", regular, True

    stock = TTFont(tahoma, recalcTimestamp=False)
    outlines_only(stock)
    em = stock["head"].unitsPerEm
    # The baseline a pixel above Tahoma's own, at 10 of the 11 pixels: the view's 12-pixel
    # latitude box then holds what its hinted glyphs (the ampersand of a corrupt hemisphere
    # among them) reach below the baseline.
    ascent = round(em * (device_pixels - 1) / device_pixels)
    set_line(stock, ascent, round(em * stock_line / device_pixels) - ascent)
    # The stock request also asks for characters 7 pixels wide on average, and Wine stretches
    # a face whose average at that size is anything else, Tahoma's 6.6 pixels to 7 among them.
    stock["OS/2"].xAvgCharWidth = -(-em * stock_width // device_pixels)
    set_weight(stock, bold=True)
    rename(stock, "System", "Bold", "Orbisk Pocket PC System Bold", "OrbiskPocketSystem-Bold")
    yield "orbisk-pocket-system-stock.ttf", stock, True


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("program", choices=("desktop", "pocket"))
    parser.add_argument("fonts_dir")
    parser.add_argument("--tahoma", default="/usr/share/wine/fonts/tahoma.ttf",
                        help="Wine's Tahoma (package fonts-wine)")
    parser.add_argument("--narrow",
                        default="/usr/share/fonts/truetype/liberation/LiberationSansNarrow-Regular.ttf",
                        help="Liberation Sans Narrow (package fonts-liberation)")
    args = parser.parse_args()

    source = args.narrow if args.program == "desktop" else args.tahoma
    if not os.path.isfile(source):
        sys.exit("wine-fonts: no %s (%s)" % (source, "fonts-liberation" if args.program == "desktop" else "fonts-wine"))
    faces = desktop_faces(source) if args.program == "desktop" else pocket_faces(source)
    os.makedirs(args.fonts_dir, exist_ok=True)
    for name, font, needs_hinting in faces:
        path = os.path.join(args.fonts_dir, name)
        font.save(path + ".tmp")
        if needs_hinting:
            hinted(path + ".tmp")
        os.replace(path + ".tmp", path)


if __name__ == "__main__":
    main()
