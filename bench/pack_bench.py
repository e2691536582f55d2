#!/usr/bin/env python3
"""Packing one lesson: launcher-pack against makensis doing the same job with
the payload stored, and against a plain copy of the packed file's bytes.

Usage: pack_bench.py BUILD_DIR [ROUNDS]

The packer flushes the launcher to the disk before it takes its name (so a
power cut cannot leave an empty launcher), which a plain copy does not; the
copy flushed the same way (dd conv=fsync) is the floor of that whole job.

BUILD_DIR is a built Windows build folder (build/win32); its
bench/pack-inputs.txt names the build's own packer (a program of this
machine), stub, lesson, documents and the launcher it packed from them. After
one warm-up round that counts nowhere, every round runs each trial once as a
fresh process, in an order shuffled each round from a fixed seed so that
drift, and what a trial leaves to the next, hits every trial alike. Each trial
writes a new file in the same folder, removed before the next. Prints the
median, lower quartile and range of each trial, then the per-round ratios of
the packer against each of the other two, beside their targets.
"""
import os
import pathlib
import random
import statistics
import subprocess
import sys
import time

# The packer must be at most this many times the other trial's time.
TARGETS = {"makensis (payload stored)": 0.5, "copy of the packed bytes": 3.0, "copy, flushed to the disk": 3.0}


def quartile(values):
    return statistics.quantiles(values, n=4, method="inclusive")[0]


def main():
    if len(sys.argv) not in (2, 3):
        sys.exit(__doc__)
    build = pathlib.Path(sys.argv[1]).resolve()
    rounds = int(sys.argv[2]) if len(sys.argv) == 3 else 30
    root = pathlib.Path(__file__).resolve().parent.parent
    inputs = dict(line.split("=", 1) for line in (build / "bench" / "pack-inputs.txt").read_text().splitlines())
    lesson, notice, notes = (pathlib.Path(inputs[key]) for key in ("lesson", "notice", "notes"))
    work = build / "pack-bench"
    work.mkdir(exist_ok=True)
    out = work / "out.exe"
    cache = (build / "CMakeCache.txt").read_text()
    machine = "amd64-unicode" if "CMAKE_SYSTEM_PROCESSOR:STRING=x86_64" in cache else "x86-unicode"

    trials = {
        "launcher-pack": [inputs["packer"], "--stub", inputs["stub"],
                          "--lesson", str(lesson), "--notice", str(notice), "--notes", str(notes),
                          "--output", str(out)],
        "makensis (payload stored)": [
            "makensis", "-V1", "-INPUTCHARSET", "UTF8", f"-DTARGET={machine}", f"-DOUTFILE={out}",
            f"-DLESSON={lesson}", f"-DNOTICE={notice}", f"-DNOTES={notes}", "-DSITE_HOST=127.0.0.1",
            "-DFORUM_HOST=127.0.0.1", "-DRANKING_HOST=127.0.0.1", str(root / "bench" / "nsis_peer.nsi")],
        "copy of the packed bytes": ["cp", inputs["launcher"], str(out)],
        "copy, flushed to the disk": ["dd", f"if={inputs['launcher']}", f"of={out}", "bs=1M", "conv=fsync",
                                      "status=none"],
    }
    names = list(trials)
    times = {name: [] for name in names}
    shuffler = random.Random(1)
    for round_index in range(rounds + 1):
        order = names[:]
        shuffler.shuffle(order)
        for name in order:
            out.unlink(missing_ok=True)
            begin = time.perf_counter()
            subprocess.run(trials[name], check=True, stdout=subprocess.DEVNULL)
            elapsed = time.perf_counter() - begin
            if round_index:
                times[name].append(elapsed * 1000)
    out.unlink(missing_ok=True)

    print(f"packing {lesson.stat().st_size:,} bytes of lesson, {rounds} rounds (ms)")
    print(f"  {'':28} {'median':>8} {'lower q.':>9} {'min - max':>17}")
    for name in names:
        values = times[name]
        print(f"  {name:28} {statistics.median(values):8.1f} {quartile(values):9.1f} "
              f"{min(values):8.1f} - {max(values):6.1f}")
    print("per-round ratios of launcher-pack, median against target")
    for name, target in TARGETS.items():
        ratios = [a / b for a, b in zip(times["launcher-pack"], times[name])]
        median = statistics.median(ratios)
        print(f"  / {name:28} {median:6.3f} (lower q. {quartile(ratios):.3f}) "
              f"target <= {target}: {'met' if median <= target else 'MISSED'}")


if __name__ == "__main__":
    main()
