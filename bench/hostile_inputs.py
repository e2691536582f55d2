#!/usr/bin/env python3
"""The packer's worst inputs of 64 MiB: the time and memory each takes.

Usage: hostile_inputs.py LAUNCHER_PACK STUB [DIR]

Writes into DIR (a fresh temporary folder by default, removed after) files of
64 MiB made to cost the packer the most work: a resource tree whose every
entry leads back to its root, a million import descriptors, 65,535 sections,
and a lesson and a document that keep every rule (each packed into STUB with
small files beside it; the launcher of the lesson is checked too). Runs LAUNCHER_PACK on each under
/usr/bin/time and prints its exit status, its first line, the wall time and
the peak resident memory. The goal: each within 1 s and 64 MiB beyond the
file itself.
"""
import pathlib
import shutil
import struct
import subprocess
import sys
import tempfile

SIZE = 64 << 20
PAGE = 0x1000
EXECUTABLE_32BIT = 0x0102  # an executable image for a 32-bit machine


def program(body, sections=1, resource_at=None, import_at=None, size=SIZE):
    """A PE32 GUI program for i386 whose one section (.data) holds `body` at
    address 0x1000, padded to `size` bytes in all; its entry point is there
    too. `sections` headers in all (copies of that one)."""
    table = 0x40 + 24 + 0xE0
    headers = (table + 40 * sections + PAGE - 1) // PAGE * PAGE
    raw = size - headers
    out = bytearray(headers)
    out[0:2] = b"MZ"
    struct.pack_into("<I", out, 0x3C, 0x40)
    out[0x40:0x44] = b"PE\0\0"
    struct.pack_into("<HHIIIHH", out, 0x44, 0x14C, sections, 0, 0, 0, 0xE0, EXECUTABLE_32BIT)
    optional = 0x58
    struct.pack_into("<H", out, optional, 0x10B)
    struct.pack_into("<I", out, optional + 16, 0x1000)  # entry point
    struct.pack_into("<II", out, optional + 32, PAGE, PAGE)  # section and file alignment
    struct.pack_into("<II", out, optional + 56, 0x1000 + raw, headers)  # size of image, of headers
    struct.pack_into("<H", out, optional + 68, 2)  # Windows GUI
    struct.pack_into("<I", out, optional + 92, 16)
    for index, address in ((1, import_at), (2, resource_at)):
        if address is not None:
            struct.pack_into("<II", out, optional + 96 + 8 * index, address, 1)
    for i in range(sections):
        struct.pack_into("<8sIIIIIIHHI", out, table + 40 * i, b".data", raw, 0x1000, raw, headers, 0, 0, 0, 0,
                         0xC0000040)
    return bytes(out) + body + bytes(raw - len(body))


def looping_resources():
    # The root's 65,535 entries each name the root as their directory.
    entries = 0xFFFF
    return program(struct.pack("<12xHH", 0, entries) + struct.pack("<II", 1, 0x80000000) * entries, resource_at=0x1000)


def million_imports():
    name = 0x1000 + 20 * 1000001
    descriptor = struct.pack("<12xII", name, 0x1000)
    return program(descriptor * 1000000 + bytes(20) + b"KERNEL32.dll\0", import_at=0x1000)


def many_sections():
    return program(b"", sections=0xFFFF)


def document(size=SIZE):
    line = "第一行，教程说明。\r\n".encode("gbk")
    return line * (size // len(line))


def measure(label, command):
    run = subprocess.run(["/usr/bin/time", "-f", "%e %M"] + command, capture_output=True, text=True,
                         errors="replace")
    *lines, figures = run.stderr.strip().splitlines()
    seconds, kilobytes = figures.split()
    first = (run.stdout.strip().splitlines() or lines or [""])[0]
    print(f"{label:34} exit {run.returncode}  {float(seconds):5.2f} s  {int(kilobytes) / 1024:6.1f} MiB  {first[:90]}")


def main():
    if len(sys.argv) not in (3, 4):
        sys.exit(__doc__)
    pack, stub = sys.argv[1], sys.argv[2]
    folder = pathlib.Path(sys.argv[3] if len(sys.argv) == 4 else tempfile.mkdtemp(prefix="hostile-"))
    folder.mkdir(parents=True, exist_ok=True)
    try:
        files = {"looping-resources.exe": looping_resources(), "million-imports.exe": million_imports(),
                 "many-sections.exe": many_sections(), "lesson.exe": program(b"\xC3"), "notes.txt": document(),
                 "small-lesson.exe": program(b"\xC3", size=2 * PAGE), "small.txt": document(1024)}
        for name, data in files.items():
            (folder / name).write_bytes(data)
        out = folder / "launcher.exe"
        print(f"each file {SIZE:,} bytes; the goal: 1 s and 64 MiB beyond the file")
        for name in ("looping-resources.exe", "million-imports.exe", "many-sections.exe"):
            measure(f"--check {name}", [pack, "--check", str(folder / name)])
        def pack_command(lesson, notice):
            return [pack, "--stub", stub, "--lesson", str(folder / lesson), "--notice", str(folder / notice),
                    "--notes", str(folder / "small.txt"), "--output", str(out)]
        measure("pack the looping file as a lesson", pack_command("looping-resources.exe", "small.txt"))
        measure("pack a 64 MiB notice", pack_command("small-lesson.exe", "notes.txt"))
        measure("pack a 64 MiB lesson", pack_command("lesson.exe", "small.txt"))
        measure("--check that launcher", [pack, "--check", str(out)])
    finally:
        if len(sys.argv) == 3:
            shutil.rmtree(folder)


if __name__ == "__main__":
    main()
