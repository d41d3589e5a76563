#!/usr/bin/python3
"""Derives "Inter Tabular" from one Inter face: the same face, whose ten digits are its own tabular
figures, under a family name of its own.

Qt 6.4 cannot switch a font's features on at the point of use, so figures that must line up in
columns (counts, byte figures) are set in this face instead. The character map of 0-9 points at the
glyphs Inter's `tnum` substitution gives for them; every other character, glyph, metric and
feature is Inter's own. Inter's licence (OFL 1.1) declares no reserved font name, and a derived
face must not pass itself off as the original, so it is named "Inter Tabular".

usage: tabular_digits.py IN.otf OUT.otf
"""

import sys

try:
    from fontTools.ttLib import TTFont
except ImportError:
    sys.exit("tabular_digits: fontTools is missing (Debian package python3-fonttools; run tools/setup)")

FAMILY = "Inter Tabular"
DIGITS = [ord(c) for c in "0123456789"]


def tabular_substitutes(font):
    """Glyph name -> tabular glyph name, from the single substitutions of the face's tnum feature."""
    gsub = font["GSUB"].table
    mapping = {}
    for record in gsub.FeatureList.FeatureRecord:
        if record.FeatureTag != "tnum":
            continue
        for index in record.Feature.LookupListIndex:
            lookup = gsub.LookupList.Lookup[index]
            for sub in lookup.SubTable:
                if lookup.LookupType == 7:  # an extension wrapping the real subtable
                    sub = sub.ExtSubTable
                for source, target in getattr(sub, "mapping", {}).items():
                    mapping.setdefault(source, target)
    return mapping


def point_digits_at_tabular_glyphs(font):
    substitutes = tabular_substitutes(font)
    best = font.getBestCmap()
    wanted = {}
    for code in DIGITS:
        glyph = best.get(code)
        if glyph not in substitutes:
            sys.exit(f"tabular_digits: the face has no tabular form of U+{code:04X}")
        wanted[code] = substitutes[glyph]
    # Inter's heavier faces draw one tabular figure (the 4) a few units narrower than the others:
    # it takes the advance most of them share, so columns line up to the pixel at any size.
    hmtx = font["hmtx"]
    advances = [hmtx[g][0] for g in wanted.values()]
    common = max(set(advances), key=advances.count)
    upem = font["head"].unitsPerEm
    for glyph in set(wanted.values()):
        advance, left = hmtx[glyph]
        if abs(advance - common) > upem // 100:
            sys.exit(f"tabular_digits: tabular glyph {glyph} is {advance} wide where the others are {common}")
        hmtx[glyph] = (common, left)
    for table in font["cmap"].tables:
        if table.isUnicode():
            for code, glyph in wanted.items():
                if code in table.cmap:
                    table.cmap[code] = glyph


def rename(font):
    """Every name that says Inter says Inter Tabular; the rest (style, copyright, licence) stays."""
    for record in font["name"].names:
        text = record.toUnicode()
        if record.nameID in (1, 4, 16) and text.startswith("Inter"):
            record.string = FAMILY + text[len("Inter"):]
        elif record.nameID in (3, 6) and text.startswith("Inter-"):
            record.string = "InterTabular-" + text[len("Inter-"):]
    if "CFF " in font:
        cff = font["CFF "].cff
        top = cff.topDictIndex[0]
        cff.fontNames = ["InterTabular-" + n[len("Inter-"):] if n.startswith("Inter-") else n for n in cff.fontNames]
        for key in ("FamilyName", "FullName"):
            value = getattr(top, key, None)
            if value and value.startswith("Inter"):
                setattr(top, key, FAMILY + value[len("Inter"):])


def main(argv):
    if len(argv) != 3:
        sys.exit(__doc__.strip().splitlines()[-1])
    font = TTFont(argv[1])
    point_digits_at_tabular_glyphs(font)
    rename(font)
    font.save(argv[2])


if __name__ == "__main__":
    main(sys.argv)
