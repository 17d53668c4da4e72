#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Times Qt PDF against `mutool draw -r 203` and `pdftoppm -r 203` on the same receipt PDFs.

Each tool rasterises the same PDF N times as a separate process writing raw pixels (PAM, PPM
or the raster bytes), so process start-up is in every figure; the in-process Qt PDF median
from receipt_bench is printed beside them. Reports medians and ratios; never fails on speed.

    bench/compare_rasterisers.py [BUILD_DIR] [--runs N]
"""

import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time


def median_ms(command, runs):
    samples = []
    for _ in range(runs):
        start = time.perf_counter()
        subprocess.run(command, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        samples.append((time.perf_counter() - start) * 1000)
    return statistics.median(samples)


def in_process_ms(bench, mm, items):
    out = subprocess.run(
        [bench, f"--benchmark_filter=BM_Rasterise/mm:{mm}/items:{items}$", "--benchmark_repetitions=5",
         "--benchmark_report_aggregates_only=true", "--benchmark_format=csv"],
        check=True, capture_output=True, text=True).stdout
    for line in out.splitlines():
        if "_median" in line:
            fields = line.split(",")
            return float(fields[2]) if fields[4].strip('"') == "ms" else float(fields[2]) / 1e6
    return float("nan")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build_dir", nargs="?", default="build")
    parser.add_argument("--runs", type=int, default=15)
    args = parser.parse_args()

    bench = os.path.join(args.build_dir, "bench", "receipt_bench")
    if not os.path.exists(bench):
        sys.exit(f"{bench} not found: build the receipt_bench target first")
    tools = {name: shutil.which(name) for name in ("mutool", "pdftoppm")}
    for name, path in tools.items():
        if path is None:
            print(f"{name} not found (scripts/install-deps installs it); its column is left out")

    print(f"{'receipt':<16}{'Qt in-process':>15}{'Qt process':>12}{'mutool':>10}{'pdftoppm':>10}"
          f"{'mutool/Qt':>11}{'pdftoppm/Qt':>13}")
    with tempfile.TemporaryDirectory() as tmp:
        for mm in (58, 80):
            for items in (5, 20, 100):
                pdf = os.path.join(tmp, f"r{mm}-{items}.pdf")
                subprocess.run([bench, "--write-pdf", pdf, "--paper", str(mm), "--items", str(items)], check=True)
                qt_inproc = in_process_ms(bench, mm, items)
                qt = median_ms([bench, "--rasterise-pdf", pdf, os.path.join(tmp, "qt.raw")], args.runs)
                mutool = (median_ms([tools["mutool"], "draw", "-q", "-r", "203", "-o",
                                     os.path.join(tmp, "m.pam"), pdf, "1"], args.runs)
                          if tools["mutool"] else float("nan"))
                poppler = (median_ms([tools["pdftoppm"], "-r", "203", "-singlefile", pdf,
                                      os.path.join(tmp, "p")], args.runs)
                           if tools["pdftoppm"] else float("nan"))
                print(f"{f'{mm} mm, {items} items':<16}{qt_inproc:>13.2f}ms{qt:>10.1f}ms{mutool:>8.1f}ms"
                      f"{poppler:>8.1f}ms{mutool / qt:>11.2f}{poppler / qt:>13.2f}")
    print("Times are medians; ratios compare whole processes (start-up included) with Qt's process.")


if __name__ == "__main__":
    main()
