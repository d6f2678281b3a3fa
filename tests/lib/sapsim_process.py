"""sapsim as a process of a test tool: started on a scenario, ready once it
says so, and stopped again with its exit status and standard error.

Used by the end-to-end runner (tests/e2e/run.py), the documentation checker
(tests/docs/check_examples.py), the concurrent-sensor test
(tests/reliability/concurrent_sensors.py), the bench (bench/scan_bench.py)
and the probe run (tests/probe/probe_run.py).

Each tool serves its systems on loopback addresses of its own, so that tools
running side by side never meet on an address. The second octet tells them
apart (the table is also in tests/e2e/README.md):

    127.10-59.x.y     end-to-end cases, Linux          (LOOPBACK["e2e-linux"])
    127.60-99.x.y     end-to-end cases, Wine           (LOOPBACK["e2e-wine"])
    127.100-169.x.y   sim tests (sim/rfclib/sim_fixture.cpp, unique_loopback_host)
    127.170-176.x.y   concurrent sensors               (LOOPBACK["concurrent"])
    127.177.0.1-5     the demo (scripts/demo, examples/demo) and the documentation checker
    127.177.0.6-9     the trial kit's demo.cmd under Wine (tests/package/trial_kit_demo.py)
    127.180-199.x.y   the bench                        (LOOPBACK["bench"])
    127.200-209.x.y   the probe run                    (LOOPBACK["probe"])

Within its range a run takes the second octet (and, where the tool needs few
addresses, the third) from its process id, so that two runs of one tool
side by side do not meet either.
"""

import json
import os
import signal
import subprocess
import threading

# First and last second octet of each tool's range.
LOOPBACK = {
    "e2e-linux": (10, 59),
    "e2e-wine": (60, 99),
    "sim": (100, 169),
    "concurrent": (170, 176),
    "demo": (177, 177),
    "bench": (180, 199),
    "probe": (200, 209),
}


def second_octet(tool, pid=None):
    """The second octet of this run of `tool`: one of its range, by process id."""
    first, last = LOOPBACK[tool]
    pid = os.getpid() if pid is None else pid
    return first + pid % (last - first + 1)


class SapsimError(Exception):
    pass


class Sapsim:
    """One sapsim process. `scenario` is a scenario (a JSON object, written
    to scenario.json in `directory`) or the path of a scenario file; with
    `log_path` sapsim writes its log there. Raises SapsimError when sapsim
    does not say it is ready within `ready_seconds`."""

    def __init__(self, binary, scenario, directory=None, log_path=None, ready_seconds=10,
                 what="sapsim"):
        if isinstance(scenario, dict):
            self.scenario_path = os.path.join(directory, "scenario.json")
            with open(self.scenario_path, "w", encoding="ascii") as f:
                json.dump(scenario, f, ensure_ascii=True)
        else:
            self.scenario_path = scenario
        self.log_path = log_path
        self.stderr = b""
        command = [binary] + (["--log", log_path] if log_path else []) + [self.scenario_path]
        self.process = subprocess.Popen(command, stdin=subprocess.DEVNULL,
                                        stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        # Both streams are read all the time, so that sapsim never waits on a
        # full pipe; the first line of standard output is its word that it is ready.
        self._ready = threading.Event()
        self._first_line = b""
        self._errors = []
        self._readers = [threading.Thread(target=self._read_output, daemon=True),
                         threading.Thread(target=self._read_errors, daemon=True)]
        for reader in self._readers:
            reader.start()
        self._ready.wait(ready_seconds)
        if self._first_line != b"sapsim ready\n":
            line = self._first_line
            self.stop()
            raise SapsimError("%s did not start: %r %s" % (
                what, line, self.stderr.decode("latin-1").strip()))

    def _read_output(self):
        self._first_line = self.process.stdout.readline()
        self._ready.set()
        while self.process.stdout.read(65536):
            pass

    def _read_errors(self):
        while True:
            chunk = self.process.stderr.read(65536)
            if not chunk:
                return
            self._errors.append(chunk)

    def running(self):
        return self.process.poll() is None

    def stop(self, seconds=10):
        """Ends sapsim (SIGTERM, after `seconds` SIGKILL); its exit status."""
        if self.process.poll() is None:
            self.process.send_signal(signal.SIGTERM)
        try:
            self.process.wait(timeout=seconds)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        for reader in self._readers:
            reader.join(seconds)
        self.stderr = b"".join(self._errors)
        return self.process.returncode

    def kill(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()

    def log_lines(self):
        if not self.log_path or not os.path.exists(self.log_path):
            return []
        with open(self.log_path, "rb") as f:
            return f.read().decode("latin-1").splitlines()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        if self.running():
            self.stop()
