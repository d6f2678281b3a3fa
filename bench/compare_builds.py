#!/usr/bin/env python3
"""The single-system run of two builds of the sensor, side by side.

Ratios between runs of the full bench drift with the state of the machine,
so a change is judged here by its two sensors measured in the same rounds of
hyperfine (their order turned round every round), each against /bin/true,
against one sapsim on the bench's loopback addresses. A sensor is given as
its program and the parameters to pass (for example RFCLIB=CLASSIC); the
reference build needs no RFC library of its own.

    bench/compare_builds.py --reference OLD/bin/velotrix --subject build/linux/bin/velotrix \\
        [--subject "build/linux/bin/velotrix RFCLIB=CLASSIC"] [--rounds 12] [--runs 300]
"""

import argparse
import json
import os
import shlex
import statistics
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import scan_bench as bench  # noqa: E402  (the bench's systems, profiles and rounds)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--reference", required=True, help="the sensor to compare against")
    parser.add_argument("--subject", action="append", required=True,
                        help="a sensor to compare (may be given more than once)")
    parser.add_argument("--sapsim", default=os.path.join(bench.REPO, "build", "linux", "bin",
                                                         "sapsim"))
    parser.add_argument("--rounds", type=int, default=12)
    parser.add_argument("--runs", type=int, default=300)
    options = parser.parse_args()

    base = (bench.second_octet("bench"), (os.getpid() // 20) % 63 * 4)
    with tempfile.TemporaryDirectory(prefix="velotrix-compare-") as scratch:
        root = os.path.join(scratch, "root")
        bench.lay_out_root(root, base, 1, bench.PATH_FILE_LINE)
        scenario_path = os.path.join(scratch, "scenario.json")
        with open(scenario_path, "w") as f:
            json.dump({"systems": bench.scenario(base)["systems"][:1]}, f)
        sapsim = bench.start_sapsim(options.sapsim, scenario_path)
        try:
            env = dict(os.environ, VELOTRIX_ROOT=root)
            cwd = os.path.join(root, "work")
            sensors = [("reference", options.reference)] + [
                ("subject %d" % i, s) for i, s in enumerate(options.subject, 1)]
            commands = [("true", ["/bin/true"])]
            for name, text in sensors:
                argv = shlex.split(text)
                argv[0] = os.path.abspath(argv[0])
                argv[1:1] = [bench.system_name(1)]
                bench.check_output(argv, bench.single_document(1), env, cwd, name)
                commands.append((name, argv))
            _, per_round = bench.rounds(commands, options.rounds, options.runs, 20, env, cwd,
                                        scratch)
        finally:
            sapsim.stop()
    print("%-12s %-60s %s" % ("", "sensor", "/ /bin/true (range)   / reference"))
    for name, text in sensors:
        ratios = [r[name] / r["true"] for r in per_round]
        against = statistics.median(r[name] / r["reference"] for r in per_round)
        print("%-12s %-60s %.2f (%.2f-%.2f)      %.3f" % (
            name, text, statistics.median(ratios), min(ratios), max(ratios), against))
    print("median of /bin/true: %.3f ms over %d rounds" % (
        1000 * statistics.median(r["true"] for r in per_round), len(per_round)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
