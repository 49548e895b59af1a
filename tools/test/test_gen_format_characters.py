"""The table of format characters in sim/FormatCharacters.h: it agrees with the Unicode data
Python carries (every character Python calls Cf is in it; one in it Python does not call Cf is
one Python's older Unicode version has not assigned yet), and it is what the generator makes of
the ICU library when that carries the same Unicode version."""

import os
import re
import subprocess
import sys
import unicodedata
import unittest

sys.dont_write_bytecode = True  # keep the source folder clean
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import gen_format_characters as gen  # noqa: E402

CLANG_FORMAT = os.environ.get("CLANG_FORMAT", "clang-format")


def committed_text(header=gen.HEADER):
    return header.read_text(encoding="utf-8")


def committed_codes(header=gen.HEADER):
    """The code points of the ranges the committed `header` lists."""
    ranges = re.findall(r"\{0x([0-9a-f]+), 0x([0-9a-f]+)\}", committed_text(header))
    codes = set()
    for first, last in ranges:
        codes.update(range(int(first, 16), int(last, 16) + 1))
    return codes


def formatted(header, text):
    """`text`, a generated `header`, as clang-format formats it."""
    return subprocess.run(
        [CLANG_FORMAT, "--assume-filename=" + str(header)],
        input=text,
        capture_output=True,
        text=True,
        check=True,
    ).stdout


def version_of(text):
    return re.search(r"Unicode (\d+\.\d+\.\d+)", text).group(1)


def version_key(version):
    return tuple(int(part) for part in version.split("."))


class FormatCharactersTest(unittest.TestCase):
    def test_the_table_agrees_with_pythons_unicode_data(self):
        codes = committed_codes()
        self.assertIn(0x200D, codes)
        python_cf = {c for c in range(0x110000) if unicodedata.category(chr(c)) == "Cf"}
        if version_key(unicodedata.unidata_version) <= version_key(version_of(committed_text())):
            self.assertEqual(python_cf - codes, set(), "Cf characters missing from the table")
            for code in sorted(codes - python_cf):
                self.assertEqual(unicodedata.category(chr(code)), "Cn", hex(code))
        else:
            self.assertEqual(codes - python_cf, set(), "characters Cf no more")

    def test_the_table_is_the_generators_output_for_its_unicode_version(self):
        library, suffix = gen.icu()
        version = gen.unicode_version(library, suffix)
        if version != version_of(committed_text()):
            self.skipTest("ICU carries Unicode " + version)
        self.assertEqual(committed_text(), formatted(gen.HEADER, gen.generate()))


if __name__ == "__main__":
    unittest.main()
