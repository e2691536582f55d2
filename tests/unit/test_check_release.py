"""Tests for content/check_release.py, the facts a shipped launcher must have.

The fixtures are small PE32 files laid out the way the launcher is linked
(file alignment equal to section alignment, so an address is its own file
offset), each with one fault. The real launcher is checked by the release
command, which tests/release/reproducible_release.sh runs.
"""
import struct
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
CHECK_RELEASE = ROOT / "content" / "check_release.py"

sys.path.insert(0, str(CHECK_RELEASE.parent))
import check_release  # noqa: E402  (lives in content/, beside check_asset.py)

I386 = 0x14C
AMD64 = 0x8664
RT_ICON = 3
PAGE = 0x1000
IDATA, RSRC, LESSON = PAGE, 2 * PAGE, 3 * PAGE

TUTORIAL = b"MZ" + bytes(range(256)) * 3
NOTICE = "投稿须知\r\n".encode("gbk")
NOTES = "教程说明\r\n第二行\r\n".encode("gbk")
ASSETS = [("tutorial image", "velto77.exe", TUTORIAL),
          ("submission notice", "tougao.txt", NOTICE),
          ("tutorial notes", "shuoming.txt", NOTES)]

LAUNCHER_DLLS = ("GDI32.dll", "KERNEL32.dll", "msvcrt.dll", "ole32.dll", "OLEAUT32.dll",
                 "SHELL32.dll", "USER32.dll")
LAUNCHER_RESOURCES = ((RT_ICON, 1), (check_release.RT_GROUP_ICON, "DEFAULT_ICON"))


def page_padded(data):
    return data + bytes(-len(data) % PAGE)


def import_section(dlls):
    """Import descriptors (name and first thunk only), a null one, the names."""
    names = bytearray()
    descriptors = bytearray()
    names_at = IDATA + 20 * (len(dlls) + 1)
    for dll in dlls:
        descriptors += struct.pack("<12xII", names_at + len(names), IDATA)
        names += dll.encode("ascii") + b"\0"
    return bytes(descriptors + bytes(20) + names)


def resource_section(resources):
    """A root directory of types, each a directory of its resources' names or
    ids; the leaves below them are never read by the check."""
    types = {}
    for kind, name in resources:
        types.setdefault(kind, []).append(name)
    strings = bytearray()
    strings_at = 16 + 8 * len(types) + sum(16 + 8 * len(names) for names in types.values())

    def key(value):
        if isinstance(value, int):
            return value
        offset = strings_at + len(strings)
        strings.extend(struct.pack("<H", len(value)) + value.encode("utf-16-le"))
        return check_release.HIGH_BIT | offset

    def directory(keys, targets):
        named = sum(isinstance(k, str) for k in keys)
        out = struct.pack("<12xHH", named, len(keys) - named)
        for k, target in zip(keys, targets):
            out += struct.pack("<II", key(k), target)
        return out

    subdirectories = bytearray()
    offsets = []
    for names in types.values():
        offsets.append(16 + 8 * len(types) + len(subdirectories))
        subdirectories += directory(names, [0] * len(names))
    root = directory(list(types), [check_release.HIGH_BIT | o for o in offsets])
    return bytes(root + subdirectories + strings)


def lesson_section(*blocks, marker=1):
    """The blocks as content/embedded_blocks.S lays them out."""
    out = b""
    for block in blocks:
        out = page_padded(out) + struct.pack("<II", marker, len(block)) + block
    return out


def launcher_image(machine=I386, magic=0x10B, subsystem=2, dlls=LAUNCHER_DLLS,
                   resources=LAUNCHER_RESOURCES, lesson=lesson_section(TUTORIAL, NOTICE, NOTES),
                   import_address=IDATA):
    sections = [(b".idata", IDATA, import_section(dlls)),
                (b".rsrc", RSRC, resource_section(resources))]
    if lesson is not None:
        sections.append((b".lesson", LESSON, lesson))
    dos = bytearray(0x40)
    dos[0:2] = b"MZ"
    struct.pack_into("<I", dos, 0x3C, 0x40)
    coff = struct.pack("<HHIIIHH", machine, len(sections), 0, 0, 0, 0xE0, 0x0102)
    optional = bytearray(0xE0)
    struct.pack_into("<H", optional, 0, magic)
    struct.pack_into("<H", optional, 68, subsystem)
    struct.pack_into("<I", optional, 92, 16)
    struct.pack_into("<II", optional, 96 + 8 * check_release.IMPORT_DIRECTORY, import_address, 1)
    struct.pack_into("<II", optional, 96 + 8 * check_release.RESOURCE_DIRECTORY, RSRC, 1)
    table = b"".join(struct.pack("<8sIIII16x", name, len(data), address, len(page_padded(data)), address)
                     for name, address, data in sections)
    image = page_padded(bytes(dos) + b"PE\0\0" + coff + bytes(optional) + table)
    for _, _, data in sections:
        image += page_padded(data)
    return image


def patched(data, offset, value):
    out = bytearray(data)
    out[offset:offset + len(value)] = value
    return bytes(out)


GOOD = launcher_image()
NOTES_BLOCK = LESSON + 2 * PAGE

# Each row: what is wrong, the launcher's bytes, and one fragment for every
# line the check must report (no other line may come).
BAD_LAUNCHERS = [
    ("console program", launcher_image(subsystem=3),
     ["subsystem is 3 (Windows console), expected 2 (Windows GUI)"]),
    ("64-bit program", launcher_image(machine=AMD64),
     ["machine is 0x8664 (amd64), expected 0x14C (i386)"]),
    ("PE32+ header", launcher_image(magic=0x20B), ["magic is 0x20B, expected 0x10B (PE32)"]),
    ("a DLL of its own", launcher_image(dlls=LAUNCHER_DLLS + ("zlib1.dll",)),
     ["not Windows' own: zlib1.dll"]),
    ("linked without -static", launcher_image(dlls=("KERNEL32.dll", "libstdc++-6.dll", "libgcc_s_dw2-1.dll")),
     ["not Windows' own: libstdc++-6.dll, libgcc_s_dw2-1.dll"]),
    ("a manifest", launcher_image(resources=LAUNCHER_RESOURCES + ((check_release.RT_MANIFEST, 1),)),
     ["has a manifest resource (type 24)"]),
    ("a version resource", launcher_image(resources=LAUNCHER_RESOURCES + ((check_release.RT_VERSION, 1),)),
     ["has a version resource (type 16)"]),
    ("icon under another name", launcher_image(resources=((RT_ICON, 1), (check_release.RT_GROUP_ICON, "APP"))),
     ["no icon group named DEFAULT_ICON (icon groups found: APP)"]),
    ("icon by number", launcher_image(resources=((RT_ICON, 1), (check_release.RT_GROUP_ICON, 1))),
     ["icon groups found: 1)"]),
    ("no resources", launcher_image(resources=()), ["icon groups found: none)"]),
    ("no blocks", launcher_image(lesson=None), ["has no .lesson section"]),
    ("documents swapped", launcher_image(lesson=lesson_section(TUTORIAL, NOTES, NOTICE)),
     [f"the submission notice block is {len(NOTES)} bytes, its file tougao.txt is {len(NOTICE)}",
      f"the tutorial notes block is {len(NOTICE)} bytes, its file shuoming.txt is {len(NOTES)}"]),
    ("one byte changed", launcher_image(lesson=lesson_section(TUTORIAL, NOTICE, patched(NOTES, 3, b"?"))),
     ["the tutorial notes block differs from its file shuoming.txt at byte 3"]),
    ("marker 0", launcher_image(lesson=lesson_section(TUTORIAL, NOTICE, NOTES, marker=0)),
     ["tutorial image block's marker is 0", "submission notice block's marker is 0",
      "tutorial notes block's marker is 0"]),
    ("last block left out", launcher_image(lesson=lesson_section(TUTORIAL, NOTICE)),
     ["the tutorial notes block is missing"]),
    ("length past the section", patched(GOOD, NOTES_BLOCK + 4, struct.pack("<I", PAGE)),
     ["the tutorial notes block's length 4096 runs past the end of .lesson"]),
    ("import table nowhere", launcher_image(import_address=0x900000),
     ["the imports cannot be read: address 0x900000 lies in no section's data"]),
    ("cut after the headers", GOOD[:PAGE],
     ["the section table cannot be read: section .idata ends at 0x2000, past the end of the 4096-byte file"]),
]


def run(*args):
    return subprocess.run([sys.executable, str(CHECK_RELEASE), *map(str, args)],
                          capture_output=True, text=True, encoding="utf-8")


class ReleaseFacts(unittest.TestCase):
    def test_a_launcher_with_every_fact_passes(self):
        self.assertEqual(check_release.release_problems(GOOD, ASSETS), [])

    def test_every_missing_fact_is_reported(self):
        for fault, data, fragments in BAD_LAUNCHERS:
            with self.subTest(fault=fault):
                problems = check_release.release_problems(data, ASSETS)
                self.assertEqual(len(problems), len(fragments), problems)
                for problem, fragment in zip(problems, fragments):
                    self.assertIn(fragment, problem)

    def test_command_names_the_launcher_in_each_line_and_fails(self):
        with tempfile.TemporaryDirectory() as tmp:
            tmp = Path(tmp)
            assets = []
            for _, name, data in ASSETS:
                assets.append(tmp / name)
                assets[-1].write_bytes(data)
            launcher = tmp / "launcher.exe"
            launcher.write_bytes(GOOD)
            self.assertEqual(run(launcher, *assets).returncode, 0)
            self.assertEqual(run(launcher, *assets).stderr, "")

            launcher.write_bytes(BAD_LAUNCHERS[0][1])
            result = run(launcher, *assets)
            self.assertEqual(result.returncode, 1)
            self.assertEqual(result.stderr.splitlines(), [f"{launcher}: subsystem is 3 (Windows console), "
                                                          "expected 2 (Windows GUI)"])

            gone = tmp / "gone.txt"
            result = run(launcher, assets[0], gone, assets[2])
            self.assertEqual((result.returncode, result.stderr), (1, f"{gone}: does not exist\n"))

            self.assertEqual(run(launcher).returncode, 2)


if __name__ == "__main__":
    unittest.main()
