"""The table of default-ignorable code points in sim/DefaultIgnorables.h: it holds the invisible
characters outside the category Cf that the runner escapes (U+034F, U+3164, U+FE0F, ...), not the
visible format characters (U+0600), and it is what the generator makes of the ICU library when
that carries the same Unicode version."""

import os
import sys
import unittest

sys.dont_write_bytecode = True  # keep the source folder clean
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import gen_default_ignorables as gen  # noqa: E402
from test_gen_format_characters import committed_codes, committed_text, formatted  # noqa: E402


class DefaultIgnorablesTest(unittest.TestCase):
    def test_the_table_holds_the_invisible_characters_outside_cf(self):
        codes = committed_codes(gen.HEADER)
        for code in (0x034F, 0x115F, 0x3164, 0xFE00, 0xFE0F, 0xFFA0, 0xE0000, 0xE0FFF, 0x200D):
            self.assertIn(code, codes, hex(code))
        for code in (0x0041, 0x0600, 0x00A0, 0x2028, 0x1F600, 0xE1000):
            self.assertNotIn(code, codes, hex(code))

    def test_the_table_is_the_generators_output_for_its_unicode_version(self):
        library, suffix = gen.formats.icu()
        version = gen.formats.unicode_version(library, suffix)
        if version not in committed_text(gen.HEADER):
            self.skipTest("ICU carries Unicode " + version)
        self.assertEqual(committed_text(gen.HEADER), formatted(gen.HEADER, gen.generate()))


if __name__ == "__main__":
    unittest.main()
