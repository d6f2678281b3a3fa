#!/usr/bin/env python3
"""Concurrent sensors: many sensor processes started at once in one working
directory, as the monitor starts them, against one sapsim on loopback.

The sensors of a round are of eight kinds, in turn:

- a system of its own through the profile's connection fields, succeeding;
- a destination of its own through a destination file `SapRfc.<dest>` that
  holds its own entry alone (the profile's own connection fields name an
  address nobody listens on), succeeding;
- through the profile, the logon refused (error 1011);
- through a destination file, a call failing (return code 1, 2 or 3 at one
  of the four functions, at RfcCall or at RfcReceive);
- through the profile, a call failing;
- through a destination file, the logon refused (error 1011);
- a run over the listing profile "Cartulan.Prf" (`ITEM=`), whose systems
  are live and failing ones, through the profile and a destination file;
- a run over a group of its own of the global profile ("GLOBAL group"):
  live systems, one through a destination file, a logon refused and a call
  failing.

Every failing system gives a reason of its own, which the sensor's document
carries ("reason of sensor 17"). Half of the sensors load the classic
library (`RFCLIB=CLASSIC`), the others the NetWeaver library (`--binding`
limits a run to one), and every fifth writes the ,SYSLOG stream. The
sensors of a round are started together: each waits in a shell at a named
pipe, which lets them all go at once, and the shell then becomes the
sensor. Each round checks, with no tolerance at all:

- every sensor ends within its time with exactly its own document, byte for
  byte (under Wine with CR LF line ends), and its own exit status; nothing
  on standard error (Linux);
- the working directory holds afterwards exactly what it held before, the
  trace file and the log apart: no run's copy of a destination file
  (`SapRfc.ini.<pid>`), no temporary file, no `SapRfc.ini` made; in the
  even rounds, which start with a `SapRfc.ini` of entries that lead
  nowhere, it is left as it was; the destination files are left as they were; on Linux a
  copy seen while the round runs belongs to a sensor of the classic library
  that uses a destination file;
- "Dev_Rfc.Trc" keeps what it held, and holds besides exactly one whole
  block for every failure of the round: the sensor's own blocks (NetWeaver
  library), each naming its destination on its DESTINATION line, with the
  failure's own reason, and the classic library's own blocks, without that
  line; none mixed;
- `Velotrix.Log` keeps what it held and holds besides whole lines only: a
  start line for each single-system sensor of ,SYSLOG and an open line for
  each system a sensor of ,SYSLOG visits;
- in rounds 2, 5, 8, ... both files start above 1 MiB: each is then moved
  to its ".1" file exactly once, whatever number of sensors find it full at
  the same moment (the ".1" file starts with all of what it held), and the
  round's blocks and lines are in the two files, whole; in the other rounds
  the ".1" files stay as they were.

Under Wine too the shape of the trace file and the log is checked: Wine
writes an append of one process whole only while the appenders take turns,
which the sensor and the stand-ins make them do.

Before the rounds, in a working directory of its own for each binding: a
run that fails, then a successful run of another profile, which leaves the
failed run's block in the trace file as it was.

    concurrent_sensors.py --build build/linux [--sensors 64] [--rounds 5]
                          [--binding both|nw|classic]
                          [--wine --win-build build/win32 --wine-prefix PREFIX]

Under Wine the drive root is drive D: of the prefix.
"""

import argparse
import collections
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time

from fault_cases import STEPS, profile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path[:0] = [os.path.join(HERE, "..", "e2e"), os.path.join(HERE, "..", "lib")]
import run as e2e  # noqa: E402  (the end-to-end runner's helpers)
from sapsim_process import Sapsim, SapsimError, second_octet  # noqa: E402

EXEXML = e2e.EXEXML
KINDS = 8
SENSOR_LIMIT = 120  # seconds for all sensors of a round; far above what they need
LIMIT = 1024 * 1024  # the trace file and the log are moved aside above this size
FUNCTIONS = [function for _, function, _ in STEPS]
TEXTS = {function: texts for _, function, texts in STEPS}
CLASSIC = "RFCLIB=CLASSIC"

BLOCK = re.compile(r"\*\*\*\* ERROR (\w+) \d{4}-\d\d-\d\d \d\d:\d\d:\d\d\n"
                   r"(?:DESTINATION (\S+)\n)?ERROR {7}([^\n]*)\n")
LOG_LINE = re.compile(r"\d+ (program started \S+|Rfc(Environment|Open|OpenEx|Call|Receive) called "
                      r"|parameter skipped \S+ not in \S+)")
# What the files hold before a round that starts with them full: whole
# blocks and whole lines, each of them recognisable.
FILLER_BLOCK = "**** ERROR RfcOpen 2000-01-01 00:00:00\nDESTINATION FILLER\nERROR       filler\n"
FILLER_LINE = "0 RfcEnvironment called \n"


def destination_entry(name, host):
    return "DEST=%s\nTYPE=A\nASHOST=%s\nSYSNR=00\n" % (name, host)


def lines(*texts):
    return "".join(text + "\n" for text in texts)


def error_document(text):
    return lines("<Prtg>", "<Error>1</Error>", "<Text>%s</Text>" % text, "</Prtg>")


class System:
    """One simulated system: its busy work processes, and what fails there."""

    def __init__(self, name, host, dialog, batch):
        self.name = name
        self.host = host
        self.dialog = dialog  # busy dialog work processes, of dialog + 2
        self.batch = batch  # busy batch work processes, of batch + 1
        self.open = None  # a refused logon: {"reject": True, "reason": ...}
        self.call = None  # a failing call: (function, rc, at)
        self.reason = None

    def refuse_logon(self, reason):
        self.open = {"reject": True, "reason": reason}
        self.reason = reason

    def fail_call(self, function, rc, at, reason):
        self.call = (function, rc, at)
        self.reason = reason

    def scenario(self):
        entry = {
            "name": self.name, "host": self.host, "sysnr": "00",
            "accounts": [{"client": "100", "user": "MONITOR", "password": "Secret1"}],
            "work_processes": [
                {"WP_TYP": "DIA", "WP_MANDT": "100", "WP_BNAME": "SMITH", "count": self.dialog},
                {"WP_TYP": "DIA", "count": 2},
                {"WP_TYP": "BTC", "WP_MANDT": "100", "WP_BNAME": "BATCH", "count": self.batch},
                {"WP_TYP": "BTC"},
                {"WP_TYP": "SPO"},
            ],
        }
        if self.open is not None:
            entry["open"] = self.open
        if self.call is not None:
            function, rc, at = self.call
            directive = {"rc": rc, "at": at, "reason": self.reason}
            if rc in (2, 3):
                directive["exception"] = self.exception()
            entry["functions"] = {function: directive}
        return entry

    def exception(self):
        return "EXC_" + self.name

    def failed(self):
        return self.open is not None or self.call is not None

    def item_value(self, item):
        return {"Used:Dialog": self.dialog, "Used:Batch": self.batch, "Used:Spool": 0}[item]

    def failure_text(self, binding):
        """The text of a single-system run's error document."""
        if self.open is not None:
            return None
        function, rc, at = self.call
        exception = self.exception() if binding == "nw" or at == "receive" else ""
        return "%s - %s" % (TEXTS[function][rc].format(exception=exception), self.reason)

    def trace_block(self, binding, destination, route):
        """The block of its failure: (operation, DESTINATION or None, reason)."""
        if self.open is not None:
            operation = "RfcOpenEx" if route == "file" else "RfcOpen"
        else:
            at = self.call[2]
            operation = "RfcCall" if binding == "classic" and at == "call" else "RfcReceive"
        return (operation, destination if binding == "nw" else None, self.reason)


class Member:
    """A system as a profile names it: its profile file, destination, route."""

    def __init__(self, system, profile_name, destination, route):
        self.system = system
        self.profile_name = profile_name  # with its extension
        self.destination = destination
        self.route = route  # "profile" or "file"


class Sensor:
    def __init__(self, number, binding, syslog):
        self.number = number
        self.binding = binding
        self.syslog = syslog  # writes the ,SYSLOG stream
        self.start_line = syslog  # the stream's start line: single-system runs only
        self.opens = []  # the log's open lines: "RfcOpen" or "RfcOpenEx" for each system
        self.kind = ""
        self.single = False  # a single-system run
        self.args = []
        self.status = 0
        self.document = ""
        self.blocks = []
        self.uses_copy = False  # the classic library through a destination file

    def describe(self):
        return "sensor %d (%s, %s binding%s: %s)" % (
            self.number, self.kind, self.binding, ", ,SYSLOG" if self.syslog else "",
            " ".join(self.args))


def single_document(label, system):
    text = ["", "<Prtg>", "",
            "<Text>(%s) Work-Processes: Dialog=%d/%d, Batch=%d/%d, Spool=0/1</Text>"
            % (label, system.dialog, system.dialog + 2, system.batch, system.batch + 1), ""]
    for channel, value in (("Dialog", system.dialog), ("Batch", system.batch), ("Enqueue", 0),
                           ("Update", 0), ("Update2", 0), ("Spool", 0), ("Other", 0)):
        text += ["<Result><Channel>Used %s</Channel>" % channel,
                 "<Value>%d</Value></Result>" % value, ""]
    return lines(*text + ["</Prtg>"])


def multi_document(item, channels, listed, processed, failed):
    text = ["", "<Prtg>", ""]
    for label, value in channels:
        text += ["", "<Result><Channel>%s</Channel>" % label, "<Value>%d</Value></Result>" % value]
    text += ["", "<Text>(***) %s: NoSystems=%d, Processed=%d, Failed=%d</Text>"
             % (item.replace(":", " "), listed, processed, failed), "", "</Prtg>", ""]
    return lines(*text)


def open_line(route):
    return "RfcOpenEx" if route == "file" else "RfcOpen"


def label_of(member, labels):
    if labels == "Sid":
        return member.destination
    if labels == "Alias":
        return member.profile_name[:-4]
    return member.profile_name


def multi_expectation(sensor, members, item, labels):
    channels = []
    processed = failed = 0
    for member in members:
        system = member.system
        # The list query writes the channel before a failing logoff.
        if not system.failed() or (system.call is not None and system.call[0] == "SXMI_LOGOFF"):
            channels.append((label_of(member, labels), system.item_value(item)))
        if system.failed():
            failed += 1
            sensor.blocks.append(system.trace_block(sensor.binding, member.destination,
                                                    member.route))
        else:
            processed += 1
    sensor.document = multi_document(item, channels, len(members), processed, failed)
    sensor.start_line = False
    if sensor.syslog:
        sensor.opens = [open_line(m.route) for m in members]
    sensor.uses_copy = sensor.binding == "classic" and any(m.route == "file" for m in members)


class Site:
    """One drive root with the sensor directory, one working directory, one
    sapsim serving every system of the sensors."""

    def __init__(self, options, directory):
        self.options = options
        self.root = os.path.join(directory, "root")
        self.gate = os.path.join(directory, "gate")
        os.mkfifo(self.gate)
        self.work = os.path.join(self.root, "work")
        os.makedirs(os.path.join(self.root, EXEXML))
        os.makedirs(self.work)
        # This run's own addresses: the second octet from the range of the
        # concurrent-sensor test (tests/lib/sapsim_process.py), the third from
        # the process id as well.
        self.base = second_octet("concurrent", os.getpid() // 256)
        self.systems = []
        self.hosts = 0
        self.destination_files = {}
        self.nowhere = self.next_host()  # an address nobody listens on
        self.listing = self.make_listing()
        self.sensors = [self.make_sensor(k) for k in range(options.sensors)]
        self.keep_failing = self.add_system("KEEPF")
        self.keep_failing.fail_call("SXMI_VERSIONS_GET", 1, "receive", "reason of the failed run")
        self.keep_live = self.add_system("KEEPS")
        self.write(EXEXML + "KEEPF.P00", profile("KPF", self.keep_failing.host))
        self.write(EXEXML + "KEEPS.P00", profile("KPS", self.keep_live.host))
        # A SapRfc.ini of entries for every destination that lead nowhere: a
        # sensor that read it instead of its own destination file would fail.
        self.decoy = "".join(destination_entry(name, self.nowhere)
                             for name in sorted(self.destination_files)).encode("ascii")
        self.sapsim = Sapsim(os.path.join(os.path.abspath(options.build), "bin", "sapsim"),
                             {"systems": [s.scenario() for s in self.systems]}, directory,
                             log_path=os.path.join(directory, "sapsim.log"))

    def next_host(self):
        number = self.hosts
        self.hosts += 1
        third = (os.getpid() + number // 250) % 256
        return "127.%d.%d.%d" % (self.base, third, number % 250 + 1)

    def add_system(self, name):
        number = len(self.systems)
        system = System(name, self.next_host(), 1 + number % 7, 1 + number // 7 % 3)
        self.systems.append(system)
        return system

    def write(self, path, content):
        with open(os.path.join(self.root, path), "w", encoding="ascii", newline="") as f:
            f.write(content)

    def member(self, system, profile_name, destination, route):
        """The profile of a system, and for the route "file" its destination file."""
        host = system.host if route == "profile" else self.nowhere
        self.write(EXEXML + profile_name, profile(destination, host))
        if route == "file":
            content = destination_entry(destination, system.host)
            self.destination_files[destination] = content.encode("ascii")
            self.write("work/SapRfc." + destination, content)
        return Member(system, profile_name, destination, route)

    def make_listing(self):
        """The systems of "Cartulan.Prf", shared by every ITEM= sensor."""
        members = []
        for n, (route, failure) in enumerate([("profile", None), ("file", None),
                                              ("profile", "open"), ("file", "call"),
                                              ("profile", "call")]):
            system = self.add_system("LST%d" % n)
            reason = "reason of listed system %d" % n
            if failure == "open":
                system.refuse_logon(reason)
            elif failure == "call":
                system.fail_call(FUNCTIONS[(n + 1) % 4], 1 + n % 3, ("receive", "call")[n % 2],
                                 reason)
            members.append(self.member(system, "LST%d.P00" % n, "LD%d" % n, route))
        self.write(EXEXML + "Cartulan.Prf", "# Gsng: Listing     %s\n"
                   % "".join(m.profile_name + "#" for m in members))
        return members

    def make_sensor(self, k):
        options = self.options
        if options.binding == "both":
            binding = "classic" if k // KINDS % 2 else "nw"
        else:
            binding = options.binding
        sensor = Sensor(k, binding, k % 5 == 0)
        kind = k % KINDS
        # A failing call of its own: the function, the code and the half of
        # the call that meets it vary from sensor to sensor.
        variant = k // KINDS + kind
        call = (FUNCTIONS[variant % 4], 1 + variant % 3, ("receive", "call")[variant // 4 % 2])
        reason = "reason of sensor %d" % k
        if kind in (0, 1, 2, 3, 4, 5):
            route = "file" if kind in (1, 3, 5) else "profile"
            system = self.add_system("S%d" % k)
            if kind in (2, 5):
                system.refuse_logon(reason)
            elif kind in (3, 4):
                system.fail_call(*call, reason)
            name = ("D%d" if route == "file" else "P%d") % k
            destination = ("DST%d" if route == "file" else "SYS%d") % k
            self.member(system, name + ".P00", destination, route)
            sensor.kind = "%s, %s" % ("destination file" if route == "file" else "profile",
                                      {0: "succeeding", 1: "succeeding", 2: "logon refused",
                                       5: "logon refused"}.get(kind, "%s code %d at %s" % call))
            text = (CLASSIC if binding == "classic" else "") + (",SYSLOG" if sensor.syslog else "")
            sensor.args = [name] + ([text] if text else [])
            if not system.failed():
                sensor.document = single_document(destination, system)
            elif system.open is not None:
                sensor.status = 2
                sensor.document = error_document("Error 1011: RFC-Open for %s failed !"
                                                 % destination)
            else:
                sensor.status = 2
                sensor.document = error_document(system.failure_text(binding))
            if system.failed():
                sensor.blocks.append(system.trace_block(binding, destination, route))
            sensor.single = True
            sensor.uses_copy = binding == "classic" and route == "file"
            if sensor.syslog:
                sensor.opens = [open_line(route)]
        elif kind == 6:
            item = ("Used:Dialog", "Used:Batch", "Used:Spool")[k // KINDS % 3]
            sensor.kind = "listing, " + item
            text = "ITEM=" + item + ("," + CLASSIC if binding == "classic" else "") + \
                (",SYSLOG" if sensor.syslog else "")
            sensor.args = ["LIST", text]
            multi_expectation(sensor, self.listing, item, "Profile")
        else:
            members = []
            for n, (route, failure) in enumerate([("profile", None), ("file", None),
                                                  ("profile", "open"), ("file", "call")]):
                system = self.add_system("G%dS%d" % (k, n))
                system_reason = "reason of sensor %d, system %d" % (k, n)
                if failure == "open":
                    system.refuse_logon(system_reason)
                elif failure == "call":
                    system.fail_call(*call, system_reason)
                members.append(self.member(system, "G%dS%d.P00" % (k, n), "GD%dS%d" % (k, n),
                                           route))
            # The listed systems in another order from group to group.
            turn = k // KINDS % len(members)
            members = members[turn:] + members[:turn]
            group = "G%d" % k
            item = ("Used:Dialog", "Used:Batch")[k // KINDS % 2]
            labels = ("Sid", "Alias", "Profile")[k // KINDS % 3]
            sensor.kind = "global group %s, %s, ,%s" % (group, item, labels)
            with open(os.path.join(self.root, EXEXML, "SAP Cartulan.Gbl"), "a",
                      encoding="ascii", newline="") as f:
                f.write("# GSNG: %-10s  %s\r\n" % (group, "".join(m.profile_name + "#"
                                                               for m in members)))
                f.write('# GSNX: %-10s group %d%s,Sensor="SAP Velotrix",%s,Item=%s\r\n'
                        % (group, k, ",SYSLOG" if sensor.syslog else "", labels, item))
            # The global profile's ,SYSLOG is the group's, not the command line's.
            sensor.args = ["GLOBAL", group] + ([CLASSIC] if binding == "classic" else [])
            multi_expectation(sensor, members, item, labels)
        return sensor


class Runner:
    """How a sensor is started: the Linux program, or the Windows one under Wine."""

    def __init__(self, site, options):
        self.options = options
        self.line_end = "\r\n" if options.wine else "\n"
        if not options.wine:
            self.command = [os.path.join(os.path.abspath(options.build), "bin", "velotrix")]
            self.env = dict(os.environ, VELOTRIX_ROOT=site.root)
            return
        prefix = os.path.abspath(options.wine_prefix)
        link = os.path.join(prefix, "dosdevices", "d:")
        if os.path.lexists(link):
            os.remove(link)
        os.symlink(site.root, link)
        path_file = os.path.join(prefix, "drive_c", "PRTG_Path.Txt")
        if os.path.lexists(path_file):
            os.remove(path_file)
        self.command = ["wine", os.path.join(os.path.abspath(options.win_build), "bin",
                                             "velotrix.exe")]
        self.env = dict(os.environ, WINEPREFIX=prefix, WINEDEBUG="-all")
        self.env.pop("VELOTRIX_ROOT", None)

    def start(self, args, cwd, gate=None):
        """A sensor; with `gate` (a named pipe) one that waits, in a shell
        that then becomes the sensor, until a line can be read from it."""
        command = self.command + args
        if gate is not None:
            command = ["sh", "-c", 'read line < "$0"; exec "$@"', gate] + command
        return subprocess.Popen(command, cwd=cwd, env=self.env,
                                stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE)

    def start_together(self, sensors, cwd, gate):
        """Starts the sensors, all at the same moment: each waits at the gate,
        which is opened once every one has been started. The gate is held
        open for reading and writing, so that no shell waits to open it, and
        it holds a line for every shell, one that comes late included."""
        holder = os.open(gate, os.O_RDWR)
        try:
            started = [(sensor, self.start(sensor.args, cwd, gate)) for sensor in sensors]
            os.write(holder, b"\n" * (2 * len(sensors)))
            began = time.monotonic()
            return started, began, holder
        except BaseException:
            os.close(holder)
            raise

    def finish(self, process, deadline):
        """(exit status, standard output as the sensor wrote it, standard
        error), or None when it did not end in time."""
        try:
            out, err = process.communicate(timeout=max(1, deadline - time.monotonic()))
        except subprocess.TimeoutExpired:
            process.kill()
            try:
                process.communicate(timeout=5)
            except subprocess.TimeoutExpired:
                pass  # a pipe held open by a process of its own: given up
            return None
        return process.returncode, out.decode("latin-1"), err

    def expected_output(self, document):
        return document.replace("\n", self.line_end)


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


def read(path):
    try:
        with open(path, "rb") as f:
            return f.read()
    except FileNotFoundError:
        return None


def parse_blocks(text, what):
    """The blocks of a trace text as (operation, destination, reason), and
    the problems of a text that is not whole blocks only."""
    blocks = []
    at = 0
    while at < len(text):
        found = BLOCK.match(text, at)
        if found is None:
            return blocks, ["%s holds no whole block at byte %d: %r"
                            % (what, at, text[at:at + 300])]
        blocks.append(found.groups())
        at = found.end()
    return blocks, []


def check_lines(text, what):
    problems = []
    if text and not text.endswith("\n"):
        problems.append("%s ends in the middle of a line: %r" % (what, text[-200:]))
    for line in text.split("\n")[:-1] if text.endswith("\n") else text.split("\n"):
        if not LOG_LINE.fullmatch(line):
            problems.append("%s: line out of shape: %r" % (what, line))
    return problems


class SharedFile:
    """One of the files every sensor appends to, and its ".1" file: what
    they held before a round, and what the round added to them."""

    def __init__(self, work, name):
        self.path = os.path.join(work, name)
        self.old_path = self.path + ".1"
        self.before = b""
        self.old_before = None

    def fill(self, unit):
        """Makes the file larger than the limit, of whole units."""
        content = read(self.path) or b""
        content += unit.encode("ascii") * ((LIMIT - len(content)) // len(unit) + 2)
        with open(self.path, "wb") as f:
            f.write(content)

    def remember(self):
        self.before = read(self.path) or b""
        self.old_before = read(self.old_path)

    def added(self):
        """(text the round added, problems): when the file was above the
        limit before, it must have been moved once, whole, to the ".1" file."""
        now = read(self.path) or b""
        old = read(self.old_path)
        name = os.path.basename(self.path)
        if len(self.before) > LIMIT:
            if old is None or not old.startswith(self.before):
                return b"", ["%s held %d bytes before the round: %s" % (
                    name, len(self.before),
                    "no %s.1 after it" % name if old is None else
                    "%s.1 does not start with them (%d bytes; moved more than once?)"
                    % (name, len(old)))]
            return old[len(self.before):] + now, []
        problems = []
        if old != self.old_before:
            problems.append("%s.1 changed while %s held %d bytes only" % (
                name, name, len(self.before)))
        if not now.startswith(self.before):
            problems.append("%s lost what it held before the round (%d bytes, now %d)"
                            % (name, len(self.before), len(now)))
            return now, problems
        return now[len(self.before):], problems


def watch_copies(work, stop, seen):
    """The names of the run's copies of destination files and of SapRfc.ini,
    seen while the sensors run."""
    while not stop.is_set():
        try:
            names = os.listdir(work)
        except OSError:
            continue
        for name in names:
            if name.startswith("SapRfc.ini"):
                seen.add(name)


def check_copies(site, seen, pids, decoy):
    problems = []
    for name in sorted(seen):
        if name == "SapRfc.ini":
            if not decoy:
                problems.append("SapRfc.ini was made while the sensors ran")
            continue
        found = re.fullmatch(r"SapRfc\.ini\.(\d+)", name)
        sensor = pids.get(int(found.group(1))) if found else None
        if sensor is None:
            problems.append("%s seen while the sensors ran: no sensor of this round has "
                            "that process id" % name)
        elif not sensor.uses_copy:
            problems.append("%s seen while the sensors ran: %s makes no copy"
                            % (name, sensor.describe()))
    return problems


def run_round(site, runner, options, number):
    work = site.work
    files = {"trace": SharedFile(work, "Dev_Rfc.Trc"), "log": SharedFile(work, "Velotrix.Log")}
    # Some rounds start with the trace file and the log full, where a sensor
    # of the round moves them aside: the trace file a single-system run that
    # succeeds or a failure the sensor writes itself, the log any sensor of
    # ,SYSLOG.
    full = []
    if number % 3 == 2:
        if any((s.single and not s.status) or (s.blocks and s.binding == "nw")
               for s in site.sensors):
            files["trace"].fill(FILLER_BLOCK)
            full.append("Dev_Rfc.Trc")
        if any(s.syslog for s in site.sensors):
            files["log"].fill(FILLER_LINE)
            full.append("Velotrix.Log")
    decoy = number % 2 == 0
    decoy_path = os.path.join(work, "SapRfc.ini")
    if decoy:
        with open(decoy_path, "wb") as f:
            f.write(site.decoy)
    elif os.path.lexists(decoy_path):
        os.remove(decoy_path)
    for shared in files.values():
        shared.remember()
    listing = sorted(os.listdir(work))

    seen = set()
    stop = threading.Event()
    watcher = None
    if not options.wine:
        watcher = threading.Thread(target=watch_copies, args=(work, stop, seen))
        watcher.start()
    started, began, holder = runner.start_together(site.sensors, work, site.gate)
    deadline = time.monotonic() + SENSOR_LIMIT
    problems = []
    for sensor, process in started:
        result = runner.finish(process, deadline)
        if result is None:
            problems.append("%s did not end within %d s" % (sensor.describe(), SENSOR_LIMIT))
            continue
        status, out, err = result
        expected = runner.expected_output(sensor.document)
        if (status, out) != (sensor.status, expected):
            problems.append("%s:\n  expected exit status %d and\n%s\n  got exit status %d and\n%s"
                            % (sensor.describe(), sensor.status, indent(expected), status,
                               indent(out)))
        if err and not options.wine:
            problems.append("%s wrote to standard error: %r" % (sensor.describe(), err))
    seconds = time.monotonic() - began
    os.close(holder)
    stop.set()
    if watcher is not None:
        watcher.join()
        problems += check_copies(site, seen, {p.pid: s for s, p in started}, decoy)

    # The working directory: what it held, besides the trace file and the log.
    shared_names = {"Dev_Rfc.Trc", "Dev_Rfc.Trc.1", "Velotrix.Log", "Velotrix.Log.1"}
    now = sorted(os.listdir(work))
    left = [n for n in now if n not in listing and n not in shared_names]
    if left:
        problems.append("left in the working directory: %s" % left)
    gone = [n for n in listing if n not in now]
    if gone:
        problems.append("gone from the working directory: %s" % gone)
    if decoy and read(decoy_path) != site.decoy:
        problems.append("SapRfc.ini, there before the round, was changed: %r" % read(decoy_path))
    for name, content in site.destination_files.items():
        if read(os.path.join(work, "SapRfc." + name)) != content:
            problems.append("the destination file SapRfc.%s was changed" % name)

    # The trace file: exactly the round's blocks, whole, besides what it held.
    added, trouble = files["trace"].added()
    problems += trouble
    blocks, trouble = parse_blocks(added.decode("latin-1"), "Dev_Rfc.Trc")
    problems += trouble
    expected = collections.Counter(b for s in site.sensors for b in s.blocks)
    got = collections.Counter(blocks)
    for block in sorted(expected - got, key=str):
        owners = [s.describe() for s in site.sensors if block in s.blocks]
        problems.append("Dev_Rfc.Trc lacks the block %s of %s" % (
            show_block(block), "; ".join(owners)))
    for block in sorted(got - expected, key=str):
        problems.append("Dev_Rfc.Trc holds a block no failure of the round gives: %s"
                        % show_block(block))

    # The log: whole lines; a start line for each single-system run that
    # asked for it, an open line for each system a sensor that asked visits.
    added, trouble = files["log"].added()
    problems += trouble
    text = added.decode("latin-1")
    problems += check_lines(text, "Velotrix.Log")
    starts = len(re.findall(r"^0 program started ", text, re.M))
    asked = sum(1 for s in site.sensors if s.start_line)
    if starts != asked:
        problems.append("Velotrix.Log has %d start lines from the round, for %d "
                        "single-system sensors with ,SYSLOG" % (starts, asked))
    opens = collections.Counter(re.findall(r"^\d+ (RfcOpen(?:Ex)?) called $", text, re.M))
    asked = collections.Counter(o for s in site.sensors for o in s.opens)
    if opens != asked:
        problems.append("Velotrix.Log has the open lines %s from the round, for %s of the "
                        "sensors with ,SYSLOG" % (dict(opens), dict(asked)))

    failed = len(re.findall(r"^sensor \d+ .*:$", "\n".join(problems), re.M))
    print("round %d: %d sensors in %.1f s%s%s%s%s: %s"
          % (number, len(site.sensors), seconds, "".join(", %s full" % n for n in full),
             ", a SapRfc.ini there" if decoy else "",
             ", %d blocks added to Dev_Rfc.Trc" % len(blocks),
             "" if watcher is None else ", %d copies seen" % len(seen - {"SapRfc.ini"}),
             "passed" if not problems else "FAILED, %d problems, %d sensors with another "
             "document or exit status" % (len(problems), failed)), flush=True)
    return problems


def indent(text):
    return "\n".join("    | " + line for line in text.split("\n"))


def show_block(block):
    operation, destination, reason = block
    return "%s%s %r" % (operation, "" if destination is None else " DESTINATION " + destination,
                        reason)


def keep_check(site, runner, options, binding):
    """A failed run, then a successful run of another profile: the failed
    run's block stays in the trace file, byte for byte."""
    work = os.path.join(site.root, "keep-" + binding)
    os.makedirs(work)
    extra = [CLASSIC] if binding == "classic" else []
    failing, live = site.keep_failing, site.keep_live
    problems = []
    what = "keep check (%s binding)" % binding
    for name, status, document in (
            ("KEEPF", 2, error_document(failing.failure_text(binding))),
            ("KEEPS", 0, single_document("KPS", live))):
        result = runner.finish(runner.start([name] + extra, work), time.monotonic() + 60)
        if result is None:
            return ["%s: %s did not end within 60 s" % (what, name)]
        expected = runner.expected_output(document)
        if result[:2] != (status, expected):
            problems.append("%s: %s:\n  expected exit status %d and\n%s\n  got exit status %d "
                            "and\n%s" % (what, name, status, indent(expected), result[0],
                                         indent(result[1])))
        if result[2] and not options.wine:
            problems.append("%s: %s wrote to standard error: %r" % (what, name, result[2]))
        trace = read(os.path.join(work, "Dev_Rfc.Trc"))
        if name == "KEEPF":
            after_failure = trace
            blocks, trouble = parse_blocks((trace or b"").decode("latin-1"), "Dev_Rfc.Trc")
            block = failing.trace_block(binding, "KPF", "profile")
            if trouble or blocks != [block]:
                problems.append("%s: after the failed run Dev_Rfc.Trc holds %r, not the one "
                                "block %s" % (what, trace, show_block(block)))
        elif trace != after_failure:
            problems.append("%s: the successful run changed Dev_Rfc.Trc from %r to %r"
                            % (what, after_failure, trace))
    if sorted(os.listdir(work)) != ["Dev_Rfc.Trc"]:
        problems.append("%s: the working directory holds %s" % (what, sorted(os.listdir(work))))
    print("%s: %s" % (what, "passed" if not problems else "FAILED"), flush=True)
    return problems


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", default="build/linux")
    parser.add_argument("--sensors", type=int, default=64)
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--binding", choices=("both", "nw", "classic"), default="both")
    parser.add_argument("--wine", action="store_true")
    parser.add_argument("--win-build", default="build/win32")
    parser.add_argument("--wine-prefix", default=os.environ.get("WINEPREFIX", "build/wineprefix"))
    options = parser.parse_args()
    directory = tempfile.mkdtemp(prefix="velotrix-concurrent-")
    problems = []
    rounds_passed = 0
    site = None
    wine_env = start_wine(options) if options.wine else None
    try:
        site = Site(options, directory)
        runner = Runner(site, options)
        bindings = ("nw", "classic") if options.binding == "both" else (options.binding,)
        for binding in bindings:
            problems += keep_check(site, runner, options, binding)
        for number in range(1, options.rounds + 1):
            found = run_round(site, runner, options, number)
            rounds_passed += not found
            problems += ["round %d: %s" % (number, p) for p in found]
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
    print("concurrent sensors: %d of %d rounds passed, %d problems"
          % (rounds_passed, options.rounds, len(problems)))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
