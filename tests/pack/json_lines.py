#!/usr/bin/env python3
"""Reads one JSON document, strictly, and prints it one value a line.

Each line is a value's path, its keys and indexes joined by dots, then '=',
then the value as json.dumps writes it (ASCII, Python's own escapes), so a
test compares what a program wrote without parsing JSON itself. Empty arrays
and objects print as [] and {}. Refuses text that is not UTF-8, a repeated
key, a constant JSON does not have (NaN, Infinity) and anything after the
document. usage: json_lines.py FILE
"""
import json
import sys


def unique_keys(pairs):
    keys = [key for key, _ in pairs]
    repeated = sorted({key for key in keys if keys.count(key) > 1})
    if repeated:
        raise ValueError(f"repeated keys: {repeated}")
    return dict(pairs)


def no_constant(name):
    raise ValueError(f"{name} is not JSON")


def lines(value, path):
    if isinstance(value, dict) and value:
        for key, item in value.items():
            yield from lines(item, f"{path}.{key}" if path else key)
    elif isinstance(value, list) and value:
        for index, item in enumerate(value):
            yield from lines(item, f"{path}.{index}" if path else str(index))
    else:
        yield f"{path}={json.dumps(value)}"


def main():
    with open(sys.argv[1], encoding="utf-8", errors="strict") as file:
        document = json.loads(file.read(), object_pairs_hook=unique_keys, parse_constant=no_constant)
    print("\n".join(lines(document, "")))


if __name__ == "__main__":
    main()
