#!/usr/bin/env python3
"""Runs every end-to-end case and looks for the clear passwords of its
profiles where none may appear: standard output and standard error,
Dev_Rfc.Trc, Velotrix.Log (and Velotrix.Log.1), SapRfc.ini and sapsim's log.

A case's passwords are those of its profiles (each "Password...:" text
unscrambled with the built-in key or the case's own Velotrix.Key), of its
scenario's accounts and, for velotrix-passwd, what it is given on standard
input. A password shorter than four characters is looked for in the
blank-filled form the logon sends, since two or three letters turn up in
any text. A case whose ordinary checks fail is the ordinary suite's
business; this run reports leaks only.

    secrets_scan.py --build build/linux [--binding nw|classic] [-k NAME] [CASEFILE...]
"""

import argparse
import concurrent.futures
import glob
import importlib.util
import os
import sys

import passwords

HERE = os.path.dirname(os.path.abspath(__file__))
E2E = os.path.join(HERE, "..", "e2e")
WORK_FILES = ["Dev_Rfc.Trc", "Velotrix.Log", "Velotrix.Log.1", "SapRfc.ini"]
SHORTEST_PLAIN = 4


def load_runner():
    spec = importlib.util.spec_from_file_location("e2e_run", os.path.join(E2E, "run.py"))
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


run = load_runner()


def content_bytes(content):
    try:
        return run.as_bytes(content)
    except run.Failure:
        return b""


def case_passwords(case):
    """The clear passwords a case's run may never show."""
    files = {path: content_bytes(content) for path, content in case.get("files", {}).items()}
    keys = [passwords.DEFAULT_KEY]
    for path, content in files.items():
        if path.endswith("Velotrix.Key"):
            key = passwords.key_of_file(content)
            if key is not None:
                keys.append(key)
    found = set()
    for content in files.values():
        for line in content.split(b"\n"):
            if not line.startswith(b"Password...:"):
                continue
            text = line[13:73].split(b"\0", 1)[0].rstrip(b"\r")
            for key in keys:
                password = passwords.unscramble(text, key)
                if password:
                    found.add(password)
    for system in case.get("scenario", {}).get("systems", []):
        for account in system.get("accounts", []):
            if account.get("password"):
                found.add(account["password"].encode("latin-1"))
    if case.get("program") == "velotrix-passwd" and "--check" not in case.get("args", []):
        typed = content_bytes(case.get("stdin", "")).split(b"\n", 1)[0].rstrip(b"\r")
        if typed:
            found.add(typed)
    return sorted(found)


def needles(password):
    if len(password) >= SHORTEST_PLAIN:
        return [password]
    return [password.ljust(10)]


class LeakRunner(run.Runner):
    """Runs the cases as the suite does; checks only where the passwords went."""

    def check(self, case, root, done, sapsim, sim_status):
        secrets = case_passwords(case)
        places = {"standard output": done.stdout, "standard error": done.stderr}
        for name in WORK_FILES:
            path = os.path.join(root, "work", name)
            if os.path.isfile(path):
                with open(path, "rb") as f:
                    places[name] = f.read()
        if sapsim:
            places["sapsim's log"] = "\n".join(sapsim.log_lines()).encode("latin-1")
        leaks = []
        for password in secrets:
            for needle in needles(password):
                for place, data in places.items():
                    if needle in data:
                        leaks.append("%r in %s" % (needle, place))
        self.checked.append(len(secrets))
        if leaks:
            raise run.Failure("password shown: " + "; ".join(leaks))


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--build", default="build/linux")
    parser.add_argument("--binding", choices=("nw", "classic"), default="nw")
    parser.add_argument("-k", dest="keyword", default="")
    parser.add_argument("-j", dest="jobs", type=int, default=os.cpu_count() or 2)
    parser.add_argument("files", nargs="*")
    options = parser.parse_args()
    options.wine = False
    files = options.files or sorted(glob.glob(os.path.join(E2E, "cases", "*.json")))
    cases = run.load_cases(files, options.keyword)
    runner = LeakRunner(options)
    runner.checked = []
    is_root = os.geteuid() == 0
    selected = [(i, source, case) for i, (source, case) in enumerate(cases)
                if "linux" in case.get("platforms", ["linux"]) and
                options.binding in case.get("bindings", ["nw", "classic"]) and
                not (case.get("skip_if_root") and is_root)]

    def attempt(item):
        index, source, case = item
        try:
            runner.run_case(index, case)
            return item, None
        except run.Failure as failure:
            return item, str(failure)

    failed = 0
    with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, options.jobs)) as pool:
        for (index, source, case), problem in pool.map(attempt, selected):
            if problem is not None and problem.startswith("password shown"):
                failed += 1
                print("FAIL %s: %s\n%s" % (source, case["name"], problem), flush=True)
    scanned = len(runner.checked)
    print("secrets: %d of %d cases scanned (the others failed before their end), %d passwords"
          % (scanned, len(selected), sum(runner.checked)))
    passed = scanned - failed
    print("secrets: %d passed, %d failed" % (passed, failed))
    return 1 if failed or not passed else 0


if __name__ == "__main__":
    sys.exit(main())
