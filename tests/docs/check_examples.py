#!/usr/bin/env python3
"""Runs every marked example of the documentation and compares its output.

A marked example is a fenced block right after a line `<!-- example -->` in
README.md or a page under docs/. Each line of the block that begins with
"$ " is a command; the lines after it, up to the next command or the end of
the block, are exactly what it prints (standard output and standard error
together, as on a terminal), followed by "[exit status N]" when it ends with
a status other than 0. Any hh:mm:ss and yyyy-mm-dd of the expected text
stands for any time and date.

The commands of one block run one after the other with bash, in the demo's
environment, made afresh for each block: a temporary drive root
(VELOTRIX_ROOT) holding C:\\PRTG_Path.Txt and the standard sensor directory
"Program Files/PRTG Network Monitor/Custom Sensors/ExeXml/" with the profiles
of examples/demo, which is also the working directory; the Linux programs on
the PATH; and a sapsim of the block's own serving examples/demo/scenario.json,
its log named by SAPSIM_LOG.

Before the examples, every demo profile's password line is checked with
`velotrix-passwd --check`, and every page is checked for words the
documentation does not use.

    tests/docs/check_examples.py [--build build/linux] [-k TEXT] [-v] [FILE.md...]
"""

import argparse
import difflib
import glob
import os
import re
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(REPO, "tests", "lib"))
from sapsim_process import Sapsim, SapsimError  # noqa: E402
DEMO = os.path.join(REPO, "examples", "demo")
SENSOR_SUBDIR = os.path.join("Program Files", "PRTG Network Monitor", "Custom Sensors", "ExeXml")
MARKER = re.compile(r"^<!--\s*example\s*-->\s*$")
FENCE = re.compile(r"^(```+|~~~+)")
TIME = re.compile(r"\d\d:\d\d:\d\d")
DATE = re.compile(r"\d\d\d\d-\d\d-\d\d")
FORBIDDEN = [re.compile(r"\bspec(ification)?s?\b", re.I), re.compile(r"\bPart \d+\.\d+")]
COMMAND_TIMEOUT = 60
INSTALLED_DIR = "/usr/lib/velotrix/"


class Example:
    def __init__(self, path, line, commands):
        self.path = path
        self.line = line
        self.commands = commands  # [(command, expected output)]

    def name(self):
        return "%s:%d" % (os.path.relpath(self.path, REPO), self.line)


def parse_examples(path):
    """The marked examples of one page; a broken marker is an error."""
    with open(path, encoding="utf-8") as f:
        lines = f.read().split("\n")
    examples = []
    problems = []
    i = 0
    while i < len(lines):
        if not MARKER.match(lines[i]):
            i += 1
            continue
        marker_line = i + 1
        fence = FENCE.match(lines[i + 1]) if i + 1 < len(lines) else None
        if not fence:
            problems.append("%s:%d: an example marker must be followed by a fenced block"
                            % (path, marker_line))
            i += 1
            continue
        end = i + 2
        while end < len(lines) and lines[end].rstrip() != fence.group(1):
            end += 1
        if end >= len(lines):
            problems.append("%s:%d: the example's block is not closed" % (path, marker_line))
            break
        body = lines[i + 2:end]
        commands = []
        for text in body:
            if text.startswith("$ "):
                commands.append([text[2:], []])
            elif commands:
                commands[-1][1].append(text)
            else:
                problems.append("%s:%d: an example block must begin with a command line ($ ...)"
                                % (path, marker_line))
                break
        if not commands:
            problems.append("%s:%d: the example holds no command" % (path, marker_line))
        examples.append(Example(path, marker_line,
                                [(c, "".join(l + "\n" for l in out)) for c, out in commands]))
        i = end + 1
    return examples, problems


def pattern_of(expected):
    """A regular expression for the expected text: times and dates stand for any."""
    regex = ""
    position = 0
    for match in re.finditer(r"\d\d\d\d-\d\d-\d\d|\d\d:\d\d:\d\d", expected):
        regex += re.escape(expected[position:match.start()])
        regex += r"\d\d\d\d-\d\d-\d\d" if "-" in match.group(0) else r"\d\d:\d\d:\d\d"
        position = match.end()
    return regex + re.escape(expected[position:])


def matches(expected, actual):
    return re.fullmatch(pattern_of(expected), actual, re.S) is not None


def start_demo_sapsim(binary, log_path):
    """sapsim on the demo scenario, on the demo's addresses 127.177.0.1 to 5."""
    try:
        return Sapsim(binary, os.path.join(DEMO, "scenario.json"), log_path=log_path,
                      what="sapsim on the demo scenario")
    except SapsimError as error:
        raise RuntimeError("%s (are the addresses 127.177.0.1 to 127.177.0.5 in use, by "
                           "scripts/demo?)" % error)


def make_demo_root(directory):
    """The drive root of scripts/demo; returns the sensor directory."""
    root = os.path.join(directory, "root")
    sensor_dir = os.path.join(root, SENSOR_SUBDIR)
    os.makedirs(sensor_dir)
    for pattern in ("*.P00", "SAP Cartulan.Gbl", "Cartulan.Prf"):
        for source in glob.glob(os.path.join(DEMO, pattern)):
            shutil.copy(source, sensor_dir)
    shutil.copy(os.path.join(DEMO, "PRTG_Path.Txt"), os.path.join(root, "PRTG_Path.Txt"))
    return root, sensor_dir


def shown(diff_line):
    """A line of the difference, with trailing blanks and control bytes made visible."""
    text = diff_line[:-1] if diff_line.endswith("\n") else diff_line
    mark, body = text[:1], text[1:]
    if body.rstrip() != body or any(ord(c) < 32 or ord(c) == 127 for c in body):
        body = repr(body)
    return mark + body + "\n"


def output_of(done):
    text = done.stdout.decode("latin-1")
    if text and not text.endswith("\n"):
        text += "\n[no line end at the end]\n"
    if done.returncode != 0:
        text += "[exit status %d]\n" % done.returncode
    return text


def run_example(example, bin_dir):
    """None when every command printed what the page says, else the differences."""
    directory = tempfile.mkdtemp(prefix="velotrix-docs-")
    sapsim = None
    try:
        root, sensor_dir = make_demo_root(directory)
        log_path = os.path.join(directory, "sapsim.log")
        env = dict(os.environ)
        env.update({
            "VELOTRIX_ROOT": root,
            "PATH": bin_dir + os.pathsep + env.get("PATH", ""),
            "SAPSIM_LOG": log_path,
            "LC_ALL": "C",
        })
        env.pop("CDPATH", None)
        sapsim = start_demo_sapsim(os.path.join(bin_dir, "sapsim"), log_path)
        problems = []
        for command, expected in example.commands:
            try:
                done = subprocess.run(["bash", "--noprofile", "--norc", "-c", command],
                                      cwd=sensor_dir, env=env, stdin=subprocess.DEVNULL,
                                      stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                      timeout=COMMAND_TIMEOUT)
            except subprocess.TimeoutExpired:
                problems.append("$ %s\nno answer within %d s" % (command, COMMAND_TIMEOUT))
                break
            # The pages show the sensor as the Debian package installs it.
            actual = output_of(done).replace(os.path.join(bin_dir, ""), INSTALLED_DIR)
            if not matches(expected, actual):
                diff = difflib.unified_diff(expected.splitlines(True), actual.splitlines(True),
                                            "page", "actual")
                problems.append("$ %s\n%s" % (command, "".join(shown(l) for l in diff)))
        status = sapsim.stop()
        sapsim = None
        if status != 0:
            problems.append("sapsim ended with status %d" % status)
        return "\n".join(problems) or None
    finally:
        if sapsim:
            sapsim.stop()
        shutil.rmtree(directory, ignore_errors=True)


def check_password_lines(bin_dir):
    """[(name, problem or None)] for the password line of every demo profile."""
    results = []
    for profile in sorted(glob.glob(os.path.join(DEMO, "*.P00"))):
        name = os.path.relpath(profile, REPO) + ": password line"
        with open(profile, "rb") as f:
            lines = [l for l in f.read().split(b"\n") if l.startswith(b"Password...:")]
        if len(lines) != 1:
            results.append((name, "%d password lines" % len(lines)))
            continue
        done = subprocess.run([os.path.join(bin_dir, "velotrix-passwd"), "--check"],
                              input=lines[0] + b"\n", stdout=subprocess.PIPE,
                              stderr=subprocess.PIPE, timeout=COMMAND_TIMEOUT)
        said = done.stdout.decode("latin-1").strip()
        if done.returncode != 0 or not said.startswith("valid:"):
            results.append((name, "velotrix-passwd --check: %r, exit status %d"
                            % (said, done.returncode)))
        else:
            results.append((name, None))
    return results


def check_wording(path):
    with open(path, encoding="utf-8") as f:
        text = f.read()
    found = []
    for pattern in FORBIDDEN:
        for match in pattern.finditer(text):
            line = text.count("\n", 0, match.start()) + 1
            found.append("line %d: %r" % (line, match.group(0)))
    return "; ".join(found) or None


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", default=os.path.join(REPO, "build", "linux"))
    parser.add_argument("-k", dest="keyword", default="", help="only examples of pages "
                        "whose path holds TEXT")
    parser.add_argument("-v", dest="verbose", action="store_true", help="name every check")
    parser.add_argument("files", nargs="*")
    options = parser.parse_args()
    bin_dir = os.path.join(os.path.abspath(options.build), "bin")
    for program in ("velotrix", "velotrix-passwd", "sapsim"):
        if not os.access(os.path.join(bin_dir, program), os.X_OK):
            sys.exit("check_examples: %s is missing: build first (scripts/build)"
                     % os.path.join(bin_dir, program))

    pages = options.files or ([os.path.join(REPO, "README.md")] +
                              sorted(glob.glob(os.path.join(REPO, "docs", "**", "*.md"),
                                               recursive=True)))
    pages = [os.path.abspath(p) for p in pages if options.keyword in p]

    passed = failed = 0

    def report(name, problem):
        nonlocal passed, failed
        if problem is None:
            passed += 1
            if options.verbose:
                print("ok   %s" % name, flush=True)
        else:
            failed += 1
            print("FAIL %s\n%s" % (name, problem), flush=True)

    if not options.files and not options.keyword:
        for name, problem in check_password_lines(bin_dir):
            report(name, problem)
    examples = []
    for page in pages:
        report(os.path.relpath(page, REPO) + ": wording", check_wording(page))
        found, problems = parse_examples(page)
        for problem in problems:
            report(os.path.relpath(page, REPO) + ": example form", problem)
        examples.extend(found)
    if not examples:
        report("examples", "no marked example found")
    for example in examples:
        try:
            problem = run_example(example, bin_dir)
        except RuntimeError as error:
            problem = str(error)
        report(example.name(), problem)
    print("docs: %d passed, %d failed" % (passed, failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
