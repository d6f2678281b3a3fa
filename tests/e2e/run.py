#!/usr/bin/env python3
"""Runs the end-to-end cases of tests/e2e/cases against the real programs.

Each case gets a temporary drive root with a working directory in it, the
files it names, and, when it has a scenario, a sapsim of its own on a
loopback address of its own. See tests/e2e/README.md for the case format.
"""

import argparse
import concurrent.futures
import difflib
import glob
import json
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
EXEXML = "Program Files/PRTG Network Monitor/Custom Sensors/ExeXml/"
CASE_TIMEOUT = 60
KNOWN_KEYS = {
    "name", "program", "args", "stdin", "files", "dirs", "path_file", "scenario", "env",
    "stdout", "stdout_has", "stdout_lacks", "exit", "files_after", "files_after_has",
    "files_after_lacks", "sapsim_log", "sapsim_log_has", "sapsim_log_lacks", "platforms",
    "skip_if_root", "stderr_has", "comment", "modes",
}


class Failure(Exception):
    pass


def substitute(value, names):
    if isinstance(value, str):
        for key, replacement in names.items():
            value = value.replace("{" + key + "}", replacement)
        return value
    if isinstance(value, list):
        return [substitute(v, names) for v in value]
    if isinstance(value, dict):
        return {substitute(k, names): substitute(v, names) for k, v in value.items()}
    return value


def as_bytes(content):
    """File content: a string (each character one byte) or a generator object."""
    if isinstance(content, str):
        return content.encode("latin-1")
    if isinstance(content, dict):
        if "hex" in content:
            return bytes.fromhex(content["hex"])
        if "repeat" in content:
            return (content.get("prefix", "") + content["repeat"] * content["count"] +
                    content.get("suffix", "")).encode("latin-1")
    raise Failure("unknown file content form: %r" % (content,))


def case_path(root, path):
    if path.startswith("EXEXML/"):
        path = EXEXML + path[len("EXEXML/"):]
    return os.path.join(root, path)


def as_text(value):
    """A string, or a content object (see as_bytes) as the string of its bytes."""
    return value if isinstance(value, str) else as_bytes(value).decode("latin-1")


def as_argument(value):
    """An argument: a string as it stands, a content object as its bytes."""
    return value if isinstance(value, str) else as_bytes(value)


def expected_stdout(case, line_end):
    expected = case["stdout"]
    if isinstance(expected, list):
        expected = "".join(as_text(line) + "\n" for line in expected)
    return expected.replace("\n", line_end)


def processes_in(directory):
    """Ids of the processes whose working directory lies in `directory` (Linux)."""
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            cwd = os.readlink(os.path.join("/proc", entry, "cwd"))
        except OSError:
            continue
        if cwd == directory or cwd.startswith(directory + os.sep):
            found.append(int(entry))
    return found


def restore_modes(root, modes):
    """Gives the owner access again to what `modes` took it from, for the clean-up."""
    for path in modes:
        full = case_path(root, path)
        if os.path.lexists(full):
            os.chmod(full, 0o700 if os.path.isdir(full) else 0o600)


def pattern_of(text):
    parts = re.split(r"(\{TIME\}|\{DATE\})", text)
    regex = ""
    for part in parts:
        if part == "{TIME}":
            regex += r"\d\d:\d\d:\d\d"
        elif part == "{DATE}":
            regex += r"\d\d\d\d-\d\d-\d\d"
        else:
            regex += re.escape(part)
    return regex


def matches(expected, actual):
    if "{TIME}" not in expected and "{DATE}" not in expected:
        return expected == actual
    return re.fullmatch(pattern_of(expected), actual, re.S) is not None


def show_diff(what, expected, actual):
    lines = difflib.unified_diff(expected.splitlines(True), actual.splitlines(True),
                                 "expected " + what, "actual " + what)
    return "".join(repr(l)[1:-1] + "\n" for l in lines)


class Sapsim:
    def __init__(self, binary, scenario, directory):
        self.scenario_path = os.path.join(directory, "scenario.json")
        self.log_path = os.path.join(directory, "sapsim.log")
        with open(self.scenario_path, "w", encoding="ascii") as f:
            json.dump(scenario, f, ensure_ascii=True)
        self.process = subprocess.Popen(
            [binary, "--log", self.log_path, self.scenario_path],
            stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        line = self._read_ready_line()
        if line != b"sapsim ready\n":
            self.stop()
            raise Failure("sapsim did not start: %r %r" % (line, self.stderr))

    def _read_ready_line(self):
        result = []
        reader = threading.Thread(target=lambda: result.append(self.process.stdout.readline()))
        reader.daemon = True
        reader.start()
        reader.join(10)
        return result[0] if result else b""

    def stop(self):
        self.stderr = b""
        if self.process.poll() is None:
            self.process.send_signal(signal.SIGTERM)
        try:
            _, self.stderr = self.process.communicate(timeout=10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            _, self.stderr = self.process.communicate()
        return self.process.returncode

    def log_lines(self):
        if not os.path.exists(self.log_path):
            return []
        with open(self.log_path, "rb") as f:
            return f.read().decode("latin-1").splitlines()


class Runner:
    def __init__(self, options):
        self.options = options
        self.wine = options.wine
        build = os.path.abspath(options.build)
        self.sapsim = os.path.join(build, "bin", "sapsim")
        if self.wine:
            win = os.path.abspath(options.win_build)
            self.programs = {
                "velotrix": os.path.join(win, "bin", "velotrix.exe"),
                "velotrix-passwd": os.path.join(win, "bin", "velotrix-passwd.exe"),
            }
            self.prefix = os.path.abspath(options.wine_prefix)
        else:
            self.programs = {
                "velotrix": os.path.join(build, "bin", "velotrix"),
                "velotrix-passwd": os.path.join(build, "bin", "velotrix-passwd"),
            }
        self.platform = "wine" if self.wine else "linux"
        # Each run takes a block of loopback addresses of its own, so that runs
        # side by side (Linux and Wine, or two developers' runs) do not meet.
        self.address_base = (60 if self.wine else 10) + os.getpid() % 50

    def hosts(self, index):
        third, fourth = divmod(index, 120)
        return {
            "HOST": "127.%d.%d.%d" % (self.address_base, third, fourth * 2 + 1),
            "HOST2": "127.%d.%d.%d" % (self.address_base, third, fourth * 2 + 2),
        }

    def prepare_wine_drive(self, root):
        devices = os.path.join(self.prefix, "dosdevices")
        link = os.path.join(devices, "d:")
        if os.path.lexists(link):
            os.remove(link)
        os.symlink(root, link)

    def path_file_location(self, root):
        if self.wine:
            return os.path.join(self.prefix, "drive_c", "PRTG_Path.Txt")
        return os.path.join(root, "PRTG_Path.Txt")

    def run_case(self, index, case):
        unknown = set(case) - KNOWN_KEYS
        if unknown:
            raise Failure("unknown keys %s" % sorted(unknown))
        case = substitute(case, self.hosts(index))
        directory = tempfile.mkdtemp(prefix="velotrix-e2e-")
        sapsim = None
        try:
            root = os.path.join(directory, "root")
            work = os.path.join(root, "work")
            os.makedirs(work)
            for d in case.get("dirs", []):
                os.makedirs(case_path(root, d), exist_ok=True)
            for path, content in case.get("files", {}).items():
                full = case_path(root, path)
                os.makedirs(os.path.dirname(full), exist_ok=True)
                with open(full, "wb") as f:
                    f.write(as_bytes(content))
            path_file = self.path_file_location(root)
            if self.wine and os.path.lexists(path_file):
                os.remove(path_file)
            if "path_file" in case:
                with open(path_file, "wb") as f:
                    f.write(as_bytes(case["path_file"]))
            for path, mode in case.get("modes", {}).items():
                os.chmod(case_path(root, path), int(mode, 8))
            if self.wine:
                self.prepare_wine_drive(root)
            if "scenario" in case:
                sapsim = Sapsim(self.sapsim, case["scenario"], directory)

            program = self.programs[case.get("program", "velotrix")]
            command = ([program] if not self.wine else ["wine", program]) + [
                as_argument(a) for a in case.get("args", [])]
            env = dict(os.environ)
            env.pop("VELOTRIX_ROOT", None)
            if self.wine:
                env["WINEPREFIX"] = self.prefix
                env["WINEDEBUG"] = "-all"
            else:
                env["VELOTRIX_ROOT"] = root
            env.update(case.get("env", {}))
            try:
                done = subprocess.run(command, cwd=work, env=env,
                                      input=as_bytes(case.get("stdin", "")),
                                      stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                      timeout=CASE_TIMEOUT)
            except subprocess.TimeoutExpired:
                raise Failure("no answer within %d s (hang)" % CASE_TIMEOUT)
            sim_status = sapsim.stop() if sapsim else 0
            left = [] if self.wine else processes_in(directory)
            if left:
                raise Failure("processes left behind in the case's directory: %s" % left)
            restore_modes(root, case.get("modes", {}))  # so that the files can be checked
            self.check(case, root, done, sapsim, sim_status)
        finally:
            restore_modes(os.path.join(directory, "root"), case.get("modes", {}))
            if sapsim and sapsim.process.poll() is None:
                sapsim.process.kill()
            if self.wine and "path_file" in case:
                try:
                    os.remove(self.path_file_location(None))
                except OSError:
                    pass
            shutil.rmtree(directory, ignore_errors=True)

    def check(self, case, root, done, sapsim, sim_status):
        problems = []
        line_end = "\r\n" if self.wine else "\n"
        stdout = done.stdout.decode("latin-1")
        stderr = done.stderr.decode("latin-1")
        if "stdout" in case:
            expected = expected_stdout(case, line_end)
            if not matches(expected, stdout):
                problems.append("standard output differs:\n" +
                                show_diff("stdout", expected, stdout))
        for text in case.get("stdout_has", []):
            text = text.replace("\n", line_end)
            if re.search(pattern_of(text), stdout, re.S) is None:
                problems.append("standard output lacks %r:\n%r" % (text, stdout))
        for text in case.get("stdout_lacks", []):
            if text in stdout:
                problems.append("standard output holds %r" % text)
        if done.returncode != case.get("exit", 0):
            problems.append("exit status %d, expected %d" % (done.returncode, case.get("exit", 0)))
        if "stderr_has" in case:
            for text in case["stderr_has"]:
                if text not in stderr:
                    problems.append("standard error lacks %r: %r" % (text, stderr))
        elif not self.wine and stderr:
            problems.append("standard error is not empty: %r" % stderr)
        for path, content in case.get("files_after", {}).items():
            full = case_path(root, path)
            if content is None:
                if os.path.lexists(full):
                    problems.append("%s exists" % path)
                continue
            if not os.path.isfile(full):
                problems.append("%s is missing" % path)
                continue
            with open(full, "rb") as f:
                actual = f.read().decode("latin-1")
            expected = as_bytes(content).decode("latin-1")
            if not matches(expected, actual):
                problems.append("%s differs:\n%s" % (path, show_diff(path, expected, actual)))
        for key, wanted in (("files_after_has", True), ("files_after_lacks", False)):
            for path, texts in case.get(key, {}).items():
                full = case_path(root, path)
                actual = ""
                if os.path.isfile(full):
                    with open(full, "rb") as f:
                        actual = f.read().decode("latin-1")
                elif wanted:
                    problems.append("%s is missing" % path)
                    continue
                for text in texts:
                    if (text in actual) != wanted:
                        problems.append("%s %s %r" % (path, "lacks" if wanted else "holds", text))
        if sapsim:
            lines = sapsim.log_lines()
            if sim_status != 0:
                problems.append("sapsim ended with %d: %r" % (sim_status, sapsim.stderr))
            if "sapsim_log" in case and lines != case["sapsim_log"]:
                problems.append("sapsim log differs:\n" + show_diff(
                    "log", "".join(l + "\n" for l in case["sapsim_log"]),
                    "".join(l + "\n" for l in lines)))
            for text in case.get("sapsim_log_has", []):
                if not any(text in line for line in lines):
                    problems.append("sapsim log lacks %r:\n%s" % (text, "\n".join(lines)))
            for text in case.get("sapsim_log_lacks", []):
                if any(text in line for line in lines):
                    problems.append("sapsim log holds %r" % text)
        if problems:
            raise Failure("\n".join(problems))


def load_cases(paths, keyword):
    cases = []
    names = set()
    for path in paths:
        with open(path, encoding="utf-8") as f:
            try:
                loaded = json.load(f)
            except json.JSONDecodeError as error:
                sys.exit("%s: %s" % (path, error))
        for case in loaded:
            name = case.get("name")
            if not name or name in names:
                sys.exit("%s: missing or repeated case name %r" % (path, name))
            names.add(name)
            if keyword and keyword not in name:
                continue
            cases.append((os.path.basename(path), case))
    return cases


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--build", default="build/linux")
    parser.add_argument("--wine", action="store_true")
    parser.add_argument("--win-build", default="build/win32")
    parser.add_argument("--wine-prefix", default=os.environ.get("WINEPREFIX", "build/wineprefix"))
    parser.add_argument("-k", dest="keyword", default="")
    parser.add_argument("-j", dest="jobs", type=int, default=os.cpu_count() or 2)
    parser.add_argument("files", nargs="*")
    options = parser.parse_args()
    files = options.files or sorted(glob.glob(os.path.join(HERE, "cases", "*.json")))
    cases = load_cases(files, options.keyword)
    runner = Runner(options)
    is_root = hasattr(os, "geteuid") and os.geteuid() == 0

    passed = failed = skipped = 0
    selected = []
    for index, (source, case) in enumerate(cases):
        if runner.platform not in case.get("platforms", ["linux", "wine"]):
            skipped += 1
        elif case.get("skip_if_root") and is_root:
            skipped += 1
        else:
            selected.append((index, source, case))

    def attempt(item):
        index, source, case = item
        started = time.monotonic()
        try:
            runner.run_case(index, case)
            return item, None, time.monotonic() - started
        except Failure as failure:
            return item, str(failure), time.monotonic() - started

    # Wine cases share drive D: and C:\PRTG_Path.Txt, so they run one at a time,
    # against one persistent wineserver (starting one per run costs seconds).
    jobs = 1 if options.wine else max(1, options.jobs)
    if options.wine:
        wine_env = dict(os.environ, WINEPREFIX=runner.prefix, WINEDEBUG="-all")
        subprocess.run(["wineserver", "-p"], env=wine_env, check=False)
        # The first program of a session starts Wine's background services; they
        # would inherit a case's output pipes and hold them open, so start them
        # here with no pipes at all.
        subprocess.run(["wine", runner.programs["velotrix"]], env=wine_env,
                       stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, timeout=120, check=False)
    with concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as pool:
        for (index, source, case), problem, seconds in pool.map(attempt, selected):
            if problem is None:
                passed += 1
                print("ok   %s: %s (%.1fs)" % (source, case["name"], seconds), flush=True)
            else:
                failed += 1
                print("FAIL %s: %s\n%s" % (source, case["name"], problem), flush=True)
    if options.wine:
        subprocess.run(["wineserver", "-k"], env=wine_env, check=False)
    print("%s: %d passed, %d failed, %d skipped" % (runner.platform, passed, failed, skipped))
    return 1 if failed or not passed else 0


if __name__ == "__main__":
    sys.exit(main())
