#!/usr/bin/env python3
"""Turns the figures that run.sh collected into a table of medians and ratios.

  summarize.py RESULTS_DIR SCALE [SCALE ...]

Times are medians over the counted runs; a ratio is the median of the ratios of
runs made one after the other, so a drift of the machine's speed cancels out.
"""
import glob
import os
import statistics
import sys

KIB, MIB = 1024.0, 1024.0 * 1024.0
SETTLE_MS = 1000.0  # the install worker's fixed wait before it reports


def read_figures(path):
    figures = {}
    with open(path) as f:
        for line in f:
            parts = line.split(None, 1)
            if len(parts) == 2:
                try:
                    figures[parts[0]] = float(parts[1])
                except ValueError:
                    figures[parts[0]] = parts[1].strip()
    return figures


def runs_of(results, what, scale):
    found = []
    for path in sorted(glob.glob(os.path.join(results, "%s-s%s-*.txt" % (what, scale))),
                       key=lambda p: int(p.rsplit("-", 1)[1][:-4])):
        figures = read_figures(path)
        found.append(None if "error" in figures else figures)
    return found


def median_of(runs, key, adjust=lambda v: v):
    values = [adjust(r[key]) for r in runs if r is not None and key in r]
    return statistics.median(values) if values else None


def paired_ratio(a_runs, a_key, b_runs, b_key, a_adjust=lambda v: v):
    values = [a_adjust(a[a_key]) / b[b_key] for a, b in zip(a_runs, b_runs)
              if a is not None and b is not None and a_key in a and b_key in b and b[b_key] > 0]
    return statistics.median(values) if values else None


def ms(v):
    return "—" if v is None else "%.0f ms" % v


def size(v):
    if v is None:
        return "—"
    return "%.1f KiB" % (v / KIB) if v < 4 * MIB else "%.2f MiB" % (v / MIB)


def ratio(v):
    return "—" if v is None else "%.3f" % v


def main(argv):
    results, scales = argv[1], argv[2:]
    machine = read_figures(os.path.join(results, "machine.txt"))
    header = "| figure | target |"
    rule = "|---|---|"
    for s in scales:
        header += " scale %s: Corvane_Setup | peer | ratio |" % s
        rule += "---|---|---|"
    rows = []

    def row(name, target, cells):
        line = "| %s | %s |" % (name, target)
        for setup_v, peer_v, ratio_v in cells:
            line += " %s | %s | %s |" % (setup_v, peer_v, ratio_v)
        rows.append(line)

    per_scale = {}
    for s in scales:
        sizes = read_figures(os.path.join(results, "sizes-s%s.txt" % s))
        commit = {w: (read_figures(os.path.join(results, "commit-%s-s%s.txt" % (w, s)))
                      if os.path.exists(os.path.join(results, "commit-%s-s%s.txt" % (w, s))) else {})
                  for w in ("setup", "nsis")}
        per_scale[s] = (sizes, runs_of(results, "setup", s), runs_of(results, "nsis", s),
                        runs_of(results, "floor", s), commit)

    cells = []
    for s in scales:
        sizes = per_scale[s][0]
        cells.append(("%.0f" % (sizes["payload_bytes"] / KIB) + " KiB", "same files", ""))
    row("payload (decoded, 10 files)", "", cells)

    cells = []
    for s in scales:
        sizes = per_scale[s][0]
        stub = sizes["setup_bytes"] - sizes["modules_bytes"]
        cells.append(("%s (%d B)" % (size(stub), stub), "%s (%d B, empty NSIS)" % (
            size(sizes["nsis_empty_bytes"]), sizes["nsis_empty_bytes"]), ratio(stub / sizes["nsis_empty_bytes"])))
    row("stub overhead", "≤ 96 KiB", cells)

    cells = []
    for s in scales:
        sizes = per_scale[s][0]
        cells.append(("%s (%d modules)" % (size(sizes["modules_bytes"]), sizes["module_count"]),
                      "%s (NSIS data)" % size(sizes["nsis_data_bytes"]),
                      ratio(sizes["modules_bytes"] / sizes["nsis_data_bytes"])))
    row("compressed payload", "≤ 1.01", cells)

    cells = []
    for s in scales:
        sizes = per_scale[s][0]
        cells.append((size(sizes["setup_bytes"]), size(sizes["nsis_bytes"]),
                      ratio(sizes["setup_bytes"] / sizes["nsis_bytes"])))
    row("download size", "", cells)

    cells = []
    for s in scales:
        _, setup, nsis, floor, _ = per_scale[s]
        cells.append((ms(median_of(setup, "start_to_wizard_ms")),
                      ms(median_of(floor, "start_to_exit_ms")) + " (decode floor)",
                      ratio(paired_ratio(setup, "start_to_wizard_ms", floor, "start_to_exit_ms"))))
    row("start to wizard shown", "≤ 1.25 × floor at 100", cells)

    cells = []
    for s in scales:
        _, setup, nsis, floor, _ = per_scale[s]
        cells.append((ms(median_of(setup, "install_step_ms", lambda v: v - SETTLE_MS)), "", ""))
    row("install step, less the 1 s settle", "≤ 500 ms at 100", cells)

    cells = []
    for s in scales:
        _, setup, nsis, floor, _ = per_scale[s]
        cells.append((ms(median_of(setup, "clicks_ms")), "", ""))
    row("the driver's clicks, welcome to confirmation (not counted below)", "", cells)

    cells = []
    for s in scales:
        _, setup, nsis, floor, _ = per_scale[s]
        cells.append((ms(median_of(setup, "start_to_installed_ms")),
                      ms(median_of(nsis, "start_to_exit_ms")) + " (NSIS /S)",
                      ratio(paired_ratio(setup, "start_to_installed_ms", nsis, "start_to_exit_ms"))))
    row("start to installed, less clicks and settle", "≤ 1.0 × NSIS at 100", cells)

    cells = []
    for s in scales:
        _, setup, nsis, floor, _ = per_scale[s]
        a, b = median_of(setup, "peak_private"), median_of(nsis, "peak_private")
        cells.append((size(a), size(b), ratio(a / b) if a and b else "—"))
    row("peak private bytes (touched, sampled)", "≤ 20 MiB", cells)

    cells = []
    for s in scales:
        commit = per_scale[s][4]
        a, b = commit["setup"].get("peak_committed"), commit["nsis"].get("peak_committed")
        cells.append((size(a), size(b), ratio(a / b) if a and b else "—"))
    row("peak committed private memory (walked)", "≤ 20 MiB", cells)

    cells = []
    for s in scales:
        _, setup, nsis, floor, _ = per_scale[s]
        a, b = median_of(setup, "peak_working_set"), median_of(nsis, "peak_working_set")
        cells.append((size(a), size(b), ratio(a / b) if a and b else "—"))
    row("peak working set", "", cells)

    failed = []
    for s in scales:
        _, setup, nsis, floor, _ = per_scale[s]
        for what, runs in (("setup", setup), ("nsis", nsis), ("floor", floor)):
            bad = sum(1 for r in runs if r is None)
            if bad:
                failed.append("%s at scale %s: %d of %d runs failed" % (what, s, bad, len(runs)))
            codes = sorted({int(r["exit_code"]) for r in runs if r is not None and "exit_code" in r})
            if codes and codes != [0]:
                failed.append("%s at scale %s: exit codes %s" % (what, s, codes))

    print("Medians of %d runs, warm Wine prefix; %s." % (int(machine.get("runs", 0)), machine.get("date", "")))
    print()
    print(header)
    print(rule)
    print("\n".join(rows))
    print()
    print("Machine: %s, %d cores, %s GiB; Linux %s; %s; NSIS %s; %s; commit %s." % (
        machine.get("cpu", "?"), int(machine.get("cores", 0)), int(machine.get("memory_gib", 0)),
        machine.get("kernel", "?"), machine.get("wine", "?"), machine.get("nsis", "?"),
        machine.get("compiler", "?"), machine.get("commit", "?")))
    for line in failed:
        print("NOTE: " + line)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
