"""Tests for the tools that make the sample assets: pad_image.py and
make_gbk_text.py. The rules the assets are packed by are the packer's
(tests/unit/pack_test.cpp).

Run from the repository root with
  python3 -m unittest discover -s tests/unit -p 'test_*.py'
or directly as python3 tests/unit/test_asset_tools.py.
"""
import struct
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
PAD_IMAGE = ROOT / "assets" / "pad_image.py"
MAKE_GBK_TEXT = ROOT / "assets" / "make_gbk_text.py"

# The size the packaged lesson program must have; small images are padded to
# a much smaller size in these tests to keep them quick.
PAD_SIZE = 4096

I386 = 0x14C


def pe_image(machine=I386, subsystem=2, magic=None, optional_size=None, e_lfanew=0x40):
    """A minimal PE header with no sections: just what the loader and the
    checker read."""
    if magic is None:
        magic = 0x10B if machine == I386 else 0x20B
    if optional_size is None:
        optional_size = 0xE0 if magic == 0x10B else 0xF0
    dos = bytearray(0x40)
    dos[0:2] = b"MZ"
    struct.pack_into("<I", dos, 0x3C, e_lfanew)
    dos += bytes(max(0, e_lfanew - len(dos)))
    coff = struct.pack("<HHIIIHH", machine, 0, 0, 0, 0, optional_size, 0x0102)
    optional = bytearray(optional_size)
    if optional_size >= 2:
        struct.pack_into("<H", optional, 0, magic)
    if optional_size >= 70:
        struct.pack_into("<H", optional, 68, subsystem)
    return bytes(dos[:e_lfanew]) + b"PE\0\0" + coff + bytes(optional)


def with_section(data, raw_pointer, raw_size):
    """`data` (from pe_image) with one section appended to its table."""
    out = bytearray(data)
    struct.pack_into("<H", out, 0x40 + 6, 1)
    section = bytearray(40)
    section[0:5] = b".text"
    struct.pack_into("<II", section, 16, raw_size, raw_pointer)
    return bytes(out + section)


def patched(data, offset, value):
    out = bytearray(data)
    out[offset:offset + len(value)] = value
    return bytes(out)


GOOD_I386 = pe_image(I386)

# Every way a bad file is refused, and what the person who runs the build is
# told. Each row: file name, its bytes (None: the file is not there), the tool
# that looks at it, and a fragment the one-line message must hold.
#   pad: pad_image.py IN OUT 4096
#   source: make_gbk_text.py IN OUT
BAD_FILES = [
    # padding the lesson program
    ("big.exe", GOOD_I386 + bytes(PAD_SIZE), "pad", f"larger than the target {PAD_SIZE}"),
    ("notpe.exe", b"just some bytes" * 10, "pad", "not a Windows program"),
    ("nope.exe", patched(GOOD_I386, 0x40, b"PX"), "pad", "no PE signature"),
    ("cut.exe", with_section(GOOD_I386, 0x200, 0x1000), "pad", "sections end at byte 4608"),
    ("gone.exe", None, "pad", "cannot read"),
    # converting the documents
    ("euro.utf8", "价格\n100 €\n".encode(), "source", "line 2, column 5: '€' (U+20AC) has no GBK form"),
    ("emoji.utf8", "好\n\n😀\n".encode(), "source", "line 3, column 1"),
    ("bom.utf8", "\ufeff投稿\n".encode(), "source", "byte-order mark"),
    ("crlf.utf8", "投稿\r\n".encode(), "source", "line 1 has a CR"),
    ("nul.utf8", "a\nb\0\n".encode(), "source", "line 2 has a NUL"),
    ("latin1.utf8", "caf\u00e9\n".encode("latin-1"), "source", "not valid UTF-8 at byte 3"),
    ("empty.utf8", b"", "source", "is empty"),
]


def run(script, *args):
    return subprocess.run([sys.executable, str(script), *map(str, args)],
                          capture_output=True, text=True, encoding="utf-8")


class BadFiles(unittest.TestCase):
    def test_every_bad_file_is_refused_with_its_message(self):
        with tempfile.TemporaryDirectory() as tmp:
            tmp = Path(tmp)
            for name, data, kind, fragment in BAD_FILES:
                with self.subTest(file=name, kind=kind):
                    path = tmp / name
                    if data is not None:
                        path.write_bytes(data)
                    self._writer(path, kind, fragment)

    def _writer(self, path, kind, fragment):
        out = path.with_name(path.name + ".out")
        tmp_out = out.with_name(out.name + ".tmp")
        # What a previous build left behind must survive a failed run.
        out.write_bytes(b"previous build")
        if kind == "pad":
            result = run(PAD_IMAGE, path, out, PAD_SIZE)
        else:
            result = run(MAKE_GBK_TEXT, path, out)
        self._one_line_from(result, path, fragment)
        self.assertEqual(out.read_bytes(), b"previous build")
        self.assertFalse(tmp_out.exists())

    def _one_line_from(self, result, path, fragment):
        self.assertEqual(result.returncode, 1, result.stderr)
        self.assertEqual(result.stdout, "")
        lines = result.stderr.splitlines()
        self.assertEqual(len(lines), 1, result.stderr)
        self.assertTrue(lines[0].startswith(f"{path}: "), lines[0])
        self.assertIn(fragment, lines[0])


class SampleDocuments(unittest.TestCase):
    def setUp(self):
        self._tmp = tempfile.TemporaryDirectory()
        self.tmp = Path(self._tmp.name)

    def tearDown(self):
        self._tmp.cleanup()

    def test_shipped_documents_convert_to_the_exact_files_the_launcher_writes(self):
        for name in ("tougao", "shuoming"):
            with self.subTest(document=name):
                source = ROOT / "assets" / f"{name}.txt.utf8"
                lines = source.read_text(encoding="utf-8").splitlines()
                self.assertTrue(lines, source)
                out = self.tmp / f"{name}.txt"
                result = run(MAKE_GBK_TEXT, source, out)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertEqual(result.stderr, "")
                self.assertFalse(out.with_name(out.name + ".tmp").exists())
                data = out.read_bytes()
                self.assertEqual(data.decode("gbk"), "".join(line + "\r\n" for line in lines))
                self.assertEqual(data.split(b"\r\n")[-1], b"")
                self.assertEqual(data.count(b"\r\n"), len(lines))
                self.assertNotIn(b"\n", data.replace(b"\r\n", b""))
                self.assertNotIn(b"\r", data.replace(b"\r\n", b""))
                self.assertFalse(data.startswith((b"\xef\xbb\xbf", b"\xff\xfe", b"\xfe\xff")))

    def test_conversion_keeps_the_text_and_ends_the_last_line_too(self):
        source = self.tmp / "a.utf8"
        out = self.tmp / "a.txt"
        for text in ("第一行\n\n第三行 abc\n", "第一行\n\n第三行 abc"):
            with self.subTest(text=text):
                source.write_bytes(text.encode("utf-8"))
                self.assertEqual(run(MAKE_GBK_TEXT, source, out).returncode, 0)
                self.assertEqual(out.read_bytes(), "第一行\r\n\r\n第三行 abc\r\n".encode("gbk"))


class Padding(unittest.TestCase):
    def setUp(self):
        self._tmp = tempfile.TemporaryDirectory()
        self.tmp = Path(self._tmp.name)
        # A section whose raw data runs to the end of the image, as in a
        # linked and stripped program.
        head = with_section(GOOD_I386, 0x200, 0x200)
        self.image = head + bytes(0x200 - len(head)) + bytes(range(256)) * 2
        self.source = self.tmp / "lesson.exe"
        self.source.write_bytes(self.image)

    def tearDown(self):
        self._tmp.cleanup()

    def pad(self, out, size):
        result = run(PAD_IMAGE, self.source, out, size)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stderr, "")
        return out.read_bytes()

    def test_padded_program_has_the_exact_size_and_is_unchanged_in_front(self):
        for size in (len(self.image), len(self.image) + 1, 100_000, 1_048_577 + len(self.image)):
            with self.subTest(size=size):
                data = self.pad(self.tmp / "padded.exe", size)
                self.assertEqual(len(data), size)
                self.assertEqual(data[:len(self.image)], self.image)
                self.assertFalse((self.tmp / "padded.exe.tmp").exists())

    def test_two_runs_give_the_same_bytes(self):
        first = self.pad(self.tmp / "first.exe", 300_000)
        second = self.pad(self.tmp / "second.exe", 300_000)
        self.assertEqual(first, second)

    def test_bad_size_argument_writes_nothing(self):
        out = self.tmp / "padded.exe"
        for size in ("0", "-5", "big"):
            with self.subTest(size=size):
                result = run(PAD_IMAGE, self.source, out, size)
                self.assertEqual(result.returncode, 2)
                self.assertIn("SIZE", result.stderr)
                self.assertFalse(out.exists())


if __name__ == "__main__":
    unittest.main()
