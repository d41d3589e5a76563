#!/usr/bin/python3
"""Checks the faces the build derived with tabular_digits.py against the Inter faces they came from:
digits of one advance that are Inter's own tabular glyphs, every other character as in Inter, and
names that say Inter Tabular. Also checks that the step says what is wrong when fontTools is absent.

usage: tabular_digits_test.py INTER_DIR DERIVED_DIR FACE...
"""

import os
import subprocess
import sys
import tempfile
import unittest

from fontTools.ttLib import TTFont

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import tabular_digits  # noqa: E402

INTER_DIR, DERIVED_DIR, FACES = sys.argv[1], sys.argv[2], sys.argv[3:]
DIGITS = "0123456789"
OTHERS = "AHOWaegmn.,:-%/ ()"


class DerivedFaces(unittest.TestCase):
    def pairs(self):
        self.assertTrue(FACES)
        for face in FACES:
            yield face, TTFont(os.path.join(INTER_DIR, f"Inter-{face}.otf")), TTFont(
                os.path.join(DERIVED_DIR, f"InterTabular-{face}.otf"))

    def test_digits_are_inters_tabular_glyphs_of_one_advance(self):
        for face, inter, derived in self.pairs():
            with self.subTest(face=face):
                tnum = tabular_digits.tabular_substitutes(inter)
                before, after = inter.getBestCmap(), derived.getBestCmap()
                advances = set()
                for d in DIGITS:
                    self.assertEqual(after[ord(d)], tnum[before[ord(d)]])
                    advances.add(derived["hmtx"][after[ord(d)]][0])
                self.assertEqual(len(advances), 1)
                # The advance most of Inter's tabular figures have (its 4 is a few units short in
                # the heavier faces).
                theirs = [inter["hmtx"][tnum[before[ord(d)]]][0] for d in DIGITS]
                self.assertEqual(advances, {max(set(theirs), key=theirs.count)})
                # Inter's own digits differ, so the face really changed something.
                self.assertGreater(len({inter["hmtx"][before[ord(d)]][0] for d in DIGITS}), 1)

    def test_everything_else_is_inters(self):
        for face, inter, derived in self.pairs():
            with self.subTest(face=face):
                before, after = inter.getBestCmap(), derived.getBestCmap()
                self.assertEqual(set(before), set(after))
                for c in OTHERS:
                    self.assertEqual(after[ord(c)], before[ord(c)])
                    self.assertEqual(derived["hmtx"][after[ord(c)]], inter["hmtx"][before[ord(c)]])
                self.assertEqual(derived["OS/2"].usWeightClass, inter["OS/2"].usWeightClass)

    def test_names_say_inter_tabular(self):
        for face, inter, derived in self.pairs():
            with self.subTest(face=face):
                name = derived["name"]
                family = name.getDebugName(16) or name.getDebugName(1)
                self.assertEqual(family, "Inter Tabular")
                self.assertTrue(name.getDebugName(6).startswith("InterTabular-"))
                for record in name.names:
                    if record.nameID in (1, 3, 4, 6, 16):
                        self.assertIn("Tabular", record.toUnicode())
                self.assertEqual(name.getDebugName(0), inter["name"].getDebugName(0))  # copyright kept
                self.assertEqual(derived["CFF "].cff.topDictIndex[0].FamilyName, "Inter Tabular")

    def test_without_fonttools_the_step_says_so(self):
        with tempfile.TemporaryDirectory() as work:
            # -I -S: no site folders, so the system's fontTools cannot be imported.
            run = subprocess.run(
                [sys.executable, "-I", "-S", os.path.join(HERE, "tabular_digits.py"),
                 os.path.join(INTER_DIR, f"Inter-{FACES[0]}.otf"), os.path.join(work, "out.otf")],
                capture_output=True, text=True)
            self.assertNotEqual(run.returncode, 0)
            self.assertIn("fontTools is missing (Debian package python3-fonttools", run.stderr)
            self.assertFalse(os.path.exists(os.path.join(work, "out.otf")))


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0]], verbosity=2)
