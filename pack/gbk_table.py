#!/usr/bin/env python3
"""Writes the table of GBK's two-byte characters the text rules accept: every
pair Python's "gbk" codec decodes, as a bitmap over lead bytes 0x81 to 0xFE
and trail bytes 0x40 to 0xFE. Usage: gbk_table.py OUT.inc"""
import os
import sys

LEADS = range(0x81, 0xFF)
TRAILS = range(0x40, 0xFF)


def decodes(pair):
    try:
        return len(pair.decode("gbk")) == 1
    except UnicodeDecodeError:
        return False


def main(out):
    bits = [decodes(bytes((lead, trail))) for lead in LEADS for trail in TRAILS]
    table = bytearray((len(bits) + 7) // 8)
    for i, bit in enumerate(bits):
        if bit:
            table[i // 8] |= 1 << (i % 8)
    rows = (", ".join(f"0x{b:02x}" for b in table[i:i + 16]) for i in range(0, len(table), 16))
    text = ("// Made by pack/gbk_table.py from Python's gbk codec; do not edit.\n"
            + ",\n".join(rows) + "\n")
    with open(out + ".tmp", "w", encoding="ascii") as f:
        f.write(text)
    os.replace(out + ".tmp", out)


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit("usage: gbk_table.py OUT.inc")
    main(sys.argv[1])
