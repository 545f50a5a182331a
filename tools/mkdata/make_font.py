#!/usr/bin/python3
"""Subsets a Debian CJK font down to the supplementary-plane characters the
corpus uses and names the result "Veltar補字".

usage: make_font.py CODEPOINTS_FILE OUT.ttf SOURCE_FONT...

CODEPOINTS_FILE holds one hexadecimal code point per line. Every source font
is tried in turn for each character. Prints the number of glyphs kept and
lists the characters no source font has on stderr (they are not fatal: the
reading pane falls back to its other fonts). SOURCE_DATE_EPOCH keeps the
font's timestamps fixed so the output is byte-identical from run to run.

Opening a whole Hanazono font takes fontforge 2.6 GB and three seconds, so
each source is first cut down (with fontTools, when it is installed) to the
wanted characters; fontforge then copies from that small font, and the
outlines, metrics and names it copies, hence the output's bytes, are the
same as from the whole font.
"""
import os
import sys
import tempfile

import fontforge

try:
    import logging
    from fontTools import subset as ft_subset
    from fontTools.ttLib import TTFont
except ImportError:  # the whole source font is opened instead
    ft_subset = None
else:
    # It names every table it passes through unchanged (BASE, FFTM).
    logging.getLogger("fontTools").setLevel(logging.ERROR)


def cut_down(path, wanted, folder):
    """A copy of the font at `path` holding only the characters of `wanted`
    it has (with every table kept), or `path` itself without fontTools."""
    if ft_subset is None:
        return path
    options = ft_subset.Options()
    options.notdef_outline = True
    options.glyph_names = True
    options.hinting = True
    options.layout_features = []
    options.name_IDs = ["*"]
    options.drop_tables = []
    options.ignore_missing_unicodes = True
    font = TTFont(path, lazy=True)
    subsetter = ft_subset.Subsetter(options)
    subsetter.populate(unicodes=wanted)
    subsetter.subset(font)
    out = os.path.join(folder, "%d.ttf" % len(os.listdir(folder)))
    font.save(out)
    font.close()
    return out

FAMILY = "Veltar補字"


def main():
    if len(sys.argv) < 4:
        sys.stderr.write(__doc__)
        return 2
    wanted = []
    with open(sys.argv[1], encoding="ascii") as f:
        for line in f:
            line = line.strip()
            if line:
                wanted.append(int(line, 16))
    out = sys.argv[2]
    sources = sys.argv[3:]

    font = None
    remaining = set(wanted)
    scratch = tempfile.TemporaryDirectory()
    for path in sources:
        if not remaining and font is not None:
            break
        src = fontforge.open(cut_down(path, sorted(remaining), scratch.name))
        have = [cp for cp in sorted(remaining) if cp in src]
        if font is None:
            font = fontforge.font()
            font.encoding = "UnicodeFull"
            font.em = src.em
            font.ascent = src.ascent
            font.descent = src.descent
        # One copy and one paste for all of them: each paste walks every
        # slot of the target's encoding (all of Unicode), so a paste per
        # character took seconds. The glyphs land in the same slots, in the
        # same order, as they would one at a time.
        if have:
            src.selection.select(*have)
            src.copy()
            font.selection.select(*have)
            font.paste()
        for cp in have:
            font[cp].glyphname = "u%04X" % cp
        remaining -= set(have)
        src.close()
    scratch.cleanup()

    font.fontname = "VeltarBuzi"
    font.familyname = FAMILY
    font.fullname = FAMILY
    font.copyright = "Glyphs from the Hanazono fonts (GlyphWiki); see /usr/share/doc/fonts-hanazono"
    font.version = "1.0"
    lang = 0x404  # Chinese (Taiwan): the family name the reading pane asks for
    font.appendSFNTName(lang, "Family", FAMILY)
    font.appendSFNTName(lang, "Fullname", FAMILY)
    font.appendSFNTName(0x409, "Family", FAMILY)
    font.appendSFNTName(0x409, "Fullname", FAMILY)
    tmp = out[:-4] + ".part.ttf" if out.endswith(".ttf") else out + ".part.ttf"
    font.generate(tmp, flags=("opentype", "omit-instructions"))
    os.replace(tmp, out)
    print(len(wanted) - len(remaining))
    if remaining:
        sys.stderr.write("make_font: no glyph for %d characters: %s\n" % (
            len(remaining), " ".join("U+%X" % cp for cp in sorted(remaining)[:20])))
    return 0


if __name__ == "__main__":
    sys.exit(main())
