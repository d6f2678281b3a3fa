#!/usr/bin/env python3
"""Concurrent sensors: many sensor processes started at once in one working
directory, as the monitor starts them, against one sapsim on loopback.

Half of the sensors open their connection from the profile, the other half
through destination files of different destinations, which all install
themselves as the one SapRfc.ini of the working directory. Every fourth
sensor also writes the ,SYSLOG stream. The test checks that

- every sensor ends within its time with the complete document of its own
  system, except that a sensor using a destination file may end with the
  clean error document 1011 (another sensor's SapRfc.ini was in place when
  its library read the file);
- SapRfc.ini, read over and over while the sensors run, is always exactly
  one of the destination files, never half of one, and no temporary file of
  its replacement is left behind;
- the trace file and Velotrix.Log hold whole blocks and whole lines only
  (on Linux: Wine does not make an append to a file one indivisible write,
  as Windows does for a file opened for appending, so under Wine the lines
  of sensors writing at the same moment can interleave);
- nothing writes to standard error, sapsim ends cleanly and no process is
  left in the directory.

With --same-destination-files every destination file holds the entries of
all destinations, as docs/reliability.md advises: whichever is in place
serves every sensor, and on Linux no sensor may end with error 1011. (On
Windows the replacement of SapRfc.ini is refused while another sensor's
library reads it, and that open still ends with error 1011.)

    concurrent_sensors.py --build build/linux [--sensors 64] [--rounds 3]
                          [--same-destination-files]
                          [--wine --win-build build/win32 --wine-prefix PREFIX]

Under Wine the drive root is drive D: of the prefix, and the Windows
program's standard output ends its lines with CR LF.
"""

import argparse
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time

from fault_cases import PASSWORD_TEXT, system

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path[:0] = [os.path.join(HERE, "..", "e2e"), os.path.join(HERE, "..", "lib")]
import run as e2e  # noqa: E402  (the end-to-end runner's helpers)
from sapsim_process import Sapsim, SapsimError, second_octet  # noqa: E402

EXEXML = e2e.EXEXML
SYSTEMS = 8
SENSOR_LIMIT = 120  # seconds for all sensors of a round; far above what they need
WATCH_LIMIT = 120


def profile(destination, host):
    return ("Extcompany.: ACME\nExtproduct.: VELOTRIX\nDestination: %s\nClient.....: 100\n"
            "User.......: monitor\nPassword...: %s\nLanguage...: E\nMode.......: R/3\n"
            "Hostname...: %s\nSysnr......: 00\nGwhost.....: %s\nGwservice..: sapgw00\n"
            % (destination, PASSWORD_TEXT, host, host))


def destination_file(name, host):
    return "DEST=%s\nTYPE=A\nASHOST=%s\nSYSNR=00\n" % (name, host)


def document(label, busy):
    lines = ["", "<Prtg>", "",
             "<Text>(%s) Work-Processes: Dialog=%d/%d, Batch=1/2, Spool=0/1</Text>"
             % (label, busy, busy + 2), ""]
    for channel, value in (("Dialog", busy), ("Batch", 1), ("Enqueue", 0), ("Update", 0),
                           ("Update2", 0), ("Spool", 0), ("Other", 0)):
        lines += ["<Result><Channel>Used %s</Channel>" % channel,
                  "<Value>%d</Value></Result>" % value, ""]
    return "\n".join(lines + ["</Prtg>"]) + "\n"


def error_1011(destination):
    return ("<Prtg>\n<Error>1</Error>\n"
            "<Text>Error 1011: RFC-Open for %s failed !</Text>\n</Prtg>\n" % destination)


class Site:
    """One drive root with the sensor directory, one working directory, one sapsim."""

    def __init__(self, options, directory):
        self.options = options
        self.root = os.path.join(directory, "root")
        self.work = os.path.join(self.root, "work")
        os.makedirs(os.path.join(self.root, EXEXML))
        os.makedirs(self.work)
        # This run's own addresses: the second octet from the range of the
        # concurrent-sensor test (tests/lib/sapsim_process.py), the third from
        # the process id as well.
        base = second_octet("concurrent", os.getpid() // 256)
        self.hosts = ["127.%d.%d.%d" % (base, os.getpid() % 256, i + 1) for i in range(SYSTEMS)]
        self.destination_files = {}
        systems = []
        for i, host in enumerate(self.hosts):
            systems.append(system("SYS%d" % i, host, i + 1))
            self.write(EXEXML + "SYS%d.P00" % i, profile("SYS%d" % i, host))
            self.write(EXEXML + "D%d.P00" % i, profile("DST%d" % i, host))
            self.destination_files["DST%d" % i] = destination_file("DST%d" % i, host)
        every_entry = "".join(self.destination_files.values())
        for name, content in list(self.destination_files.items()):
            if options.same_destination_files:
                content = every_entry
            self.destination_files[name] = content.encode("ascii")
            self.write("work/SapRfc." + name, content)
        self.sapsim = Sapsim(os.path.join(os.path.abspath(options.build), "bin", "sapsim"),
                             {"systems": systems}, directory,
                             log_path=os.path.join(directory, "sapsim.log"))

    def write(self, path, content):
        with open(os.path.join(self.root, path), "w", encoding="ascii", newline="") as f:
            f.write(content)

    def sensor(self, k):
        """Profile argument, parameters and the documents it may end with."""
        i = k % SYSTEMS
        syslog = ",SYSLOG" if k % 4 == 0 else ""
        if k % 2 == 0:
            return "SYS%d" % i, syslog, [(0, document("SYS%d" % i, i + 1))]
        destination = "DST%d" % i
        allowed = [(0, document(destination, i + 1))]
        if not self.options.same_destination_files or self.options.wine:
            allowed.append((2, error_1011(destination)))
        return "D%d" % i, syslog, allowed


def watch_destination_file(site, stop, problems, reads):
    path = os.path.join(site.work, "SapRfc.ini")
    allowed = set(site.destination_files.values())
    deadline = time.monotonic() + WATCH_LIMIT
    while not stop.is_set() and time.monotonic() < deadline:
        try:
            with open(path, "rb") as f:
                content = f.read()
        except OSError:
            continue
        reads[0] += 1
        if content not in allowed:
            problems.append("SapRfc.ini seen as %r" % content)
            return


def command_and_environment(site, options):
    if not options.wine:
        program = os.path.join(os.path.abspath(options.build), "bin", "velotrix")
        return [program], dict(os.environ, VELOTRIX_ROOT=site.root)
    prefix = os.path.abspath(options.wine_prefix)
    link = os.path.join(prefix, "dosdevices", "d:")
    if os.path.lexists(link):
        os.remove(link)
    os.symlink(site.root, link)
    path_file = os.path.join(prefix, "drive_c", "PRTG_Path.Txt")
    if os.path.lexists(path_file):
        os.remove(path_file)
    program = os.path.join(os.path.abspath(options.win_build), "bin", "velotrix.exe")
    env = dict(os.environ, WINEPREFIX=prefix, WINEDEBUG="-all")
    env.pop("VELOTRIX_ROOT", None)
    return ["wine", program], env


def start_wine(options):
    """One wineserver for every round, and Wine's background services started
    with no pipes at all: started by a sensor, they would inherit its output
    pipes and hold them open (as the end-to-end runner does it)."""
    env = dict(os.environ, WINEPREFIX=os.path.abspath(options.wine_prefix), WINEDEBUG="-all")
    subprocess.run(["wineserver", "-p"], env=env, check=False)
    program = os.path.join(os.path.abspath(options.win_build), "bin", "velotrix.exe")
    subprocess.run(["wine", program], env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, timeout=120, check=False)
    return env


def run_round(site, options, number):
    command, env = command_and_environment(site, options)
    line_end = "\r\n" if options.wine else "\n"
    problems = []
    reads = [0]
    stop = threading.Event()
    watcher = threading.Thread(target=watch_destination_file, args=(site, stop, problems, reads))
    watcher.start()
    processes = []
    for k in range(options.sensors):
        name, parameters, allowed = site.sensor(k)
        args = command + [name] + ([parameters] if parameters else [])
        processes.append((k, allowed, subprocess.Popen(
            args, cwd=site.work, env=env, stdin=subprocess.DEVNULL,
            stdout=subprocess.PIPE, stderr=subprocess.PIPE)))
    clean_1011 = 0
    deadline = time.monotonic() + SENSOR_LIMIT
    for k, allowed, process in processes:
        try:
            out, err = process.communicate(timeout=max(1, deadline - time.monotonic()))
        except subprocess.TimeoutExpired:
            process.kill()
            try:
                process.communicate(timeout=5)
            except subprocess.TimeoutExpired:
                pass  # a pipe held open by a process of its own: given up
            problems.append("sensor %d did not end within %d s" % (k, SENSOR_LIMIT))
            continue
        result = (process.returncode, out.decode("latin-1").replace(line_end, "\n"))
        if result not in allowed:
            problems.append("sensor %d ended with %d:\n%s" % (k, result[0], result[1]))
        elif result[0] == 2:
            clean_1011 += 1
        if err and not options.wine:
            problems.append("sensor %d wrote to standard error: %r" % (k, err))
    stop.set()
    watcher.join()
    leftovers = [n for n in os.listdir(site.work) if n.startswith("SapRfc.ini.")]
    if leftovers:
        problems.append("temporary files left: %s" % leftovers)
    print("round %d: %d sensors, %d ended with error 1011, SapRfc.ini read %d times"
          % (number, options.sensors, clean_1011, reads[0]), flush=True)
    return problems


def check_shared_files(site):
    problems = []
    trace = os.path.join(site.work, "Dev_Rfc.Trc")
    if os.path.exists(trace):
        with open(trace, "rb") as f:
            for line in f.read().decode("latin-1").splitlines():
                if not re.fullmatch(r"\*\*\*\* ERROR \w+ \d{4}-\d\d-\d\d \d\d:\d\d:\d\d|ERROR {7}.+", line):
                    problems.append("trace file line out of shape: %r" % line)
    log = os.path.join(site.work, "Velotrix.Log")
    if os.path.exists(log):
        with open(log, "rb") as f:
            for line in f.read().decode("latin-1").splitlines():
                if not re.fullmatch(r"\d+ (program started \S+|"
                                    r"Rfc(Environment|Open|OpenEx|Call|Receive) called )", line):
                    problems.append("log line out of shape: %r" % line)
    return problems


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--build", default="build/linux")
    parser.add_argument("--sensors", type=int, default=64)
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--same-destination-files", action="store_true")
    parser.add_argument("--wine", action="store_true")
    parser.add_argument("--win-build", default="build/win32")
    parser.add_argument("--wine-prefix", default=os.environ.get("WINEPREFIX", "build/wineprefix"))
    options = parser.parse_args()
    directory = tempfile.mkdtemp(prefix="velotrix-concurrent-")
    problems = []
    site = None
    wine_env = start_wine(options) if options.wine else None
    try:
        site = Site(options, directory)
        for number in range(1, options.rounds + 1):
            problems += run_round(site, options, number)
        if not options.wine:
            problems += check_shared_files(site)
        status = site.sapsim.stop()
        if status != 0:
            problems.append("sapsim ended with %d: %r" % (status, site.sapsim.stderr))
        left = e2e.processes_in(directory)
        if left:
            problems.append("processes left in the directory: %s" % left)
            for pid in left:
                os.kill(pid, signal.SIGKILL)
    except SapsimError as failure:
        problems.append(str(failure))
    finally:
        if site is not None:
            site.sapsim.kill()
        shutil.rmtree(directory, ignore_errors=True)
        if wine_env is not None:
            subprocess.run(["wineserver", "-k"], env=wine_env, check=False)
    for problem in problems:
        print("FAIL " + problem)
    print("concurrent sensors: %d passed, %d failed" % (0 if problems else 1, 1 if problems else 0))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
