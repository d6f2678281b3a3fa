#!/usr/bin/env python3
"""The instructions of one single-system run of builds of the sensor, counted by callgrind.

Times of a process start move with the machine; the instructions a run
executes hardly do. Each sensor (its program and the parameters to pass, as
for bench/compare_builds.py) makes one single-system run `SENSOR S0001`
against one sapsim on the bench's loopback addresses, under
`valgrind --tool=callgrind`, its document checked byte for byte. Printed
for each: the instructions of the whole process (the dynamic loader and the
C library included), their ratio to the reference's, and the inclusive
instructions of each function named with --function (callgrind_annotate's
inclusive count, summed over the functions whose name contains the text).

    bench/callgrind_single.py --reference OLD/bin/velotrix --subject build/linux/bin/velotrix \\
        [--subject "build/linux/bin/velotrix RFCLIB=CLASSIC"] \\
        [--function system_library_directories] [--function read_elf_dependencies] \\
        [--sapsim build/linux/bin/sapsim] [--keep DIR]
"""

import argparse
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import compare_builds  # noqa: E402  (the sensor's command line)
import scan_bench as bench  # noqa: E402  (the bench's systems, profiles and sapsim)


def total_instructions(out_file):
    """The process's instruction count: the `totals:` (or `summary:`) line."""
    with open(out_file, errors="replace") as f:
        for line in f:
            if line.startswith("totals:") or line.startswith("summary:"):
                return int(line.split()[1])
    raise bench.BenchError("%s holds no totals line" % out_file)


def inclusive(out_file, texts):
    """{text: inclusive instructions of the function of that name}: the largest
    of callgrind_annotate's inclusive counts of it (it lists a function once
    for its own file and once for each header inlined into it; the line of
    its own file holds its calls), a recursive call of it not counted again."""
    result = subprocess.run(["callgrind_annotate", "--inclusive=yes", "--threshold=100", out_file],
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=120)
    if result.returncode != 0:
        raise bench.BenchError("callgrind_annotate failed: " + result.stderr.decode()[-500:])
    found = {text: 0 for text in texts}
    line_form = re.compile(r"^\s*([\d,]+)\s+\([^)]*\)\s+(?:[^:\s]*:)?(.*)$")
    for line in result.stdout.decode(errors="replace").splitlines():
        match = line_form.match(line)
        if not match:
            continue
        # The function's qualified name: before its parameters, without the ABI tag.
        name = re.sub(r"\s+\[[^\]]*\]$", "", match.group(2))  # the object file
        name = re.sub(r"\[abi:[^\]]*\]", "", name).split("(", 1)[0]
        for text in texts:
            if name == text or name.endswith("::" + text):
                found[text] = max(found[text], int(match.group(1).replace(",", "")))
    return found


def count(argv, env, cwd, out_file):
    """One run of the sensor under callgrind; its document must be the bench's."""
    command = ["valgrind", "--tool=callgrind", "--callgrind-out-file=" + out_file] + argv
    result = subprocess.run(command, env=env, cwd=cwd, stdin=subprocess.DEVNULL,
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=300)
    if result.returncode != 0 or result.stdout != bench.single_document(1).encode("latin-1"):
        raise bench.BenchError("%s under callgrind: unexpected result (exit %d)\n%s\n%s" % (
            " ".join(argv), result.returncode, result.stdout.decode("latin-1")[:2000],
            result.stderr.decode("latin-1")[-2000:]))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--reference", required=True, help="the sensor to compare against")
    parser.add_argument("--subject", action="append", required=True,
                        help="a sensor to compare (may be given more than once)")
    parser.add_argument("--function", action="append", default=[],
                        help="also count this function's inclusive instructions")
    parser.add_argument("--sapsim", default=os.path.join(bench.REPO, "build", "linux", "bin",
                                                         "sapsim"))
    parser.add_argument("--keep", help="leave the callgrind files in this directory")
    options = parser.parse_args()
    sensors = [("reference", options.reference)] + [
        ("subject %d" % i, s) for i, s in enumerate(options.subject, 1)]
    counted = {}
    try:
        with tempfile.TemporaryDirectory(prefix="velotrix-callgrind-") as scratch:
            root = os.path.join(scratch, "root")
            base = (bench.second_octet("bench"), (os.getpid() // 20) % 63 * 4)
            bench.lay_out_root(root, base, 1, bench.PATH_FILE_LINE)
            scenario_path = os.path.join(scratch, "scenario.json")
            with open(scenario_path, "w") as f:
                json.dump({"systems": bench.scenario(base)["systems"][:1]}, f)
            sapsim = bench.start_sapsim(options.sapsim, scenario_path)
            try:
                env = dict(os.environ, VELOTRIX_ROOT=root)
                cwd = os.path.join(root, "work")
                for name, text in sensors:
                    argv = compare_builds.sensor_argv(text, [bench.system_name(1)])
                    bench.check_output(argv, bench.single_document(1), env, cwd, name)
                    out_file = os.path.join(scratch, "callgrind.%s.out" % name.replace(" ", "-"))
                    count(argv, env, cwd, out_file)
                    counted[name] = (total_instructions(out_file),
                                     inclusive(out_file, options.function))
                    if options.keep:
                        os.makedirs(options.keep, exist_ok=True)
                        shutil.copy(out_file, options.keep)
            finally:
                sapsim.stop()
    except bench.BenchError as error:
        print("callgrind_single: %s" % error, file=sys.stderr)
        return 1
    for name, text in sensors:
        print("%-11s %s" % (name, text))
    print()
    header = "%-11s %12s %-12s" % ("", "instructions", " / reference")
    for function in options.function:
        header += " %s" % function
    print(header)
    reference_total = counted["reference"][0]
    for name, _ in sensors:
        total, functions = counted[name]
        line = "%-11s %12d  %-11.3f" % (name, total, total / reference_total)
        for function in options.function:
            line += " %*d" % (len(function), functions[function])
        print(line)
    return 0


if __name__ == "__main__":
    sys.exit(main())
