#!/usr/bin/env python3
"""Runs the trial kit's demo.cmd under Wine, as an administrator would on a
probe: unpacks the kit ZIP into a temporary directory and runs
`wine cmd /c demo.cmd` there, then checks what it printed: exit status 0,
the four runs each with its heading, its command line and "[exit status 0]",
and the sensor's XML documents with their channels. Afterwards no sapsim.exe
of the kit may be left running.

The kit's demo serves 127.177.0.1 to 127.177.0.5, the addresses of
scripts/demo. So that the two never meet on one machine, the unpacked copy
is moved to 127.177.0.6 to 127.177.0.9 first: PRD, QAS, DEV and TST are
moved in the scenario and in their profiles, and SBX, which no run of
demo.cmd uses, is left out.

    tests/package/trial_kit_demo.py KIT.zip [--wine-prefix DIR] [-v]
"""

import argparse
import glob
import json
import os
import re
import subprocess
import sys
import tempfile
import zipfile

MOVED = {"127.177.0.%d" % old: "127.177.0.%d" % new
         for old, new in ((1, 6), (2, 7), (3, 8), (4, 9))}
LEFT_OUT = "127.177.0.5"

# Each run of demo.cmd: its command line and what its document must hold.
RUNS = [
    ("velotrix.exe PRD DIALECT=Quillon",
     ["<Text>(PRD) Work-Processes: Dialog=3/10, Batch=1/4, EnQueue=0/1, Update=1/2, "
      "Update2=0/1, Spool=1/1</Text>",
      "<Result><Channel>Used Dialog</Channel>\n<Value>3</Value></Result>",
      "<Result><Channel>Used Other</Channel>\n<Value>0</Value></Result>"]),
    ("velotrix.exe PRD PERCENT DIALECT=Quillon",
     ["<Result><Channel>Usage Dialog</Channel>\n<Unit>Custom</Unit>\n"
      "<CustomUnit>PerCent</CustomUnit>\n<Value>30</Value></Result>"]),
    ("velotrix.exe GLOBAL ALL DIALECT=Quillon",
     ["<Result><Channel>PRD</Channel>", "<Result><Channel>QAS</Channel>",
      "<Text>(***) Usage Dialog: NoSystems=3, Processed=2, Failed=1</Text>"]),
    ("velotrix.exe Cartulan ITEM=Used:Dialog DIALECT=Quillon",
     ["<Result><Channel>PRD.P00</Channel>\n<Value>3</Value></Result>",
      "<Text>(***) Used Dialog: NoSystems=3, Processed=2, Failed=1</Text>"]),
]


class Failure(Exception):
    pass


def move_demo(kit):
    """Moves the unpacked demo onto the test's own addresses."""
    demo = os.path.join(kit, "demo")
    path = os.path.join(demo, "scenario.json")
    with open(path, encoding="ascii") as f:
        scenario = json.load(f)
    systems = []
    for system in scenario["systems"]:
        if system["host"] == LEFT_OUT:
            continue
        if system["host"] not in MOVED:
            raise Failure("scenario.json: unexpected host %s" % system["host"])
        system["host"] = MOVED[system["host"]]
        systems.append(system)
    scenario["systems"] = systems
    with open(path, "w", encoding="ascii") as f:
        json.dump(scenario, f)
    for profile in glob.glob(os.path.join(demo, "*.P00")):
        with open(profile, "rb") as f:
            text = f.read()
        if LEFT_OUT.encode() in text:
            os.remove(profile)
            continue
        for old, new in MOVED.items():
            text = re.sub(re.escape(old.encode()) + rb"(?!\d)", new.encode(), text)
        with open(profile, "wb") as f:
            f.write(text)


def kit_processes(marker):
    """Live sapsim.exe processes whose command line holds `marker`, the
    temporary directory's own name."""
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/cmdline" % entry, "rb") as f:
                command = f.read().replace(b"\0", b" ").decode("utf-8", "replace")
            with open("/proc/%s/stat" % entry) as f:
                state = f.read().rsplit(")", 1)[1].split()[0]
        except OSError:
            continue
        if state != "Z" and "sapsim.exe" in command and marker in command:
            found.append("%s %s" % (entry, command.strip()))
    return found


def check_output(output):
    if "\r\n" not in output:
        raise Failure("no CR LF line ends: is this cmd.exe's output?")
    text = output.replace("\r\n", "\n")
    position = 0
    for command, expected in RUNS:
        start = text.find("> " + command + "\n", position)
        if start < 0:
            raise Failure("no run of %r (after offset %d)" % (command, position))
        end = text.find("[exit status ", start)
        if end < 0:
            raise Failure("no exit status after %r" % command)
        status_line = text[end:text.find("\n", end)]
        document = text[start:end]
        if status_line != "[exit status 0]":
            raise Failure("%r: %s" % (command, status_line))
        if "<Prtg>" not in document or "</Prtg>" not in document:
            raise Failure("%r printed no <Prtg> document" % command)
        for piece in expected:
            if piece not in document:
                raise Failure("%r: the document lacks %r" % (command, piece))
        position = end


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("kit")
    parser.add_argument("--wine-prefix",
                        default=os.environ.get("WINEPREFIX") or os.path.join(
                            os.path.dirname(os.path.dirname(os.path.dirname(
                                os.path.abspath(__file__)))), "build", "wineprefix"))
    parser.add_argument("-v", "--verbose", action="store_true")
    args = parser.parse_args()

    env = dict(os.environ, WINEPREFIX=os.path.abspath(args.wine_prefix), WINEDEBUG="-all")
    with tempfile.TemporaryDirectory(prefix="velotrix-kit-") as tmp:
        with zipfile.ZipFile(args.kit) as archive:
            archive.extractall(tmp)
        folders = os.listdir(tmp)
        if len(folders) != 1:
            print("trial kit: the ZIP does not unpack into one folder: %s" % folders,
                  file=sys.stderr)
            return 1
        kit = os.path.join(tmp, folders[0])
        output_path = os.path.join(tmp, "demo.out")
        try:
            move_demo(kit)
            # Output to a file, not a pipe: Wine's services, started by the
            # first program of a session, would hold a pipe open.
            with open(output_path, "wb") as output:
                status = subprocess.run(["wine", "cmd", "/c", "demo.cmd"], cwd=kit, env=env,
                                        stdin=subprocess.DEVNULL, stdout=output,
                                        stderr=subprocess.STDOUT, timeout=300).returncode
            with open(output_path, "rb") as f:
                printed = f.read().decode("cp1252", "replace")
            if args.verbose:
                print(printed)
            if status != 0:
                raise Failure("demo.cmd ended with status %d" % status)
            check_output(printed)
            left = kit_processes(os.path.basename(tmp))
            if left:
                raise Failure("still running after demo.cmd: %s" % "; ".join(left))
        except (Failure, subprocess.TimeoutExpired, OSError, ValueError) as error:
            print("trial kit: %s" % error, file=sys.stderr)
            if os.path.exists(output_path) and not args.verbose:
                with open(output_path, "rb") as f:
                    sys.stderr.write(f.read().decode("cp1252", "replace"))
            for process in kit_processes(os.path.basename(tmp)):
                subprocess.run(["kill", process.split()[0]], check=False)
            return 1
    print("trial kit: demo.cmd ran under Wine and printed the four documents")
    return 0


if __name__ == "__main__":
    sys.exit(main())
