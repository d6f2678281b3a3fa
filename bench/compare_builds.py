#!/usr/bin/env python3
"""The single-system run and the multi-system run of builds of the sensor, side by side.

Ratios between runs of the full bench drift with the state of the machine,
so a change is judged here by its sensors measured in the same rounds of
hyperfine (their order turned round every round) against one sapsim on the
bench's loopback addresses. A sensor is given as its program and the
parameters to pass (for example RFCLIB=CLASSIC); the reference build needs
no RFC library of its own. Every round measures, for every sensor:

  single   `SENSOR S0001`, against /bin/true and against the reference
  listed   `SENSOR X ITEM=Used:Dialog` over a listing of N systems
           (--listed N, default 200; --listed-runs runs of it a round): its
           marginal cost per listed system, (listed run - single run) / (N - 1)
           with both medians of the same round, against the reference's; and
           the CPU time (user and system) of the sensor's own process in the
           listed run divided by N, sapsim's not counted (hyperfine's
           rusage of the program it started, the mean of the round's runs)

A ratio is the median of the per-round ratios, the range after it the
smallest and largest; a CPU time is the median over the rounds, followed
by its ratio to the reference's. Every sensor's document of each kind of
run is checked byte for byte first. With the defaults and three sensors a
run takes about two minutes.

    bench/compare_builds.py --reference OLD/bin/velotrix --subject build/linux/bin/velotrix \\
        [--subject "build/linux/bin/velotrix RFCLIB=CLASSIC"] [--rounds 12] [--runs 300] \\
        [--listed 200] [--listed-runs 20] [--sapsim build/linux/bin/sapsim]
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

MULTI_ARGS = ["X", "ITEM=Used:Dialog"]


def sensor_argv(text, args):
    """The sensor's command line: its program (made absolute), `args`, then its parameters."""
    argv = shlex.split(text)
    return [os.path.abspath(argv[0])] + args + argv[1:]


def measure_round(r, commands, runs, warmup, env, cwd, scratch):
    """One hyperfine invocation, the order turned round on odd rounds.
    Returns {name: median seconds} and {name: mean CPU seconds}."""
    order = commands if r % 2 == 0 else list(reversed(commands))
    times = bench.hyperfine(order, runs, warmup, env, cwd, scratch)
    return {name: statistics.median(t) for name, t in times.items()}, dict(bench.last_cpu)


def spread(values):
    return statistics.median(values), min(values), max(values)


def parse_options():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--reference", required=True, help="the sensor to compare against")
    parser.add_argument("--subject", action="append", required=True,
                        help="a sensor to compare (may be given more than once)")
    parser.add_argument("--sapsim", default=os.path.join(bench.REPO, "build", "linux", "bin",
                                                         "sapsim"))
    parser.add_argument("--rounds", type=int, default=12)
    parser.add_argument("--runs", type=int, default=300, help="single-system runs a round")
    parser.add_argument("--listed", type=int, default=200,
                        help="systems in the listing of the multi-system run (2 to %d)"
                        % bench.SYSTEMS)
    parser.add_argument("--listed-runs", type=int, default=20,
                        help="multi-system runs a round")
    options = parser.parse_args()
    if not 2 <= options.listed <= bench.SYSTEMS:
        parser.error("--listed must lie between 2 and %d" % bench.SYSTEMS)
    return options


def measure(options, sensors):
    """Every round's medians of the single-system runs and of the listed
    runs, and the listed runs' mean CPU seconds: three lists of {name: seconds}."""
    n = options.listed
    base = (bench.second_octet("bench"), (os.getpid() // 20) % 63 * 4)
    single_rounds, listed_rounds, cpu_rounds = [], [], []
    with tempfile.TemporaryDirectory(prefix="velotrix-compare-") as scratch:
        root = os.path.join(scratch, "root")
        bench.lay_out_root(root, base, n, bench.PATH_FILE_LINE)
        scenario_path = os.path.join(scratch, "scenario.json")
        with open(scenario_path, "w") as f:
            json.dump({"systems": bench.scenario(base)["systems"][:n]}, f)
        sapsim = bench.start_sapsim(options.sapsim, scenario_path)
        try:
            env = dict(os.environ, VELOTRIX_ROOT=root)
            cwd = os.path.join(root, "work")
            singles = [("true", ["/bin/true"])]
            listed = []
            for name, text in sensors:
                argv = sensor_argv(text, [bench.system_name(1)])
                bench.check_output(argv, bench.single_document(1), env, cwd, name)
                singles.append((name, argv))
                argv = sensor_argv(text, MULTI_ARGS)
                bench.check_output(argv, bench.multi_document(n), env, cwd,
                                   "%s over %d systems" % (name, n))
                listed.append((name, argv))
            steps = [("single", singles, options.runs, 20),
                     ("listed", listed, options.listed_runs, 2)]
            for r in range(options.rounds):
                # Which of the two kinds goes first turns round every round too.
                for kind, commands, runs, warmup in (steps if r % 2 == 0 else steps[::-1]):
                    medians, cpu = measure_round(r, commands, runs, warmup, env, cwd, scratch)
                    if kind == "single":
                        single_rounds.append(medians)
                    else:
                        listed_rounds.append(medians)
                        cpu_rounds.append(cpu)
        finally:
            sapsim.stop()
    return single_rounds, listed_rounds, cpu_rounds


def report(sensors, n, single_rounds, listed_rounds, cpu_rounds):
    # The marginal cost per listed system of each round, from the same round's medians.
    marginal = [{name: (lr[name] - sr[name]) / (n - 1) for name, _ in sensors}
                for sr, lr in zip(single_rounds, listed_rounds)]
    for name, text in sensors:
        print("%-11s %s" % (name, text))
    print()
    print("%-11s %-32s %s" % ("", "single-system run", "per listed system (%d listed)" % n))
    print("%-11s %-18s %-13s %-19s %-21s %s" % (
        "", "/ true (range)", "/ reference", "/ reference (range)", "CPU ms (range)",
        "CPU / reference"))
    for name, _ in sensors:
        over_true = spread([r[name] / r["true"] for r in single_rounds])
        single = statistics.median(r[name] / r["reference"] for r in single_rounds)
        per_system = spread([m[name] / m["reference"] for m in marginal])
        cpu = spread([1000 * c[name] / n for c in cpu_rounds])
        cpu_ratio = statistics.median(c[name] / c["reference"] for c in cpu_rounds)
        print("%-11s %-18s %-13.3f %-19s %-21s %.3f" % (
            name, "%.2f (%.2f-%.2f)" % over_true, single, "%.3f (%.2f-%.2f)" % per_system,
            "%.3f (%.3f-%.3f)" % cpu, cpu_ratio))
    print()
    print("%d rounds; medians of the reference: single-system run %.3f ms (/bin/true %.3f ms), "
          "%d-system run %.1f ms, %.3f ms per listed system" % (
              len(single_rounds), 1000 * statistics.median(r["reference"] for r in single_rounds),
              1000 * statistics.median(r["true"] for r in single_rounds), n,
              1000 * statistics.median(r["reference"] for r in listed_rounds),
              1000 * statistics.median(m["reference"] for m in marginal)))


def main():
    options = parse_options()
    sensors = [("reference", options.reference)] + [
        ("subject %d" % i, s) for i, s in enumerate(options.subject, 1)]
    try:
        measured = measure(options, sensors)
    except bench.BenchError as error:
        print("compare_builds: %s" % error, file=sys.stderr)
        return 1
    report(sensors, options.listed, *measured)
    return 0


if __name__ == "__main__":
    sys.exit(main())
