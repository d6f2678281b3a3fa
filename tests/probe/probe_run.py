#!/usr/bin/env python3
"""Runs the sensor as PRTG's multi-platform probe on Linux runs a Script v2
sensor, and compares what it prints, exactly.

For each case and through each RFC library stand-in:

- a scripts directory `opt/paessler/share/scripts/` under a fresh temporary
  root holds the sensor (mode 0755, owned by root), the one stand-in of the
  run's binding beside it (with a case's helper libraries), and the case's
  profiles and files;
- the sensor is started with no argument from the working directory `/`,
  with a small environment of its own (no VELOTRIX_ROOT, no
  LD_LIBRARY_PATH); the case's Parameters text is written to its standard
  input, which is then closed;
- as root, it runs as the account `nobody` (setpriv, no new privileges, no
  supplementary groups). The scripts directory and the profiles are that
  account's; nothing else of the temporary root and nothing along the
  working directory is writable by it. A case may keep the directory from
  the account (owned by root), to show what the sensor says then. Not as
  root the account cannot be switched: the sensor runs as the caller, the
  driver says so, and a directory kept from the account is made read-only;
- a sapsim of the driver's own serves the systems on 127.200-209.x.y;
- a case with a scripts directory the sensor cannot write (kept from the
  account, or mounted read-only as the probe's container mounts it: a bind
  mount in a mount namespace of the run's own) finds the run's files in its
  private directory, <TMPDIR>/velotrix-<uid>/<FNV-1a of the directory>, the
  case's own temporary directory as TMPDIR or, without one, /tmp; what a
  case plants there before the run, and a second account run side by side,
  show when and how the sensor uses it.

A case passes when standard output is exactly the document given (and that
passes the end-to-end suite's strict parse and JSON Schema,
tests/e2e/script_v2_check.py), the exit status 0, standard error empty, the
files named lie in the scripts directory (or not), no entry of `/` or of
the temporary root outside the scripts directory was made or removed, the
files named lie in the private directory (or not), the account left
nothing in /tmp, /var/tmp or /dev/shm (the places any account may write
to) but its private directory where the case names /tmp, and no process is
left in the directory.

    tests/probe/probe_run.py [--build build/linux] [--programs DIR] [--standins DIR]
                             [--sapsim PATH] [--helped DIR] [--rootfs DIR] [-k NAME] [-v]

--programs is the directory holding velotrix and velotrix-passwd (default
the build's bin/; scripts/package-check gives the unpacked Linux archive),
--standins the one holding libsapnwrfc.so and librfccm.so (default the
build's bin/), --sapsim the simulator (default the build's bin/sapsim),
--helped the one holding the stand-ins that need helper libraries, with
those (default the build's decoy/helped/).

--rootfs DIR runs the same cases in the root file system DIR, as the
probe's system runs them: scripts/package-check gives the Debian 11 one of
scripts/debian11-rootfs (glibc 2.31). velotrix-passwd and the sensor (and
setpriv, DIR's own) run with DIR as their root and working directory, with
DIR's C library, loader and libgcc_s, in a mount namespace of their own that
ends with them: a /proc of their own there, and this machine's /tmp,
/var/tmp and /dev/shm also DIR's, so that the temporary roots (and the
places any account may write to) are the same paths in DIR as here. `/` is
then DIR's too for the check of its entries. sapsim runs on this machine:
the loopback addresses are the same in DIR. Only root can run so.
"""

import argparse
import os
import pwd
import shutil
import stat
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(REPO, "tests", "lib"))
sys.path.insert(0, os.path.join(REPO, "tests", "e2e"))
import run as e2e  # noqa: E402  (the end-to-end runner's helpers)
from sapsim_process import Sapsim, SapsimError, second_octet  # noqa: E402
from script_v2_check import script_v2_problems  # noqa: E402

SCRIPTS = os.path.join("opt", "paessler", "share", "scripts")
STANDINS = {"nw": "libsapnwrfc.so", "classic": "librfccm.so"}
# What the helped stand-ins need, beside them (tests/e2e/decoy).
HELPERS = ("librfchelper.so", "librfchelperbase.so")
ACCOUNT = "nobody"
# The probe's default timeout of a Script v2 sensor.
TIMEOUT_SECONDS = 60
ENVIRONMENT = {"PATH": "/usr/local/bin:/usr/bin:/bin", "LANG": "C.UTF-8"}

# --rootfs: the root file system the programs run in (None: this machine's).
ROOTFS = None
# How a program starts in ROOTFS (see --rootfs above): in a mount namespace
# of its own, this machine's /tmp, /var/tmp and /dev/shm bound onto ROOTFS's
# (with what is mounted below them, as a case's read-only scripts
# directory), a /proc of its own, then chroot, which enters ROOTFS's /.
ENTER_ROOTFS = ('r=$1; shift; for d in tmp var/tmp dev/shm; do '
                'mount --rbind "/$d" "$r/$d" || exit 125; done; '
                'mount -t proc proc "$r/proc" || exit 125; exec /usr/sbin/chroot "$r" "$@"')


def in_rootfs(command):
    """`command` as it starts in ROOTFS; as it is without one."""
    if not ROOTFS:
        return command
    return ["/usr/bin/unshare", "--mount", "--propagation", "private", "--", "/bin/sh", "-c",
            ENTER_ROOTFS, "sh", ROOTFS] + command

PASSWORDS = {"PRD": "Prd-Probe1", "QAS": "Qas-Probe2"}


def address(system_number, base):
    return "127.%d.%d.%d" % (base[0], base[1], system_number)


def scenario(base):
    return {"systems": [
        {"name": "PRD", "host": address(1, base), "sysnr": "00",
         "accounts": [{"client": "100", "user": "MONITOR", "password": PASSWORDS["PRD"]}],
         "work_processes": [
             {"WP_TYP": "DIA", "WP_MANDT": "100", "WP_BNAME": "SMITH", "count": 2},
             {"WP_TYP": "DIA", "count": 2},
             {"WP_TYP": "BTC", "WP_MANDT": "100", "WP_BNAME": "BATCHUSER"},
             {"WP_TYP": "BTC"},
             {"WP_TYP": "UPD"}]},
        {"name": "QAS", "host": address(2, base), "sysnr": "00",
         "accounts": [{"client": "200", "user": "MONITOR", "password": PASSWORDS["QAS"]}],
         "work_processes": [
             {"WP_TYP": "DIA", "WP_MANDT": "200", "WP_BNAME": "TESTER"},
             {"WP_TYP": "BTC", "WP_MANDT": "200", "WP_BNAME": "BATCHUSER", "count": 3}]},
    ]}


def system_profile(name, client, password_line, host):
    lines = ["* The probe run's system %s." % name,
             "Extcompany.: Velotrix", "Extproduct.: PRTG Sensor",
             "Destination: %s" % name, "Client.....: %s" % client,
             "User.......: MONITOR", password_line, "Language...: E",
             "Mode.......: R/3", "Hostname...: %s" % host, "Sysnr......: 00",
             "Gwhost.....: %s" % host, "Gwservice..: sapgw00"]
    return "".join(line + "\n" for line in lines)


GLOBAL_PROFILE = ("# GSNG: PROBE       PRD.P00#QAS.P00#\n"
                  "# GSNX: PROBE      Probe batch,Sensor=\"SAP Velotrix\",Alias,"
                  "Item=Used:Batch\n")

def prd_counts(destination):
    """The document of PRD's work processes in counts, for a run on `destination`."""
    return ('{"version":2,"status":"ok",'
            '"message":"(' + destination + ') Work-Processes: Dialog=2/4, Batch=1/2, Update=0/1",'
            '"channels":['
            '{"id":10,"name":"Used Dialog","type":"integer","kind":"count","value":2},'
            '{"id":11,"name":"Used Batch","type":"integer","kind":"count","value":1},'
            '{"id":12,"name":"Used Enqueue","type":"integer","kind":"count","value":0},'
            '{"id":13,"name":"Used Update","type":"integer","kind":"count","value":0},'
            '{"id":14,"name":"Used Update2","type":"integer","kind":"count","value":0},'
            '{"id":15,"name":"Used Spool","type":"integer","kind":"count","value":0},'
            '{"id":16,"name":"Used Other","type":"integer","kind":"count","value":0}]}\n')


def program_directory_hash(directory):
    """The name of a program directory's own private directory: 32-bit
    FNV-1a over the path's bytes, ending in "/", in hexadecimal."""
    value = 2166136261
    for byte in directory.encode("utf-8"):
        value = ((value ^ byte) * 16777619) & 0xFFFFFFFF
    return "%08x" % value


def user_level(temporary, uid):
    return os.path.join(temporary, "velotrix-%d" % uid)


def private_directory(temporary, uid, scripts):
    return os.path.join(user_level(temporary, uid), program_directory_hash(scripts + os.sep))


def plant(kind, temporary, uid, scripts, other_uid):
    """Puts what `kind` names where the account's private directory goes."""
    level = user_level(temporary, uid)
    if kind == "link":
        # To a directory that would pass every test itself.
        for directory in (level, os.path.join(temporary, "elsewhere")):
            os.mkdir(directory, 0o700)
            os.chown(directory, uid, -1)
        os.symlink(os.path.join(temporary, "elsewhere"),
                   private_directory(temporary, uid, scripts))
    elif kind == "another's":
        os.mkdir(level, 0o700)
        os.chown(level, other_uid, -1)
    elif kind == "open":
        os.mkdir(level, 0o700)
        os.chmod(level, 0o755)
        os.chown(level, uid, -1)


def needs_root(case):
    """A case with a directory of another user, or a second user."""
    return case.get("plant") == "another's" or case.get("two accounts", False)


def free_uid():
    """A user id no account has, for a second user side by side."""
    for uid in range(64000, 65000):
        try:
            pwd.getpwuid(uid)
        except KeyError:
            return uid
    raise RuntimeError("no free user id between 64000 and 65000")


# Each case: the Parameters text; the files of the scripts directory beyond
# the standard profiles PRD.P00 and QAS.P00, and in "profiles" more system
# profiles, each with a system's logon and the number of its address
# ("{PRD_HOST}" in a file stands for PRD's address); the exact standard
# output ("{SCRIPTS}" stands for the scripts directory, ending in "/"); and
# the names that must lie in the scripts directory after the run (True) or
# must not (False). "writable": False keeps the directory from the account,
# "library": False leaves the stand-in out, "helped" takes the stand-in
# that needs a helper library, which needs another, all three beside the
# sensor and linked without a run path; "bindings" limits the case to the
# stand-ins named. Both stand-ins give the same bytes.
# A scripts directory the sensor cannot write ("writable": False, or
# "read_only": a read-only mount, as the account's own) sends the run's files
# to its private directory: "private" names the files that must lie there
# after the run (True) or must not (False); "tmpdir" runs the sensor with a
# TMPDIR of the case's own (else /tmp); "plant" puts a link ("link"), the
# directory of another user ("another's") or one open to others ("open") in
# its place ("{PRIVATE}" and "{USER_LEVEL}" in the output stand for the
# private directory and the level above it); "two accounts" runs a second
# user beside the first, on the same directory, with the same output.
# "nw" and "classic" hold what differs for that stand-in.
CASES = [
    {"name": "single system",
     "parameters": "PRD",
     "stdout": prd_counts("PRD"),
     "after": {"SapRfc.ini": False, "Dev_Rfc.Trc": False}},
    {"name": "single system, percent, the Parameters with a line end",
     "parameters": "PRD PERCENT\n",
     "stdout": ('{"version":2,"status":"ok",'
                '"message":"(PRD) Work-Processes: Dialog=50%, Batch=50%","channels":['
                '{"id":20,"name":"Usage Dialog","type":"integer","kind":"percent","value":50},'
                '{"id":21,"name":"Usage Batch","type":"integer","kind":"percent","value":50},'
                '{"id":22,"name":"Usage Enqueue","type":"integer","kind":"percent","value":0},'
                '{"id":23,"name":"Usage Update","type":"integer","kind":"percent","value":0},'
                '{"id":24,"name":"Usage Update2","type":"integer","kind":"percent","value":0},'
                '{"id":25,"name":"Usage Spool","type":"integer","kind":"percent","value":0},'
                '{"id":26,"name":"Usage Other","type":"integer","kind":"percent","value":0}]}\n')},
    {"name": "a group of the global profile, its name quoted",
     "parameters": "GLOBAL \"PROBE\"",
     "files": {"SAP Cartulan.Gbl": GLOBAL_PROFILE},
     "stdout": ('{"version":2,"status":"ok",'
                '"message":"(***) Used Batch: NoSystems=2, Processed=2, Failed=0","channels":['
                '{"id":1345338209,"name":"PRD","type":"integer","kind":"count","value":1},'
                '{"id":854392864,"name":"QAS","type":"integer","kind":"count","value":3}]}\n')},
    {"name": "a destination file beside the sensor, read with no file left behind",
     "parameters": "DST",
     "files": {"SapRfc.DST": "DEST=DST\nTYPE=A\nASHOST={PRD_HOST}\nSYSNR=00\n"},
     "profiles": {"DST": ("PRD", 9)},
     "stdout": prd_counts("DST"),
     "after": {"SapRfc.ini": False}},
    {"name": "a library whose own libraries lie beside it, as the SDK's lib directory",
     "parameters": "PRD",
     "library": "helped",
     "stdout": prd_counts("PRD")},
    {"name": "a failed logon, the trace file beside the sensor",
     "parameters": "PRD",
     "password": {"PRD": "Wrong-Word9"},
     "stdout": ('{"version":2,"status":"error","message":"Error 1011: RFC-Open for PRD failed ! '
                '- Name or password is incorrect (repeat logon)"}\n'),
     "after": {"Dev_Rfc.Trc": True}},
    {"name": "a profile that is missing",
     "parameters": "NOPE",
     "stdout": ('{"version":2,"status":"error",'
                '"message":"Error 1002: Profile NOPE.P00 is missing..."}\n')},
    {"name": "no RFC library beside the sensor or on the system's library path",
     "parameters": "PRD",
     "library": False,
     "bindings": ["nw"],
     "stdout": ('{"version":2,"status":"error",'
                '"message":"Error 1010: RFC-Library not loaded - libsapnwrfc.so or librfccm.so '
                'not found in {SCRIPTS} or the system\'s library path !"}\n')},
    {"name": "a directory the account cannot write, the run's files in its private directory",
     "parameters": "PRD ,SYSLOG",
     "writable": False,
     "tmpdir": True,
     "stdout": prd_counts("PRD"),
     "after": {"Velotrix.Log": False},
     "private": {"Velotrix.Log": True}},
    {"name": "a read-only mount of the directory, TMPDIR unset: the private directory in /tmp",
     "parameters": "PRD ,SYSLOG",
     "read_only": True,
     "stdout": prd_counts("PRD"),
     "private": {"Velotrix.Log": True, "Dev_Rfc.Trc": False}},
    {"name": "a read-only mount, a destination file: the classic library's copy in the private "
             "directory, removed again",
     "parameters": "DST",
     "read_only": True,
     "tmpdir": True,
     "files": {"SapRfc.DST": "DEST=DST\nTYPE=A\nASHOST={PRD_HOST}\nSYSNR=00\n"},
     "profiles": {"DST": ("PRD", 9)},
     "stdout": prd_counts("DST")},
    {"name": "a read-only mount, a failed logon: the sensor's trace block in the private directory",
     "parameters": "PRD",
     "password": {"PRD": "Wrong-Word9"},
     "read_only": True,
     "tmpdir": True,
     "stdout": ('{"version":2,"status":"error","message":"Error 1011: RFC-Open for PRD failed ! '
                '- Name or password is incorrect (repeat logon)"}\n'),
     "after": {"Dev_Rfc.Trc": False},
     # The classic library writes its own trace in the working directory,
     # which takes nothing.
     "nw": {"private": {"Dev_Rfc.Trc": True}},
     "classic": {"private": {"Dev_Rfc.Trc": False}}},
    {"name": "a read-only mount, a link in the private directory's place",
     "parameters": "PRD",
     "read_only": True,
     "tmpdir": True,
     "plant": "link",
     "stdout": ('{"version":2,"status":"error","message":"Error 1032: Sensor-Directory {SCRIPTS} '
                'is not writable ! - {PRIVATE} is a link"}\n')},
    {"name": "a read-only mount, the user's level another user's",
     "parameters": "PRD",
     "read_only": True,
     "tmpdir": True,
     "plant": "another's",
     "stdout": ('{"version":2,"status":"error","message":"Error 1032: Sensor-Directory {SCRIPTS} '
                'is not writable ! - {USER_LEVEL} belongs to another user"}\n')},
    {"name": "a directory the account cannot write, the user's level open to others",
     "parameters": "PRD",
     "writable": False,
     "tmpdir": True,
     "plant": "open",
     "stdout": ('{"version":2,"status":"error","message":"Error 1032: Sensor-Directory {SCRIPTS} '
                'is not writable ! - {USER_LEVEL} is open to other users"}\n')},
    {"name": "a read-only mount, two accounts side by side, each with its own private directory",
     "parameters": "PRD ,SYSLOG",
     "read_only": True,
     "tmpdir": True,
     "two accounts": True,
     "stdout": prd_counts("PRD"),
     "private": {"Velotrix.Log": True}},
]


class Account:
    """Who the sensor runs as: `nobody` when the driver is root, else the caller."""

    def __init__(self):
        self.switch = os.geteuid() == 0
        if self.switch:
            entry = pwd.getpwnam(ACCOUNT)
            self.uid, self.gid = entry.pw_uid, entry.pw_gid
        else:
            self.uid, self.gid = os.geteuid(), os.getegid()

    def command(self, program, uid=None):
        """The sensor run as the account, or as the user `uid` of its group."""
        if not self.switch:
            return in_rootfs([program])
        # With a root file system, its own setpriv.
        return in_rootfs(["setpriv", "--reuid=%d" % (self.uid if uid is None else uid),
                          "--regid=%d" % self.gid, "--clear-groups", "--no-new-privs", "--",
                          program])

    def give(self, path, mode):
        os.chmod(path, mode)
        if self.switch:
            os.chown(path, self.uid, self.gid)


def password_line(programs, password):
    done = subprocess.run(in_rootfs([os.path.join(programs, "velotrix-passwd")]),
                          input=password.encode("ascii"), stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE, timeout=TIMEOUT_SECONDS)
    if done.returncode != 0:
        sys.exit("probe_run: velotrix-passwd ended with status %d: %s"
                 % (done.returncode, done.stderr.decode("latin-1").strip()))
    line = done.stdout.decode("ascii").strip()
    if not line.startswith("Password...:"):
        raise RuntimeError("velotrix-passwd gave no password line: %r" % line)
    return line


def entries_outside(root, scripts):
    """Every path under `root` but the scripts directory's contents, and the
    entries of / (with a root file system, of its / too)."""
    found = set("/" + name for name in os.listdir("/"))
    if ROOTFS:
        found |= set("%s/%s" % (ROOTFS, name) for name in os.listdir(ROOTFS))
    for directory, subdirectories, files in os.walk(root):
        if directory == scripts:
            subdirectories[:] = []
            continue
        for name in subdirectories + files:
            found.add(os.path.relpath(os.path.join(directory, name), root))
    return found


# The places every account may write to; the switched account must leave
# nothing there.
SHARED_PLACES = ("/tmp", "/var/tmp", "/dev/shm")


def owned_in_shared_places(uid):
    found = set()
    for place in SHARED_PLACES:
        try:
            names = os.listdir(place)
        except OSError:
            continue
        for name in names:
            path = os.path.join(place, name)
            try:
                if os.lstat(path).st_uid == uid:
                    found.add(path)
            except OSError:
                continue
    return found


class Driver:
    def __init__(self, options, account, base):
        self.options = options
        self.account = account
        self.base = base
        self.other_uid = free_uid()
        self.lines = {name: password_line(options.programs, password)
                      for name, password in PASSWORDS.items()}

    def shared_places(self):
        """What the switched account owns in the places all may write to."""
        return owned_in_shared_places(self.account.uid) if self.account.switch else set()

    def make_scripts_directory(self, root, case, binding):
        os.chmod(root, 0o755)
        scripts = os.path.join(root, SCRIPTS)
        os.makedirs(scripts)
        for depth in range(SCRIPTS.count(os.sep) + 1):
            os.chmod(os.path.join(root, *SCRIPTS.split(os.sep)[:depth + 1]), 0o755)
        sensor = os.path.join(scripts, "velotrix")
        shutil.copyfile(os.path.join(self.options.programs, "velotrix"), sensor)
        os.chmod(sensor, 0o755)
        library = case.get("library", True)
        if library:
            source, names = self.options.standins, [STANDINS[binding]]
            if library == "helped":
                source, names = self.options.helped, names + list(HELPERS)
            for name in names:
                path = os.path.join(scripts, name)
                shutil.copyfile(os.path.join(source, name), path)
                os.chmod(path, 0o644)

        lines = dict(self.lines)
        for name, password in case.get("password", {}).items():
            lines[name] = password_line(self.options.programs, password)
        profiles = {"PRD": ("PRD", 1), "QAS": ("QAS", 2)}
        profiles.update(case.get("profiles", {}))
        files = {}
        for name, (system, number) in profiles.items():
            client = "100" if system == "PRD" else "200"
            files[name + ".P00"] = system_profile(name, client, lines[system],
                                                  address(number, self.base))
        for name, text in case.get("files", {}).items():
            files[name] = text.replace("{PRD_HOST}", address(1, self.base))
        for name, text in files.items():
            path = os.path.join(scripts, name)
            with open(path, "w", encoding="latin-1", newline="") as f:
                f.write(text)
            # A second account reads them as one of the account's group.
            self.account.give(path, 0o640 if case.get("two accounts") else 0o600)

        # Not as root no mount can be made: the directory is kept instead.
        kept = not case.get("writable", True) or (case.get("read_only") and
                                                   not self.account.switch)
        if not kept:
            self.account.give(scripts, 0o755)
        else:
            os.chmod(scripts, 0o755 if self.account.switch else 0o555)
        return scripts, sensor

    def sensor_command(self, case, sensor, scripts, uid):
        command = self.account.command(sensor, uid)
        if case.get("read_only") and self.account.switch:
            # As the probe's container mounts its scripts volume: read-only.
            command = ["unshare", "--mount", "sh", "-c",
                       'mount --bind -o ro "$0" "$0" && exec "$@"', scripts] + command
        return command

    def users(self, case):
        """Who runs the sensor: the account, and in "two accounts" a second
        user of its group."""
        users = [self.account.uid]
        if case.get("two accounts"):
            users.append(self.other_uid)
        return users

    def check_run(self, case, done, scripts, temporary, uid):
        """What differed in one run of the sensor, as the user `uid`."""
        problems = []
        stdout = done.stdout.decode("utf-8", "replace")
        private = private_directory(temporary, uid, scripts)
        expected = (case["stdout"].replace("{SCRIPTS}", scripts + os.sep)
                    .replace("{PRIVATE}", private)
                    .replace("{USER_LEVEL}", user_level(temporary, uid)))
        if stdout != expected:
            problems.append("standard output:\n  expected %r\n  actual   %r" % (expected, stdout))
        problems += script_v2_problems(done.stdout)
        if done.returncode != 0:
            problems.append("exit status %d, expected 0" % done.returncode)
        if done.stderr:
            problems.append("standard error: %r" % done.stderr.decode("latin-1"))
        if "private" in case:
            for level in (user_level(temporary, uid), private):
                status = os.lstat(level) if os.path.lexists(level) else None
                if status is None or not stat.S_ISDIR(status.st_mode) or status.st_uid != uid \
                        or stat.S_IMODE(status.st_mode) != 0o700:
                    problems.append("%s is not a directory of user %d, mode 0700" % (level, uid))
        for name, present in case.get("private", {}).items():
            if os.path.lexists(os.path.join(private, name)) != present:
                problems.append("%s %s in the private directory %s"
                                % (name, "is not" if present else "is", private))
        if os.path.isdir(private):
            copies = [n for n in os.listdir(private) if n.startswith("SapRfc.ini.")]
            if copies:
                problems.append("left in the private directory: %s" % sorted(copies))
        return problems

    def run_case(self, case, binding):
        """None when the run was as expected, else what differed."""
        case = dict(case, **case.get(binding, {}))
        root = tempfile.mkdtemp(prefix="velotrix-probe-")
        # The case's own temporary directory, as /tmp is: open to all, sticky.
        temporary = tempfile.mkdtemp(prefix="velotrix-probe-tmp-") if case.get("tmpdir") else "/tmp"
        env = dict(ENVIRONMENT, TMPDIR=temporary) if case.get("tmpdir") else ENVIRONMENT
        made_in_tmp = []
        try:
            if case.get("tmpdir"):
                os.chmod(temporary, 0o1777)
            scripts, sensor = self.make_scripts_directory(root, case, binding)
            if "plant" in case:
                plant(case["plant"], temporary, self.account.uid, scripts, self.other_uid)
            made_in_tmp = [p for uid in self.users(case)
                           for p in (user_level(temporary, uid),
                                     private_directory(temporary, uid, scripts))
                           if not case.get("tmpdir") and not os.path.lexists(p)]
            before = entries_outside(root, scripts)
            shared_before = self.shared_places()
            processes = [subprocess.Popen(self.sensor_command(case, sensor, scripts, uid), cwd="/",
                                          env=env, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                          stderr=subprocess.PIPE)
                         for uid in self.users(case)]
            problems = []
            for uid, process in zip(self.users(case), processes):
                try:
                    out, err = process.communicate(case["parameters"].encode("latin-1"),
                                                   timeout=TIMEOUT_SECONDS)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.communicate()
                    return "no answer within the probe's %d s" % TIMEOUT_SECONDS
                done = subprocess.CompletedProcess(process.args, process.returncode, out, err)
                problems += ["user %d: %s" % (uid, p) if len(processes) > 1 else p
                             for p in self.check_run(case, done, scripts, temporary, uid)]
            for name, present in case.get("after", {}).items():
                if os.path.lexists(os.path.join(scripts, name)) != present:
                    problems.append("%s %s in the scripts directory"
                                    % (name, "is not" if present else "is"))
            # A run's own copy of a destination file goes with its connection.
            copies = [n for n in os.listdir(scripts) if n.startswith("SapRfc.ini.")]
            if copies:
                problems.append("left in the scripts directory: %s" % sorted(copies))
            after = entries_outside(root, scripts)
            if after != before:
                problems.append("made outside the scripts directory: %s; removed: %s"
                                % (sorted(after - before), sorted(before - after)))
            # In /tmp the account may make its private directory, nothing else.
            made = self.shared_places() - shared_before - set(made_in_tmp)
            if made:
                problems.append("the account made %s" % sorted(made))
            left = e2e.processes_in(scripts)
            if ROOTFS:
                # Seen from here, the working directory of a process in the
                # root file system lies below it.
                left += e2e.processes_in(ROOTFS + scripts)
            if left:
                problems.append("processes left in the scripts directory: %s" % left)
            return "\n".join(problems) or None
        finally:
            os.chmod(os.path.join(root, SCRIPTS), 0o755)
            shutil.rmtree(root, ignore_errors=True)
            if case.get("tmpdir"):
                shutil.rmtree(temporary, ignore_errors=True)
            for path in reversed(made_in_tmp):
                shutil.rmtree(path, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", default=os.path.join(REPO, "build", "linux"))
    parser.add_argument("--programs")
    parser.add_argument("--standins")
    parser.add_argument("--sapsim")
    parser.add_argument("--helped")
    parser.add_argument("--rootfs", help="run the programs in this root file system (as root)")
    parser.add_argument("-k", dest="keyword", default="", help="only cases whose name holds TEXT")
    parser.add_argument("-v", dest="verbose", action="store_true", help="name every case")
    options = parser.parse_args()
    bin_dir = os.path.join(os.path.abspath(options.build), "bin")
    options.programs = os.path.abspath(options.programs or bin_dir)
    options.standins = os.path.abspath(options.standins or bin_dir)
    options.sapsim = os.path.abspath(options.sapsim or os.path.join(bin_dir, "sapsim"))
    options.helped = os.path.abspath(options.helped or os.path.join(os.path.dirname(bin_dir),
                                                                    "decoy", "helped"))
    needed = [os.path.join(options.programs, p) for p in ("velotrix", "velotrix-passwd")]
    needed += [os.path.join(options.standins, s) for s in STANDINS.values()]
    needed.append(options.sapsim)
    needed += [os.path.join(options.helped, s) for s in list(STANDINS.values()) + list(HELPERS)]
    for path in needed:
        if not os.path.isfile(path):
            sys.exit("probe_run: %s is missing: build first (scripts/build)" % path)
    if options.rootfs:
        return run_in_rootfs(options)
    return run(options)


def run_in_rootfs(options):
    """run(options) with the programs in the root file system --rootfs."""
    global ROOTFS
    rootfs = os.path.realpath(options.rootfs)
    if os.geteuid() != 0:
        print("probe_run: only root can run the programs in a root file system (--rootfs)",
              file=sys.stderr)
        return 2
    for path in ("usr/bin/setpriv", "etc/debian_version", "tmp", "var/tmp", "dev/shm", "proc"):
        if not os.path.lexists(os.path.join(rootfs, path)):
            sys.exit("probe_run: %s is no root file system to run in: it lacks /%s"
                     % (rootfs, path))
    for tool in ("/usr/bin/unshare", "/usr/bin/mount", "/usr/sbin/chroot"):
        if not os.access(tool, os.X_OK):
            sys.exit("probe_run: %s is missing: no root file system can be entered" % tool)
    with open(os.path.join(rootfs, "etc", "debian_version"), encoding="ascii") as f:
        release = f.read().strip()
    print("probe: in the root file system %s (Debian %s)" % (rootfs, release))
    ROOTFS = rootfs
    # Every directory of the run in /tmp, which the root file system shares;
    # the programs too, for velotrix-passwd.
    tempfile.tempdir = "/tmp"
    programs = tempfile.mkdtemp(prefix="velotrix-probe-programs-")
    try:
        os.chmod(programs, 0o755)
        for name in ("velotrix", "velotrix-passwd"):
            shutil.copyfile(os.path.join(options.programs, name), os.path.join(programs, name))
            os.chmod(os.path.join(programs, name), 0o755)
        options.programs = programs
        return run(options)
    finally:
        shutil.rmtree(programs, ignore_errors=True)


def run(options):
    """Runs the cases; the exit status."""
    account = Account()
    if account.switch and not shutil.which("setpriv"):
        sys.exit("probe_run: setpriv (util-linux) is missing: the account cannot be switched")
    if account.switch:
        print("probe: the sensor runs as %s (uid %d), without new privileges"
              % (ACCOUNT, account.uid))
    else:
        print("probe: not root, so the sensor runs as the caller (uid %d), not as %s"
              % (account.uid, ACCOUNT))
    # This run's addresses: 127.200-209.x.1 and .2, the second and third
    # octets by process id.
    base = (second_octet("probe"), os.getpid() // 10 % 250 + 1)
    directory = tempfile.mkdtemp(prefix="velotrix-probe-sapsim-")
    passed = failed = 0
    try:
        try:
            sapsim = Sapsim(options.sapsim, scenario(base), directory=directory,
                            what="sapsim for the probe run")
        except SapsimError as error:
            sys.exit("probe_run: %s" % error)
        with sapsim:
            driver = Driver(options, account, base)
            for case in CASES:
                if options.keyword not in case["name"]:
                    continue
                if needs_root(case) and not account.switch:
                    print("skip %s: only root can run it as another user" % case["name"])
                    continue
                for binding in case.get("bindings", STANDINS):
                    name = "%s (%s)" % (case["name"], binding)
                    problem = driver.run_case(case, binding)
                    if problem is None:
                        passed += 1
                        if options.verbose:
                            print("ok   %s" % name, flush=True)
                    else:
                        failed += 1
                        print("FAIL %s\n%s" % (name, problem), flush=True)
            status = sapsim.stop()
            if status != 0:
                failed += 1
                print("FAIL sapsim ended with status %d: %s"
                      % (status, sapsim.stderr.decode("latin-1")))
    finally:
        shutil.rmtree(directory, ignore_errors=True)
    print("probe: %d passed, %d failed" % (passed, failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
