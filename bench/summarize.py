#!/usr/bin/env python3
"""Turns the figures that run.sh collected into a table of medians and ratios.

  summarize.py RESULTS_DIR SCALE [SCALE ...]

Times are medians over the counted runs; a ratio is the median of the ratios of
runs made one after the other, so a drift of the machine's speed cancels out.
Each row names the peer run it compares with: NSIS silent (/S), NSIS through its
pages (wizard), the decode floor, or the built files.
"""
import glob
import os
import statistics
import sys

KIB, MIB = 1024.0, 1024.0 * 1024.0
PROGRAMS = ("setup", "nsis", "nsiswiz", "floor", "compare")
PEERS = {"nsis": "NSIS /S", "nsiswiz": "NSIS wizard"}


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


def runs_of(results, prefix):
    found = []
    for path in sorted(glob.glob(os.path.join(results, prefix + "-*.txt")),
                       key=lambda p: int(p.rsplit("-", 1)[1][:-4])):
        figures = read_figures(path)
        found.append(None if "error" in figures else figures)
    return found


def median_of(runs, key):
    values = [r[key] for r in runs if r is not None and key in r]
    return statistics.median(values) if values else None


def paired_ratio(a_runs, a_key, b_runs, b_key):
    values = [a[a_key] / b[b_key] for a, b in zip(a_runs, b_runs)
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


def counted(runs):
    """The commit probe's peak: the median, and the spread when the runs differ."""
    values = [r["peak_committed"] for r in runs if r is not None and "peak_committed" in r]
    if not values:
        return None, "—"
    middle = statistics.median(values)
    if min(values) == max(values):
        return middle, size(middle)
    return middle, "%s (%s–%s, %d runs)" % (size(middle), size(min(values)).split()[0],
                                           size(max(values)), len(values))


def main(argv):
    results, scales = argv[1], argv[2:]
    machine = read_figures(os.path.join(results, "machine.txt"))
    header = "| figure | peer run | target |"
    rule = "|---|---|---|"
    for s in scales:
        header += " scale %s: Corvane_Setup | peer | ratio |" % s
        rule += "---|---|---|"
    rows = []

    def row(name, peer_run, target, cell):
        line = "| %s | %s | %s |" % (name, peer_run, target)
        for s in scales:
            line += " %s | %s | %s |" % cell(s)
        rows.append(line)

    sizes = {s: read_figures(os.path.join(results, "sizes-s%s.txt" % s)) for s in scales}
    runs = {(w, s): runs_of(results, "%s-s%s" % (w, s)) for w in PROGRAMS for s in scales}
    probed = {(w, s): runs_of(results, "commit-%s-s%s" % (w, s)) for w in PROGRAMS[:3] for s in scales}
    compared = machine.get("compare_commit")

    row("payload (decoded, 10 files)", "files", "", lambda s: (
        "%.0f KiB" % (sizes[s]["payload_bytes"] / KIB), "same files", ""))

    def stub(s):
        z = sizes[s]
        overhead = z["setup_bytes"] - z["modules_bytes"]
        return ("%s (%d B)" % (size(overhead), overhead),
                "%s (%d B, empty NSIS)" % (size(z["nsis_empty_bytes"]), z["nsis_empty_bytes"]),
                ratio(overhead / z["nsis_empty_bytes"]))
    row("stub overhead", "built installer", "≤ 96 KiB", stub)

    row("compressed payload", "built installer", "≤ 1.01", lambda s: (
        "%s (%d modules)" % (size(sizes[s]["modules_bytes"]), sizes[s]["module_count"]),
        "%s (NSIS data)" % size(sizes[s]["nsis_data_bytes"]),
        ratio(sizes[s]["modules_bytes"] / sizes[s]["nsis_data_bytes"])))

    row("download size", "built installer", "", lambda s: (
        size(sizes[s]["setup_bytes"]), size(sizes[s]["nsis_bytes"]),
        ratio(sizes[s]["setup_bytes"] / sizes[s]["nsis_bytes"])))

    row("start to wizard shown", "decode floor", "≤ 1.25 × floor at 100", lambda s: (
        ms(median_of(runs["setup", s], "start_to_wizard_ms")),
        ms(median_of(runs["floor", s], "start_to_exit_ms")) + " (decode floor)",
        ratio(paired_ratio(runs["setup", s], "start_to_wizard_ms",
                           runs["floor", s], "start_to_exit_ms"))))
    # run.sh --compare: the other tree's setup, timed in turn with this one.
    if compared is not None:
        row("start to wizard shown, setup of %s" % compared, "decode floor", "", lambda s: (
            ms(median_of(runs["compare", s], "start_to_wizard_ms")),
            ms(median_of(runs["floor", s], "start_to_exit_ms")) + " (decode floor)",
            ratio(paired_ratio(runs["compare", s], "start_to_wizard_ms",
                               runs["floor", s], "start_to_exit_ms"))))
        row("start to wizard shown, this setup beside that of %s" % compared, "compared setup", "",
            lambda s: (ms(median_of(runs["setup", s], "start_to_wizard_ms")),
                       ms(median_of(runs["compare", s], "start_to_wizard_ms")) + " (%s)" % compared,
                       ratio(paired_ratio(runs["setup", s], "start_to_wizard_ms",
                                          runs["compare", s], "start_to_wizard_ms"))))

    def beside_wizard(key, show=ms):
        return lambda s: (show(median_of(runs["setup", s], key)),
                          show(median_of(runs["nsiswiz", s], key)) + " (NSIS wizard)",
                          ratio(paired_ratio(runs["setup", s], key, runs["nsiswiz", s], key)))

    row("start to first window shown", "wizard", "", beside_wizard("start_to_wizard_ms"))
    row("install step: install click to Close, less the setup's 1 s settle", "wizard",
        "≤ 500 ms at 100", beside_wizard("install_step_ms"))
    row("the driver's clicks before the install click (not counted below)", "wizard", "",
        lambda s: (ms(median_of(runs["setup", s], "clicks_ms")),
                   ms(median_of(runs["nsiswiz", s], "clicks_ms")) + " (NSIS wizard)", ""))

    row("start to installed, less clicks and the setup's settle", "/S", "≤ 1.0 × NSIS at 100",
        lambda s: (ms(median_of(runs["setup", s], "start_to_installed_ms")),
                   ms(median_of(runs["nsis", s], "start_to_exit_ms")) + " (NSIS /S)",
                   ratio(paired_ratio(runs["setup", s], "start_to_installed_ms",
                                      runs["nsis", s], "start_to_exit_ms"))))
    row("start to installed, less clicks and the setup's settle", "wizard", "",
        beside_wizard("start_to_installed_ms"))

    for key, name, target in (("peak_private", "peak private bytes (touched, sampled)", "≤ 20 MiB"),
                              (None, "peak committed private memory (counted in the process)",
                               "≤ 20 MiB"),
                              ("peak_working_set", "peak working set", "")):
        for peer in ("nsis", "nsiswiz"):
            if key is None:
                def cell(s, peer=peer):
                    a, a_text = counted(probed["setup", s])
                    b, b_text = counted(probed[peer, s])
                    return a_text, b_text + " (%s)" % PEERS[peer], ratio(a / b) if a and b else "—"
            else:
                def cell(s, peer=peer, key=key):
                    return (size(median_of(runs["setup", s], key)),
                            size(median_of(runs[peer, s], key)) + " (%s)" % PEERS[peer],
                            ratio(paired_ratio(runs["setup", s], key, runs[peer, s], key)))
            row(name, PEERS[peer].split()[1], target, cell)

    failed = []
    for (what, s), found in sorted(list(runs.items()) + [(("probed " + w, s), r)
                                                          for (w, s), r in probed.items()]):
        bad = sum(1 for r in found if r is None)
        if bad:
            failed.append("%s at scale %s: %d of %d runs failed" % (what, s, bad, len(found)))
        codes = sorted({int(r["exit_code"]) for r in found if r is not None and "exit_code" in r})
        if codes and codes != [0]:
            failed.append("%s at scale %s: exit codes %s" % (what, s, codes))

    print("Medians of %d runs (%d with the commit probe), warm Wine prefix; %s; "
          "the whole run took %.1f min." % (int(machine.get("runs", 0)), int(machine.get("commit_runs", 0)),
                                          machine.get("date", ""), machine.get("elapsed_s", 0) / 60.0))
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
