#!/usr/bin/env python3
"""Runs the end-to-end cases of tests/e2e/cases against the real programs.

Each case gets a temporary drive root with a working directory in it, the
files it names, and, when it has a scenario, a sapsim of its own on a
loopback address of its own. See tests/e2e/README.md for the case format.
"""

import argparse
import concurrent.futures
import difflib
import errno
import glob
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import xml.etree.ElementTree as ElementTree

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path[:0] = [HERE, os.path.join(HERE, "..", "lib")]
import casefile  # noqa: E402  (the case files' defaults)
from sapsim_process import Sapsim, SapsimError, second_octet  # noqa: E402
from script_v2_check import script_v2_problems  # noqa: E402  (every ScriptV2 document)

EXEXML = "Program Files/PRTG Network Monitor/Custom Sensors/ExeXml/"
CASE_TIMEOUT = 60
KNOWN_KEYS = {
    "name", "program", "args", "stdin", "files", "dirs", "path_file", "scenario", "env",
    "stdout", "stdout_has", "stdout_lacks", "exit", "files_after", "files_after_has",
    "files_after_lacks", "sapsim_log", "sapsim_log_has", "sapsim_log_lacks", "platforms",
    "skip_if_root", "stderr_has", "comment", "modes", "fifos", "links", "stdout_to",
    "max_seconds", "bindings", "nw", "classic", "libraries",
}
KNOWN_KEYS.add("argv0")  # the text of argument 0 (Linux)
KNOWN_KEYS.add("sensor_dir")  # the name of a library case's sensor directory
KNOWN_KEYS.add("end_line_after")  # seconds after the start the verbose end line is written
KNOWN_KEYS.add("stdin_open")  # standard input stays open until the program has ended
KNOWN_KEYS.add("program_link")  # the program is started through a symbolic link there (Linux)
KNOWN_KEYS.add("stdin_from")  # standard input is no pipe: null, zero, file or socket

# How verbose mode shows the version of the NetWeaver stand-in.
NW_VERSION = ", version 7.50 PL12"

# The stand-in library each binding loads, by platform.
STAND_INS = {
    ("linux", "nw"): "libsapnwrfc.so", ("linux", "classic"): "librfccm.so",
    ("wine", "nw"): "sapnwrfc.dll", ("wine", "classic"): "librfc32.dll",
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
    """File content: a string (each character one byte) or a content object."""
    try:
        return casefile.render_text(content).encode("latin-1")
    except (casefile.CaseError, KeyError, TypeError, ValueError) as error:
        raise Failure("content %r: %s" % (content, error))


def case_path(root, path, platform):
    """The host path of a case's `path` below `root`, as bytes: each character
    of `path` is a byte of the name as the sensor spells it (see
    file_name)."""
    if path.startswith("EXEXML/"):
        path = EXEXML + path[len("EXEXML/"):]
    if path.startswith("SENSOR/"):
        # Beside the programs of a `libraries` case, in its sensor directory.
        return os.path.join(os.path.dirname(os.fsencode(root)), b"sensor",
                            platform.file_name(path[len("SENSOR/"):]))
    return os.path.join(os.fsencode(root), platform.file_name(path))


def as_text(value):
    """A string, or a content object (see as_bytes) as the string of its bytes."""
    return value if isinstance(value, str) else as_bytes(value).decode("latin-1")


def as_argument(value):
    """An argument: a string as it stands, a content object as its bytes."""
    return value if isinstance(value, str) else as_bytes(value)


def run_when_not_busy(run, command, **options):
    """`run`, started again while the kernel refuses to start a program that
    another thread has just copied: between its fork and its exec a program
    started by another thread still holds the copy open for writing
    (ETXTBSY), for a moment only."""
    for attempt in range(50):
        try:
            return run(command, **options)
        except OSError as error:
            if error.errno != errno.ETXTBSY or attempt == 49:
                raise
            time.sleep(0.02)


def run_keeping_input_open(command, input, timeout, **options):
    """subprocess.run, but standard input, after `input`, stays open until
    the program has ended, as a writer that never closes it leaves it."""
    with subprocess.Popen(command, stdin=subprocess.PIPE, **options) as process:
        writer = process.stdin
        process.stdin = None  # so that communicate() leaves it open
        try:
            try:
                writer.write(input)
                writer.flush()
            except BrokenPipeError:
                pass  # the program ended, or closed its input, without reading it
            stdout, stderr = process.communicate(timeout=timeout)
        except subprocess.TimeoutExpired:
            process.kill()
            process.communicate()
            raise
        finally:
            try:
                writer.close()
            except BrokenPipeError:
                pass
    return subprocess.CompletedProcess(command, process.returncode, stdout, stderr)


def run_with_input_from(run, command, input, timeout, kind, directory, keep_open, **options):
    """`run` (subprocess.run) with standard input of the `stdin_from` kind
    `kind` instead of a pipe: "null" /dev/null and "zero" /dev/zero (character
    devices; `input` must be empty), "file" a regular file in `directory`
    holding `input`, "socket" one end of a Unix socket pair whose other end
    has sent `input` and then shut its sending side, or with `keep_open`
    keeps it open until the program has ended."""
    import socket
    if keep_open and kind != "socket":
        raise Failure("stdin_open needs a pipe or a socket")
    writer = None
    if kind in ("null", "zero"):
        if input:
            raise Failure("stdin_from %r takes no stdin" % kind)
        reader = open("/dev/" + kind, "rb")
    elif kind == "file":
        path = os.path.join(directory, "standard-input")
        with open(path, "wb") as f:
            f.write(input)
        reader = open(path, "rb")
    elif kind == "socket":
        writer, reader = socket.socketpair()
        writer.sendall(input)  # a socket's buffer holds far more than 4097 bytes
        if not keep_open:
            writer.shutdown(socket.SHUT_WR)
    else:
        raise Failure("unknown stdin_from %r" % kind)
    try:
        return run(command, stdin=reader, timeout=timeout, **options)
    finally:
        reader.close()
        if writer is not None:
            writer.close()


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


def restore_modes(root, modes, platform):
    """Gives the owner access again to what `modes` took it from, for the clean-up."""
    for path in modes:
        full = case_path(root, path, platform)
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


def xml_documents(stdout):
    """The XML documents of standard output (bytes): each span of lines from a
    line "<Prtg>" to the next line "</Prtg>", CR LF taken as a line end. A
    "<Prtg>" without its "</Prtg>" (a run the RFC error handler ended after
    the header) is no complete document and is left out."""
    documents = []
    start = None
    lines = [line[:-1] if line.endswith(b"\r") else line for line in stdout.split(b"\n")]
    for number, line in enumerate(lines):
        if line == b"<Prtg>":
            start = number
        elif line == b"</Prtg>" and start is not None:
            documents.append(lines[start:number + 1])
            start = None
    return documents


def xml_problems(stdout):
    """Why the XML documents of standard output do not parse as UTF-8 XML: a
    list of texts, empty when all of them parse. The status lines a verbose
    run prints inside a document (lines "* ...", the run's first line being
    "* Velotrix ...") are console text with the bytes as they are: they are
    checked with the document, and left out only when they break it."""
    verbose = stdout.startswith(b"* Velotrix ")
    problems = []
    for lines in xml_documents(stdout):
        try:
            ElementTree.fromstring(b"\n".join(lines))
            continue
        except ElementTree.ParseError as error:
            problem = error
        if verbose:
            try:
                ElementTree.fromstring(b"\n".join(l for l in lines if not l.startswith(b"* ")))
                continue
            except ElementTree.ParseError as error:
                problem = error
        problems.append("an XML document on standard output is no UTF-8 XML (%s):\n%s"
                        % (problem, "".join(repr(l)[2:-1] + "\n" for l in lines)))
    return problems


def sensor_directory(bin_dir, suffix, platform, binding):
    """The programs, copied into a directory of their own beside the one
    stand-in library of `binding`, as an installation holds them: the sensor
    loads its RFC library from its own directory."""
    directory = os.path.join(os.path.dirname(bin_dir), "e2e-" + binding)
    shutil.rmtree(directory, ignore_errors=True)
    os.makedirs(directory)
    library = STAND_INS[(platform, binding)]
    for name in ("velotrix" + suffix, "velotrix-passwd" + suffix, library):
        shutil.copy2(os.path.join(bin_dir, name), os.path.join(directory, name))
    return {name: os.path.join(directory, name + suffix)
            for name in ("velotrix", "velotrix-passwd")}


def sensor_dir_name(case):
    """The name of a library case's sensor directory: `sensor_dir`, any
    characters (on the host in UTF-8), or "sensor"."""
    return case.get("sensor_dir", "sensor")


def library_place(places, case_dir, place):
    """The directory of a place of `libraries`: one of `places`, or for
    "dir/NAME" the directory NAME beside the sensor's (made when needed)."""
    if place.startswith("dir/"):
        directory = os.path.join(case_dir, place[len("dir/"):])
        os.makedirs(directory, exist_ok=True)
        return directory
    return places[place]


# The dependency of the decoy kind `needy-nw`, by platform.
DECOY_DEPENDENCY = {"linux": "rfcdecoydep.so", "wine": "rfcdecoydep.dll"}

# The helper libraries the kinds `helped-nw` and `helped-classic` need, by
# kind and platform (from tests/e2e/decoy, in decoy/helped/).
HELPERS = {
    ("linux", "helper"): "librfchelper.so", ("linux", "helper-base"): "librfchelperbase.so",
    ("wine", "helper"): "rfchelper.dll", ("wine", "helper-base"): "rfchelperbase.dll",
    # Only as `garbage-libc`: a file named like the C library, which the
    # sensor has loaded already.
    ("linux", "libc"): "libc.so.6",
}
HELPED_KINDS = ("helped-nw", "helped-classic", "helper", "helper-base")


def make_special_library(kind, target, decoy_dir):
    """The library kinds that are no stand-in or plain decoy: `fifo-*` a
    named pipe, `device-*` a link to /dev/zero, `socket-*` a Unix socket,
    `needy-nw` a library that needs the DLL `dependency`, `late-nw` one that
    loads it by name while it loads (Windows), and `dependency` that DLL (a
    decoy itself); `helped-nw` and `helped-classic` working stand-ins that
    need the library `helper`, which needs `helper-base`. False for another
    kind."""
    if kind.startswith("fifo-"):
        os.mkfifo(target)
    elif kind.startswith("device-"):
        os.symlink("/dev/zero", target)
    elif kind.startswith("socket-"):
        import socket
        with socket.socket(socket.AF_UNIX) as listener:
            listener.bind(target)
    elif kind in ("needy-nw", "late-nw"):
        shutil.copy2(os.path.join(decoy_dir, kind[:-3], os.path.basename(target)), target)
    elif kind == "dependency":
        shutil.copy2(os.path.join(decoy_dir, os.path.basename(target)), target)
    elif kind in HELPED_KINDS:
        shutil.copy2(os.path.join(decoy_dir, "helped", os.path.basename(target)), target)
    else:
        return False
    return True


def copy_misbehaving_library(kind, target, build_dir):
    """The kind `misbehaving-nw`: the NetWeaver-shaped library that blocks or
    crashes where VELOTRIX_MISBEHAVE says. False for another kind."""
    if kind != "misbehaving-nw":
        return False
    shutil.copy2(os.path.join(build_dir, "misbehaving", os.path.basename(target)), target)
    return True


def end_line_problems(case, stdout, wall_times):
    """With `end_line_after`, the verbose end line shows the time of day at
    which it is written: not before the run's start plus that many seconds,
    nor after the run's end (whole seconds, local time)."""
    if "end_line_after" not in case:
        return []
    found = re.search(r"\* (\d\d):(\d\d):(\d\d) SAP ", stdout)
    if found is None:
        return ["no end line with a time"]
    shown = int(found.group(1)) * 3600 + int(found.group(2)) * 60 + int(found.group(3))
    day = lambda t: (lambda l: l.tm_hour * 3600 + l.tm_min * 60 + l.tm_sec)(time.localtime(t))
    earliest = day(wall_times[0] + case["end_line_after"])
    latest = day(wall_times[1])
    if earliest <= latest and not earliest <= shown <= latest:
        return ["the end line shows %s, not between %d and %d s of the day" %
                (found.group(0), earliest, latest)]
    return []


def library_places(case_dir, work, platform, sensor_name="sensor"):
    """Where a case's `libraries` go: the case's own sensor directory, the
    working directory, a directory on PATH, and the system's directory of
    libraries (Wine's 32-bit system directory; on Linux a directory on
    LD_LIBRARY_PATH, the system's library path)."""
    places = {"sensor": os.path.join(case_dir, sensor_name), "work": work,
              "path": os.path.join(case_dir, "on-path")}
    if platform.name == "wine":
        places["system"] = os.path.join(platform.prefix, "drive_c", "windows", "system32")
    else:
        places["system"] = os.path.join(case_dir, "library-path")
    return places


def sensor_directory_shown(programs, platform):
    """The sensor's directory as the sensor names it, ending in a separator."""
    directory = os.path.dirname(programs["velotrix"])
    if platform == "wine":
        return "Z:" + directory.replace("/", "\\") + "\\"
    return directory + "/"


def shown_in_messages(directory, platform):
    """A directory as the sensor's messages show it, each character a byte:
    under Wine in Windows-1252, "?" for a character the code page lacks; on
    Linux the bytes of its name."""
    if platform == "wine":
        return directory.encode("cp1252", errors="replace").decode("latin-1")
    return directory.encode("utf-8").decode("latin-1")


def started_as(command, case):
    """`command` and the program it starts (None: its first word): with
    `argv0`, argument 0 is that text, a string or a content object, while the
    program started is still the one `command` names (Linux)."""
    if "argv0" not in case:
        return command, None
    return [as_argument(case["argv0"])] + command[1:], command[0]


def xml_form(shown):
    """A text of a message, each character a byte of Windows-1252, as an XML
    document carries it: in UTF-8, "?" for the five undefined bytes."""
    return "".join(c if ord(c) < 0x80 else
                   (bytes([ord(c)]).decode("cp1252", errors="replace").replace("\ufffd", "?"))
                   .encode("utf-8").decode("latin-1")
                   for c in shown)


# A block the sensor writes to the trace file names its destination on the
# line after its header; the classic library's own blocks have no such line.
OWN_BLOCK_DESTINATION = re.compile(r"(\*\*\*\* ERROR [^\n]*\{DATE\} \{TIME\}\n)DESTINATION [^\n]*\n")


def without_destination_lines(files):
    """`files_after` as the classic library leaves the trace file: this run's
    blocks (those with {DATE} {TIME}) without their destination line."""
    files = dict(files)
    for path, content in files.items():
        if path.endswith("Dev_Rfc.Trc") and isinstance(content, str):
            files[path] = OWN_BLOCK_DESTINATION.sub(r"\1", content)
    return files


def for_binding(case, binding):
    """A case as it runs through `binding`: its overrides for that binding
    applied, sapsim's log naming the open the NetWeaver library makes, and
    for the classic library its own trace blocks."""
    case = dict(case)
    overrides = case.pop(binding, {})
    for other in ("nw", "classic"):
        case.pop(other, None)
    case.update(overrides)
    if binding == "classic" and "files_after" in case:
        case["files_after"] = without_destination_lines(case["files_after"])
    if binding == "nw":
        case = json.loads(re.sub(r'\\"via\\":\\"RfcOpen(Ex)?\\"',
                                 r'\\"via\\":\\"RfcOpenConnection\\"', json.dumps(case)))
    return case


class Linux:
    """The Linux programs, run side by side, each case's drive root named by
    VELOTRIX_ROOT."""

    name = "linux"
    line_end = "\n"
    checks_standard_error = True
    one_case_at_a_time = False

    def __init__(self, options):
        build = os.path.abspath(options.build)
        self.bin_programs = {name: os.path.join(build, "bin", name)
                             for name in ("velotrix", "velotrix-passwd")}
        self.programs = sensor_directory(os.path.join(build, "bin"), "", self.name,
                                         options.binding)
        self.address_base = second_octet("e2e-linux")

    def start(self):
        pass

    def finish(self):
        pass

    def command(self, program, programs):
        return [programs[program]]

    def library_environment(self, env, places):
        env["PATH"] = places["path"] + os.pathsep + env.get("PATH", "")
        env["LD_LIBRARY_PATH"] = places["system"]

    def environment(self, root):
        env = dict(os.environ)
        env["VELOTRIX_ROOT"] = root
        return env

    def path_file_location(self, root):
        return os.path.join(root, "PRTG_Path.Txt")

    def file_name(self, path):
        """The bytes of the name the sensor opens for `path`: the same bytes."""
        return path.encode("latin-1")

    def prepare(self, root):
        pass

    def processes_left(self, directory):
        return processes_in(directory)

    def clean_up(self, case):
        pass


class Wine(Linux):
    """The Windows programs under Wine, one case at a time: every case's drive
    root is drive D: of the prefix, and the path file C:\\PRTG_Path.Txt is the
    prefix's."""

    name = "wine"
    line_end = "\r\n"
    checks_standard_error = False  # Wine writes its own notes there
    one_case_at_a_time = True

    def __init__(self, options):
        win = os.path.abspath(options.win_build)
        self.bin_programs = {name: os.path.join(win, "bin", name + ".exe")
                             for name in ("velotrix", "velotrix-passwd")}
        self.programs = sensor_directory(os.path.join(win, "bin"), ".exe", self.name,
                                         options.binding)
        self.prefix = os.path.abspath(options.wine_prefix)
        self.address_base = second_octet("e2e-wine")

    def wine_environment(self):
        return dict(os.environ, WINEPREFIX=self.prefix, WINEDEBUG="-all")

    def start(self):
        # One persistent wineserver for the run (starting one per case costs
        # seconds). The first program of a session starts Wine's background
        # services; they would inherit a case's output pipes and hold them
        # open, so start them here with no pipes at all.
        env = self.wine_environment()
        subprocess.run(["wineserver", "-p"], env=env, check=False)
        subprocess.run(["wine", self.programs["velotrix"]], env=env,
                       stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, timeout=120, check=False)

    def finish(self):
        subprocess.run(["wineserver", "-k"], env=self.wine_environment(), check=False)

    def command(self, program, programs):
        return ["wine", programs[program]]

    def library_environment(self, env, places):
        # Wine adds WINEPATH to the PATH a Windows program sees.
        env["WINEPATH"] = "Z:" + places["path"].replace("/", "\\")

    def environment(self, root):
        env = self.wine_environment()
        env.pop("VELOTRIX_ROOT", None)
        return env

    def path_file_location(self, root):
        return os.path.join(self.prefix, "drive_c", "PRTG_Path.Txt")

    def file_name(self, path):
        """Wine takes a program's 8-bit names as Windows-1252 and keeps the
        characters as UTF-8 on the host."""
        try:
            return path.encode("latin-1").decode("cp1252").encode("utf-8")
        except UnicodeError as error:
            raise Failure("path %r: %s" % (path, error))

    def prepare(self, root):
        """Before the case's files are made: no path file of an earlier case,
        drive D: the case's root."""
        path_file = self.path_file_location(root)
        if os.path.lexists(path_file):
            os.remove(path_file)
        link = os.path.join(self.prefix, "dosdevices", "d:")
        if os.path.lexists(link):
            os.remove(link)
        os.symlink(root, link)

    def processes_left(self, directory):
        return []  # Wine's own services keep running between cases

    def clean_up(self, case):
        if "path_file" in case:
            try:
                os.remove(self.path_file_location(None))
            except OSError:
                pass


class Runner:
    def __init__(self, options):
        self.options = options
        self.platform = Wine(options) if options.wine else Linux(options)
        self.sapsim = os.path.join(os.path.abspath(options.build), "bin", "sapsim")

    def hosts(self, index):
        # The run's second octet comes from the platform's range (see
        # tests/lib/sapsim_process.py), so that runs side by side do not meet.
        third, fourth = divmod(index, 120)
        base = self.platform.address_base
        return {
            "HOST": "127.%d.%d.%d" % (base, third, fourth * 2 + 1),
            "HOST2": "127.%d.%d.%d" % (base, third, fourth * 2 + 2),
        }

    def run_case(self, index, case):
        unknown = set(case) - KNOWN_KEYS
        if unknown:
            raise Failure("unknown keys %s" % sorted(unknown))
        case = for_binding(case, self.options.binding)
        platform = self.platform
        directory = tempfile.mkdtemp(prefix="velotrix-e2e-")
        names = dict(self.hosts(index))
        sensor_programs = platform.programs
        if "libraries" in case:
            sensor_programs = {"velotrix": os.path.join(directory, sensor_dir_name(case),
                                                        "velotrix")}
        names["SENSOR_DIR"] = sensor_directory_shown(sensor_programs, platform.name)
        names["SENSOR_DIR_SHOWN"] = shown_in_messages(names["SENSOR_DIR"], platform.name)
        # An error document names a Windows path in UTF-8, every character
        # kept; on Linux the name's bytes are read as Windows-1252.
        names["SENSOR_DIR_XML"] = (names["SENSOR_DIR"].encode("utf-8").decode("latin-1")
                                   if platform.name == "wine"
                                   else xml_form(names["SENSOR_DIR_SHOWN"]))
        names["NW_FILE"] = STAND_INS[(platform.name, "nw")]
        names["CLASSIC_FILE"] = STAND_INS[(platform.name, "classic")]
        names["SYSTEM_PLACE"] = ("C:\\windows\\system32\\" if platform.name == "wine"
                                 else "the system's library path")
        # What verbose mode says of the library of the run's binding.
        names["LIBRARY"] = "%s from %s%s" % (
            STAND_INS[(platform.name, self.options.binding)],
            sensor_directory_shown(platform.programs, platform.name),
            NW_VERSION if self.options.binding == "nw" else "")
        case = substitute(case, names)
        sapsim = None
        placed = None
        try:
            root = os.path.join(directory, "root")
            work = os.path.join(root, "work")
            os.makedirs(work)
            platform.prepare(root)
            for d in case.get("dirs", []):
                os.makedirs(case_path(root, d, platform), exist_ok=True)
            for path, content in case.get("files", {}).items():
                full = case_path(root, path, platform)
                os.makedirs(os.path.dirname(full), exist_ok=True)
                with open(full, "wb") as f:
                    f.write(as_bytes(content))
            if "path_file" in case:
                with open(platform.path_file_location(root), "wb") as f:
                    f.write(as_bytes(case["path_file"]))
            for path in case.get("fifos", []):
                full = case_path(root, path, platform)
                os.makedirs(os.path.dirname(full), exist_ok=True)
                os.mkfifo(full)
            for path, target in case.get("links", {}).items():
                full = case_path(root, path, platform)
                os.makedirs(os.path.dirname(full), exist_ok=True)
                os.symlink(target, full)
            placed = self.place_libraries(case, directory, work)
            for path, mode in case.get("modes", {}).items():
                os.chmod(case_path(root, path, platform), int(mode, 8))
            if "scenario" in case:
                try:
                    sapsim = Sapsim(self.sapsim, case["scenario"], directory,
                                    log_path=os.path.join(directory, "sapsim.log"))
                except SapsimError as error:
                    raise Failure(str(error))

            programs = placed["programs"] if placed else platform.programs
            command = platform.command(case.get("program", "velotrix"), programs) + [
                as_argument(a) for a in case.get("args", [])]
            env = platform.environment(root)
            if placed:
                platform.library_environment(env, placed["places"])
            env.update(case.get("env", {}))
            stdout_to = case.get("stdout_to")
            stdout = subprocess.PIPE
            if stdout_to == "full":
                stdout = open("/dev/full", "wb")
            if "program_link" in case:
                link = case_path(root, case["program_link"], platform)
                os.makedirs(os.path.dirname(link), exist_ok=True)
                os.symlink(command[0], link)
                command[0] = os.fsdecode(link)
            command, executable = started_as(command, case)
            started = time.monotonic()
            wall_started = time.time()
            try:
                run = run_keeping_input_open if case.get("stdin_open") else subprocess.run
                input_options = {"input": as_bytes(case.get("stdin", ""))}
                if "stdin_from" in case:
                    run = lambda command, **options: run_with_input_from(
                        subprocess.run, command, kind=case["stdin_from"], directory=directory,
                        keep_open=case.get("stdin_open", False), **options)
                done = run_when_not_busy(run, command, executable=executable, cwd=work, env=env,
                           stdout=stdout, stderr=subprocess.PIPE,
                           timeout=CASE_TIMEOUT,
                           preexec_fn=(lambda: os.close(1)) if stdout_to == "closed"
                           else None, **input_options)
            except subprocess.TimeoutExpired:
                raise Failure("no answer within %d s (hang)" % CASE_TIMEOUT)
            finally:
                if stdout is not subprocess.PIPE:
                    stdout.close()
            seconds = time.monotonic() - started
            done.wall_times = (wall_started, time.time())
            if done.stdout is None:
                done.stdout = b""
            if "max_seconds" in case and seconds > case["max_seconds"]:
                raise Failure("the run took %.1f s, more than %s s" % (seconds, case["max_seconds"]))
            sim_status = sapsim.stop() if sapsim else 0
            left = platform.processes_left(directory)
            if left:
                raise Failure("processes left behind in the case's directory: %s" % left)
            restore_modes(root, case.get("modes", {}), platform)  # so that the files can be checked
            self.check(case, root, done, sapsim, sim_status)
        finally:
            restore_modes(os.path.join(directory, "root"), case.get("modes", {}), platform)
            if sapsim:
                sapsim.kill()
            platform.clean_up(case)
            for path in (placed or {}).get("system_files", []):
                os.remove(path)
            shutil.rmtree(directory, ignore_errors=True)

    def place_libraries(self, case, directory, work):
        """A case with `libraries` runs the programs from a sensor directory
        of its own holding just the libraries it names ("place:kind", the
        kinds nw, classic, decoy-nw, decoy-classic, garbage-nw)."""
        if "libraries" not in case:
            return None
        platform = self.platform
        places = library_places(directory, work, platform, sensor_dir_name(case))
        for place in ("sensor", "path"):
            os.makedirs(places[place], exist_ok=True)
        if platform.name != "wine":
            os.makedirs(places["system"], exist_ok=True)
        source_dir = os.path.dirname(platform.bin_programs["velotrix"])
        programs = {}
        for name, path in platform.bin_programs.items():
            programs[name] = os.path.join(places["sensor"], os.path.basename(path))
            shutil.copy2(path, programs[name])
        system_files = []
        decoy_dir = os.path.join(os.path.dirname(source_dir), "decoy")
        for entry in case["libraries"]:
            place, kind = entry.rsplit(":", 1)
            file_kind = kind.split("-")[-1]
            name = (DECOY_DEPENDENCY[platform.name] if kind == "dependency"
                    else HELPERS.get((platform.name, kind.replace("garbage-", "", 1)))
                    or STAND_INS[(platform.name, file_kind)])
            target = os.path.join(library_place(places, directory, place), name)
            if make_special_library(kind, target, decoy_dir):
                pass
            elif copy_misbehaving_library(kind, target, os.path.dirname(source_dir)):
                pass
            elif kind.startswith("decoy-"):
                shutil.copy2(os.path.join(os.path.dirname(source_dir), "decoy", name), target)
            elif kind.startswith("garbage-"):
                with open(target, "wb") as f:
                    f.write(b"not a library\n" * 64)
            else:
                shutil.copy2(os.path.join(source_dir, name), target)
            if place == "system":
                system_files.append(target)
        return {"programs": programs, "places": places, "system_files": system_files,
                "sensor_dir": places["sensor"]}

    def check(self, case, root, done, sapsim, sim_status):
        problems = []
        line_end = self.platform.line_end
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
        problems += xml_problems(done.stdout)
        problems += script_v2_problems(done.stdout)
        if done.returncode != case.get("exit", 0):
            problems.append("exit status %d, expected %d" % (done.returncode, case.get("exit", 0)))
        if "stderr_has" in case:
            for text in case["stderr_has"]:
                if text not in stderr:
                    problems.append("standard error lacks %r: %r" % (text, stderr))
        elif self.platform.checks_standard_error and stderr:
            problems.append("standard error is not empty: %r" % stderr)
        for path, content in case.get("files_after", {}).items():
            full = case_path(root, path, self.platform)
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
                full = case_path(root, path, self.platform)
                actual = ""
                if os.path.isfile(full):
                    with open(full, "rb") as f:
                        actual = f.read().decode("latin-1")
                elif wanted:
                    problems.append("%s is missing" % path)
                    continue
                for text in texts:
                    text = as_text(text)
                    if (text in actual) != wanted:
                        problems.append("%s %s %r" % (path, "lacks" if wanted else "holds",
                                                      text if len(text) < 200 else text[:200] + "..."))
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
        problems += end_line_problems(case, stdout, done.wall_times)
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
            try:
                case = casefile.expand(case)
            except (casefile.CaseError, KeyError, TypeError) as error:
                sys.exit("%s: case %r: %s" % (path, case.get("name"), error))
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
    parser.add_argument("--binding", choices=("nw", "classic"), default="nw",
                        help="the RFC library the sensor loads: the stand-in of this kind")
    parser.add_argument("-k", dest="keyword", default="")
    parser.add_argument("-j", dest="jobs", type=int, default=os.cpu_count() or 2)
    parser.add_argument("--quiet", action="store_true", help="name only the failed cases")
    parser.add_argument("files", nargs="*")
    options = parser.parse_args()
    files = options.files or sorted(glob.glob(os.path.join(HERE, "cases", "*.json")))
    cases = load_cases(files, options.keyword)
    runner = Runner(options)
    is_root = hasattr(os, "geteuid") and os.geteuid() == 0

    passed = failed = skipped = 0
    selected = []
    for index, (source, case) in enumerate(cases):
        if runner.platform.name not in case.get("platforms", ["linux", "wine"]):
            skipped += 1
        elif options.binding not in case.get("bindings", ["nw", "classic"]):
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

    jobs = 1 if runner.platform.one_case_at_a_time else max(1, options.jobs)
    runner.platform.start()
    try:
        with concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as pool:
            for (index, source, case), problem, seconds in pool.map(attempt, selected):
                if problem is None:
                    passed += 1
                    if not options.quiet:
                        print("ok   %s: %s (%.1fs)" % (source, case["name"], seconds), flush=True)
                else:
                    failed += 1
                    print("FAIL %s: %s\n%s" % (source, case["name"], problem), flush=True)
    finally:
        runner.platform.finish()
    print("%s, %s: %d passed, %d failed, %d skipped"
          % (runner.platform.name, options.binding, passed, failed, skipped))
    return 1 if failed or not passed else 0


if __name__ == "__main__":
    sys.exit(main())
