#!/usr/bin/env python3
"""The cost of a scan, against its floor and its peers.

Runs the sensor against one sapsim on loopback addresses and measures, each
figure as a ratio against a reference measured in alternation with it in the
same invocation (rounds of hyperfine, the order turned round every round):

  single   one single-system run against /bin/true, `python3 -c pass` and
           `perl -e 1`
  memory   peak resident memory of that run against /bin/true
  multi    a multi-system run over N listed systems (N = 1, 10, 100, 1000):
           total time, marginal cost per system, linearity
  wine     velotrix.exe under Wine against a trivial console program under Wine
  burst    64 sensors started at once: wall time, every document checked
  wire     the system calls of one run: sends, receives, TCP_NODELAY

Every document a measured run writes is checked byte for byte first, so a
figure is never that of a run that failed. Writes the results as Markdown
(docs/performance.md) and the scaling plot (PNG, with gnuplot).

scripts/bench builds the programs and installs the tools; this script only
measures:

  bench/scan_bench.py --build build/linux --win-build build/win32 \\
      --doc docs/performance.md --plot docs/performance-scaling.png [--quick]
"""

import argparse
import datetime
import json
import os
import platform
import shlex
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(HERE)
sys.path.insert(0, os.path.join(REPO, "tests", "lib"))
from sapsim_process import LOOPBACK, Sapsim, SapsimError, second_octet  # noqa: E402

SENSOR_SUBDIR = os.path.join("Program Files", "PRTG Network Monitor", "Custom Sensors", "ExeXml")
PATH_FILE_LINE = "\\Program Files\\PRTG Network Monitor"
SYSTEMS = 1000
MULTI_SIZES = [1, 10, 100, 1000]
BURST = 64
# The password line of "Secret1" under the built-in key.
PASSWORD_LINE = "*5,2hOrIHRsXd3elvWpG.5p}"

TARGETS = {
    "single_true": 3.0,  # at most 3 x /bin/true
    "python_over_single": 10.0,  # python3 -c pass at least 10 x slower
    "rss_kib": 4096,  # at most 4 MiB
    "marginal_ms": 0.5,  # per listed system
    "wine": 1.5,  # at most 1.5 x the trivial Windows program
}


class BenchError(Exception):
    pass


def log(text):
    print("scan_bench: " + text, flush=True)


# ---- the systems, their profiles and their expected documents --------------


def system_name(k):
    return "S%04d" % k


def system_host(base, k):
    """The address of system k in the block `base`: (second octet, first third octet)."""
    second, first_third = base
    third, fourth = divmod(k - 1, 250)
    return "127.%d.%d.%d" % (second, first_third + third, fourth + 1)


def busy_counts(k):
    """Busy work processes of system k per class, so that every system's
    document differs from its neighbours'."""
    return {"DIA": k % 11, "BTC": (k // 11) % 5, "ENQ": 0, "UPD": 1, "UP2": k % 2, "SPO": 1}


TOTALS = {"DIA": 10, "BTC": 4, "ENQ": 1, "UPD": 2, "UP2": 1, "SPO": 1}
CLASSES = [("DIA", "Dialog"), ("BTC", "Batch"), ("ENQ", "EnQueue"), ("UPD", "Update"),
           ("UP2", "Update2"), ("SPO", "Spool")]
CHANNELS = [("DIA", "Used Dialog"), ("BTC", "Used Batch"), ("ENQ", "Used Enqueue"),
            ("UPD", "Used Update"), ("UP2", "Used Update2"), ("SPO", "Used Spool"),
            (None, "Used Other")]


def work_processes(k):
    rows = []
    busy = busy_counts(k)
    for code, total in TOTALS.items():
        if busy[code]:
            rows.append({"WP_TYP": code, "WP_MANDT": "100", "WP_BNAME": "USER%d" % k,
                         "count": busy[code]})
        if total - busy[code]:
            rows.append({"WP_TYP": code, "count": total - busy[code]})
    return rows


def scenario(base):
    return {"systems": [{
        "name": system_name(k),
        "host": system_host(base, k),
        "sysnr": "00",
        "accounts": [{"client": "100", "user": "MONITOR", "password": "Secret1"}],
        "versions": [{"interface": "XAL", "version": "1.0"}, {"interface": "XMB", "version": "0.1"}],
        "work_processes": work_processes(k),
    } for k in range(1, SYSTEMS + 1)]}


def profile(base, k):
    host = system_host(base, k)
    return ("* bench system %s\n" % system_name(k) +
            "Extcompany.: Velotrix\n"
            "Extproduct.: PRTG Sensor\n"
            "Destination: %s\n" % system_name(k) +
            "Client.....: 100\n"
            "User.......: MONITOR\n"
            "Password...: %s\n" % PASSWORD_LINE +
            "Language...: E\n"
            "Mode.......: R/3\n"
            "Hostname...: %s\n" % host +
            "Sysnr......: 00\n"
            "Gwhost.....: %s\n" % host +
            "Gwservice..: sapgw00\n")


def listing(n):
    names = ["%s.P00#" % system_name(k) for k in range(1, n + 1)]
    lines = ["* the systems of one multi-system run"]
    for i in range(0, len(names), 10):  # lines of 120 characters, below the 199 read
        lines.append("# Gsng: bench       " + "".join(names[i:i + 10]))
    return "".join(line + "\n" for line in lines)


def single_document(k):
    busy = busy_counts(k)
    text = ", ".join("%s=%d/%d" % (label, busy[code], TOTALS[code]) for code, label in CLASSES)
    doc = "\n<Prtg>\n\n<Text>(%s) Work-Processes: %s</Text>\n" % (system_name(k), text)
    for code, channel in CHANNELS:
        doc += "\n<Result><Channel>%s</Channel>\n<Value>%d</Value></Result>\n" % (
            channel, busy[code] if code else 0)
    return doc + "\n</Prtg>\n"


def multi_document(n):
    doc = "\n<Prtg>\n\n"
    for k in range(1, n + 1):
        doc += "\n<Result><Channel>%s.P00</Channel>\n<Value>%d</Value></Result>\n" % (
            system_name(k), busy_counts(k)["DIA"])
    doc += "\n<Text>(***) Used Dialog: NoSystems=%d, Processed=%d, Failed=0</Text>\n" % (n, n)
    return doc + "\n</Prtg>\n\n"


def lay_out_root(root, base, n, path_file_line):
    """A drive root laid out like a PRTG installation: the path file, the
    sensor directory with the profiles of systems 1..n and the listing, and
    the working directory work/."""
    sensor_dir = os.path.join(root, SENSOR_SUBDIR)
    os.makedirs(sensor_dir)
    os.makedirs(os.path.join(root, "work"))
    for k in range(1, n + 1):
        with open(os.path.join(sensor_dir, system_name(k) + ".P00"), "w", newline="") as f:
            f.write(profile(base, k))
    with open(os.path.join(sensor_dir, "Cartulan.Prf"), "w", newline="") as f:
        f.write(listing(n))
    with open(os.path.join(root, "PRTG_Path.Txt"), "w", newline="") as f:
        f.write(path_file_line + "\n")


# ---- sapsim -----------------------------------------------------------------


def start_sapsim(program, scenario_path):
    """One sapsim serving all systems; a scenario of 1000 systems takes a while to load."""
    try:
        return Sapsim(program, scenario_path, ready_seconds=30)
    except SapsimError as error:
        raise BenchError(str(error))


# ---- measuring ----------------------------------------------------------------


def check_output(argv, expected, env, cwd, what):
    """Runs the command once and requires exactly the expected standard output."""
    result = subprocess.run(argv, env=env, cwd=cwd, stdin=subprocess.DEVNULL,
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=120)
    if result.returncode != 0 or result.stdout != expected.encode("latin-1"):
        raise BenchError("%s: unexpected result (exit %d)\n--- expected\n%s\n--- got\n%s\n%s" % (
            what, result.returncode, expected, result.stdout.decode("latin-1")[:4000],
            result.stderr.decode("latin-1")[:2000]))


def hyperfine(commands, runs, warmup, env, cwd, scratch, output="pipe"):
    """One hyperfine invocation over the named commands (each an argv list),
    standard output through a pipe as the monitor reads it. Returns
    {name: [seconds]}."""
    out = os.path.join(scratch, "hyperfine.json")
    argv = ["hyperfine", "-N", "--output=" + output, "--style", "none", "-w", str(warmup),
            "-r", str(runs), "--export-json", out]
    for name, command in commands:
        argv += ["-n", name, " ".join(shlex.quote(a) for a in command)]
    result = subprocess.run(argv, env=env, cwd=cwd, stdout=subprocess.DEVNULL,
                            stderr=subprocess.PIPE, timeout=900)
    if result.returncode != 0:
        raise BenchError("hyperfine failed: " + result.stderr.decode(errors="replace")[-2000:])
    with open(out) as f:
        data = json.load(f)
    last_cpu.clear()
    last_cpu.update({r["command"]: r["user"] + r["system"] for r in data["results"]})
    return {r["command"]: r["times"] for r in data["results"]}


# The mean CPU time (user and system) of each command of the last hyperfine
# invocation, in seconds.
last_cpu = {}


def process_cpu_seconds(pid):
    """User and system time a process has used so far (/proc/PID/stat)."""
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def rounds(commands, rounds_count, runs, warmup, env, cwd, scratch, output="pipe"):
    """Rounds of hyperfine over the same commands, the order turned round
    every round so that drift of the machine falls on all of them alike.
    Returns {name: [seconds]} over every round and [{name: median}] per round."""
    times = {name: [] for name, _ in commands}
    per_round = []
    for r in range(rounds_count):
        order = commands if r % 2 == 0 else list(reversed(commands))
        got = hyperfine(order, runs, warmup, env, cwd, scratch, output)
        for name, t in got.items():
            times[name] += t
        per_round.append({name: statistics.median(t) for name, t in got.items()})
    return times, per_round


def ratio(per_round, subject, reference):
    """The median of the per-round ratios, and their smallest and largest."""
    values = sorted(r[subject] / r[reference] for r in per_round)
    return statistics.median(values), values[0], values[-1]


def ms(seconds):
    return seconds * 1000.0


def summary(times):
    t = sorted(times)
    return {"median_ms": ms(statistics.median(t)), "min_ms": ms(t[0]),
            "p90_ms": ms(t[int(0.9 * (len(t) - 1))]), "runs": len(t)}


def peak_rss_kib(argv, env, cwd, what):
    """Peak resident memory of one run, as GNU time reports it."""
    result = subprocess.run(["/usr/bin/time", "-f", "%M"] + argv, env=env, cwd=cwd,
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=120)
    if result.returncode != 0:
        raise BenchError("%s failed under /usr/bin/time: %s" % (what, result.stderr[-500:]))
    return int(result.stderr.decode().strip().splitlines()[-1])


def fit_line(xs, ys):
    """Least squares y = a + b x; returns a, b and R squared."""
    n = len(xs)
    mx, my = sum(xs) / n, sum(ys) / n
    sxx = sum((x - mx) ** 2 for x in xs)
    sxy = sum((x - mx) * (y - my) for x, y in zip(xs, ys))
    b = sxy / sxx
    a = my - b * mx
    ss_res = sum((y - a - b * x) ** 2 for x, y in zip(xs, ys))
    ss_tot = sum((y - my) ** 2 for y in ys)
    return a, b, 1.0 - ss_res / ss_tot if ss_tot else 1.0


# ---- the measurements -----------------------------------------------------------


class Bench:
    def __init__(self, options):
        self.options = options
        self.quick = options.quick
        self.velotrix = os.path.abspath(os.path.join(options.build, "bin", "velotrix"))
        self.sapsim_program = os.path.abspath(os.path.join(options.build, "bin", "sapsim"))
        self.rfc_call_bench = os.path.abspath(os.path.join(options.build, "bin", "rfc_call_bench"))
        self.velotrix_exe = os.path.abspath(os.path.join(options.win_build, "bin", "velotrix.exe"))
        # A block of addresses of this run's own, in the bench's range
        # (tests/lib/sapsim_process.py): four third octets for 1000 systems.
        self.base = (second_octet("bench"), (os.getpid() // 20) % 63 * 4)
        self.results = {}
        self.python = self.find_python()

    @staticmethod
    def find_python():
        # The interpreter itself, not a wrapper in front of it (a version
        # manager's shim would add its own start to the floor).
        for candidate in ["/usr/bin/python3", shutil.which("python3")]:
            if candidate and os.path.exists(candidate):
                real = subprocess.run([candidate, "-c", "import sys; print(sys.executable)"],
                                      stdout=subprocess.PIPE, text=True).stdout.strip()
                return real or candidate
        raise BenchError("python3 is missing")

    def runs(self, full, quick):
        return quick if self.quick else full

    def root(self, n):
        return os.path.join(self.tmp, "root%d" % n)

    def env_for(self, n):
        env = dict(os.environ)
        env["VELOTRIX_ROOT"] = self.root(n)
        return env

    def prepare(self):
        self.tmp = tempfile.mkdtemp(prefix="velotrix-bench-")
        log("laying out %d systems under %s (addresses %s to %s)" % (
            SYSTEMS, self.tmp, system_host(self.base, 1), system_host(self.base, SYSTEMS)))
        for n in MULTI_SIZES:
            lay_out_root(self.root(n), self.base, n, PATH_FILE_LINE)
        self.scenario_path = os.path.join(self.tmp, "scenario.json")
        with open(self.scenario_path, "w") as f:
            json.dump(scenario(self.base), f)
        self.sapsim = start_sapsim(self.sapsim_program, self.scenario_path)
        self.scratch = os.path.join(self.tmp, "scratch")
        os.makedirs(self.scratch)

    def cleanup(self):
        if getattr(self, "sapsim", None):
            self.sapsim.stop()
        if getattr(self, "wine_env", None):
            subprocess.run(["wineserver", "-k"], env=self.wine_env, stderr=subprocess.DEVNULL)
        if getattr(self, "tmp", None) and not self.options.keep:
            shutil.rmtree(self.tmp, ignore_errors=True)

    # -- single-system run and memory --

    def single(self):
        n = SYSTEMS
        env, cwd = self.env_for(n), os.path.join(self.root(n), "work")
        sensor = [self.velotrix, system_name(1)]
        check_output(sensor, single_document(1), env, cwd, "single-system run")
        commands = [("true", ["/bin/true"]), ("velotrix", sensor),
                    ("python", [self.python, "-c", "pass"]), ("perl", ["perl", "-e", "1"])]
        log("single-system run against /bin/true, python3 -c pass, perl -e 1")
        times, per_round = rounds(commands, self.runs(6, 2), self.runs(60, 15), 5, env, cwd,
                                  self.scratch)
        r = {name: summary(t) for name, t in times.items()}
        r["velotrix_over_true"] = ratio(per_round, "velotrix", "true")
        r["python_over_velotrix"] = ratio(per_round, "python", "velotrix")
        r["perl_over_velotrix"] = ratio(per_round, "perl", "velotrix")
        r["python_program"] = self.python
        self.results["single"] = r

    def memory(self):
        n = SYSTEMS
        env, cwd = self.env_for(n), os.path.join(self.root(n), "work")
        sensor = [self.velotrix, system_name(1)]
        velotrix, true = [], []
        for _ in range(self.runs(20, 5)):  # in alternation
            velotrix.append(peak_rss_kib(sensor, env, cwd, "velotrix"))
            true.append(peak_rss_kib(["/bin/true"], env, cwd, "/bin/true"))
        log("peak resident memory: velotrix %d KiB, /bin/true %d KiB" % (max(velotrix), max(true)))
        self.results["memory"] = {"velotrix_kib": max(velotrix), "true_kib": max(true),
                                  "velotrix_median_kib": statistics.median(velotrix)}

    # -- multi-system runs --

    def multi(self):
        runs = {1: self.runs(40, 10), 10: self.runs(25, 6), 100: self.runs(10, 3),
                1000: self.runs(3, 1)}
        results = {}
        for n in MULTI_SIZES:
            env, cwd = self.env_for(n), os.path.join(self.root(n), "work")
            check_output([self.velotrix, "X", "ITEM=Used:Dialog"], multi_document(n), env, cwd,
                         "multi-system run over %d systems" % n)
        log("multi-system runs over %s systems" % ", ".join(map(str, MULTI_SIZES)))
        collected = {n: {"true": [], "velotrix": []} for n in MULTI_SIZES}
        ratios = {n: [] for n in MULTI_SIZES}
        floors = []
        cpu = {"sensor": [], "sapsim": []}
        for r in range(self.runs(6, 2)):
            floors.append(self.floor_us())
            sizes = MULTI_SIZES if r % 2 == 0 else list(reversed(MULTI_SIZES))
            for n in sizes:
                env, cwd = self.env_for(n), os.path.join(self.root(n), "work")
                commands = [("true", ["/bin/true"]),
                            ("velotrix", [self.velotrix, "X", "ITEM=Used:Dialog"])]
                before = process_cpu_seconds(self.sapsim.process.pid)
                times, per_round = rounds(commands, 1, runs[n], 1, env, cwd, self.scratch)
                if n == SYSTEMS:  # CPU per listed system, of the sensor and of sapsim
                    server = process_cpu_seconds(self.sapsim.process.pid) - before
                    cpu["sensor"].append(last_cpu["velotrix"] / n)
                    cpu["sapsim"].append(server / ((runs[n] + 1) * n))
                for name in collected[n]:
                    collected[n][name] += times[name]
                ratios[n].append(per_round[0]["velotrix"] / per_round[0]["true"])
        for n in MULTI_SIZES:
            results[n] = {"velotrix": summary(collected[n]["velotrix"]),
                          "true": summary(collected[n]["true"]),
                          "over_true": statistics.median(ratios[n])}
        xs = MULTI_SIZES
        ys = [results[n]["velotrix"]["median_ms"] for n in xs]
        a, b, r2 = fit_line(xs, ys)
        segments = []
        for (n0, y0), (n1, y1) in zip(zip(xs, ys), zip(xs[1:], ys[1:])):
            segments.append({"from": n0, "to": n1, "ms_per_system": (y1 - y0) / (n1 - n0)})
        floor_ms = statistics.median(floors) / 1000.0
        self.results["multi"] = {"sizes": results, "fit_intercept_ms": a, "fit_slope_ms": b,
                                 "fit_r2": r2, "segments": segments, "floor_ms": floor_ms,
                                 "floor_range_ms": [min(floors) / 1000.0, max(floors) / 1000.0],
                                 "sensor_cpu_ms": ms(statistics.median(cpu["sensor"])),
                                 "sapsim_cpu_ms": ms(statistics.median(cpu["sapsim"]))}
        log("marginal cost %.3f ms per system, its round-trip floor %.3f ms" % (b, floor_ms))

    def floor_us(self):
        """The median time of one connect, five exchanges and a close against a
        plain echo server, in microseconds (bench/rt_floor.cpp)."""
        if not getattr(self, "rt_floor", None):
            self.rt_floor = os.path.join(self.tmp, "rt_floor")
            subprocess.run(["g++", "-std=c++20", "-O2", "-o", self.rt_floor,
                            os.path.join(HERE, "rt_floor.cpp")], check=True)
        # Port 3399 of this run's first address: sapsim listens on 3300 only.
        result = subprocess.run([self.rt_floor, system_host(self.base, 1), "3399",
                                 str(self.runs(1000, 300))], stdout=subprocess.PIPE, text=True,
                                timeout=300)
        if result.returncode != 0:
            raise BenchError("rt_floor failed")
        return float(result.stdout.split()[1])

    # -- the system calls of one run --

    def wire(self):
        if not shutil.which("strace"):
            self.results["wire"] = None
            return
        n = SYSTEMS
        env, cwd = self.env_for(n), os.path.join(self.root(n), "work")
        trace = os.path.join(self.scratch, "strace.txt")
        subprocess.run(["strace", "-f", "-o", trace, "-e",
                        "trace=socket,connect,setsockopt,sendto,sendmsg,write,recvfrom,recvmsg,"
                        "read,poll,ppoll,select,pselect6,close",
                        self.velotrix, system_name(1)], env=env, cwd=cwd,
                       stdout=subprocess.DEVNULL, timeout=60, check=True)
        with open(trace) as f:
            lines = f.read().splitlines()
        sends = [l for l in lines if " sendto(" in l or " sendmsg(" in l]
        receives = [l for l in lines if (" recvfrom(" in l or " recvmsg(" in l)
                    and "EAGAIN" not in l]
        empty = [l for l in lines if (" recvfrom(" in l or " recvmsg(" in l) and "EAGAIN" in l]
        waits = [l for l in lines if " poll(" in l or " ppoll(" in l or "select(" in l]
        nodelay = any("TCP_NODELAY" in l and l.rstrip().endswith("= 0") for l in lines)
        # A round trip: data received after something was sent.
        round_trips = 0
        last = None
        for l in lines:
            if " sendto(" in l or " sendmsg(" in l:
                last = "send"
            elif (" recvfrom(" in l or " recvmsg(" in l) and "EAGAIN" not in l:
                if last == "send":
                    round_trips += 1
                last = "receive"
        self.results["wire"] = {"sends": len(sends), "receives": len(receives),
                                "empty_receives": len(empty), "waits": len(waits),
                                "nodelay": nodelay, "round_trips": round_trips}
        log("one run: %d sends, %d receives, %d round trips, TCP_NODELAY %s" % (
            len(sends), len(receives), round_trips, "set" if nodelay else "NOT set"))

    def rfc_call(self):
        """The existing RFC-call bench: open + one call + close against a
        bare TCP connect and close, for the round trip on this machine."""
        if not os.path.exists(self.rfc_call_bench):
            self.results["rfc_call"] = None
            return
        log("bench/rfc_call.sh: one RFC call against a bare connect")
        result = subprocess.run([os.path.join(HERE, "rfc_call.sh"), str(self.runs(2000, 400))],
                                stdout=subprocess.PIPE, text=True, timeout=300)
        lines = [l for l in result.stdout.splitlines() if "median" in l]
        self.results["rfc_call"] = lines if result.returncode == 0 else None

    # -- 64 sensors at once --

    def burst(self):
        n = SYSTEMS
        env, cwd = self.env_for(n), os.path.join(self.root(n), "work")
        helper = os.path.join(self.tmp, "at_once")
        subprocess.run(["g++", "-std=c++20", "-O2", "-o", helper,
                        os.path.join(HERE, "at_once.cpp")], check=True)
        out_sensor = os.path.join(self.tmp, "burst-velotrix")
        out_true = os.path.join(self.tmp, "burst-true")
        os.makedirs(out_sensor)
        os.makedirs(out_true)
        sensor = [helper, str(BURST), out_sensor, self.velotrix, "S{}"]
        commands = [("true", [helper, str(BURST), out_true, "/bin/true"]),
                    ("velotrix", sensor)]
        log("%d sensors started at once" % BURST)
        times, per_round = rounds(commands, self.runs(5, 2), self.runs(10, 4), 2, env, cwd,
                                  self.scratch)
        # The documents of the last run, each checked byte for byte.
        wrong = []
        for k in range(1, BURST + 1):
            with open(os.path.join(out_sensor, "out.%d" % k), "rb") as f:
                if f.read() != single_document(k).encode("latin-1"):
                    wrong.append(k)
        if wrong:
            raise BenchError("64 at once: wrong documents for systems %s" % wrong)
        single = self.results["single"]["velotrix"]["median_ms"]
        self.results["burst"] = {"velotrix": summary(times["velotrix"]),
                                 "true": summary(times["true"]),
                                 "over_true": ratio(per_round, "velotrix", "true"),
                                 "over_single": ms(statistics.median(times["velotrix"])) / single,
                                 "documents_right": BURST}

    # -- Wine --

    def wine(self):
        if not (shutil.which("wine") and shutil.which("i686-w64-mingw32-gcc")
                and os.path.exists(self.velotrix_exe)):
            self.results["wine"] = None
            log("Wine, the MinGW compiler or velotrix.exe missing: no Wine figures")
            return
        prefix = os.path.abspath(self.options.wine_prefix)
        env = dict(os.environ, WINEPREFIX=prefix, WINEDEBUG="-all")
        env.pop("VELOTRIX_ROOT", None)
        if not os.path.isdir(os.path.join(prefix, "drive_c")):
            log("creating the Wine prefix %s" % prefix)
            subprocess.run(["wineboot", "--init"], env=env, stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL, stdin=subprocess.DEVNULL, timeout=300)
            subprocess.run(["wineserver", "-w"], env=env, timeout=300)
        self.wine_env = env
        # One wineserver for every run, as on a probe where it keeps running.
        subprocess.run(["wineserver", "-p"], env=env, stdin=subprocess.DEVNULL,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=60)
        trivial_c = os.path.join(self.tmp, "trivial.c")
        trivial = os.path.join(self.tmp, "trivial.exe")
        with open(trivial_c, "w") as f:
            f.write("int main(void) { return 0; }\n")
        subprocess.run(["i686-w64-mingw32-gcc", "-O2", "-o", trivial, trivial_c], check=True)
        # Drive V: is the drive root of the 1000 systems; the path file on C:.
        root = self.root(SYSTEMS)
        link = os.path.join(prefix, "dosdevices", "v:")
        if os.path.lexists(link):
            os.remove(link)
        os.symlink(root, link)
        with open(os.path.join(prefix, "drive_c", "PRTG_Path.Txt"), "w", newline="") as f:
            f.write("V:" + PATH_FILE_LINE + "\r\n")
        cwd = os.path.join(link, "work")
        # The first program starts Wine's background services; they would
        # inherit the pipes of a measured run and hold them open.
        subprocess.run(["wine", trivial], env=env, cwd=cwd, stdin=subprocess.DEVNULL,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=300)
        sensor = ["wine", self.velotrix_exe, system_name(1)]
        check_output(sensor, single_document(1).replace("\n", "\r\n"), env, cwd,
                     "velotrix.exe under Wine")
        commands = [("trivial", ["wine", trivial]), ("velotrix", sensor)]
        log("velotrix.exe under Wine against a trivial console program under Wine")
        times, per_round = rounds(commands, self.runs(8, 2), self.runs(15, 5), 3, env, cwd,
                                  self.scratch)
        self.results["wine"] = {"velotrix": summary(times["velotrix"]),
                                "trivial": summary(times["trivial"]),
                                "over_trivial": ratio(per_round, "velotrix", "trivial")}
        # The same with standard output on a character device (/dev/null, as
        # a console): Wine's C runtime leaves such a stream unbuffered.
        times, per_round = rounds(commands, self.runs(2, 1), self.runs(15, 5), 2, env, cwd,
                                  self.scratch, output="null")
        self.results["wine"]["null_over_trivial"] = ratio(per_round, "velotrix", "trivial")
        self.results["wine"]["null_velotrix"] = summary(times["velotrix"])

    def run(self):
        try:
            self.prepare()
            self.single()
            self.memory()
            self.wire()
            self.multi()
            self.burst()
            self.rfc_call()
            self.wine()
        finally:
            self.cleanup()
        return self.results


# ---- the report -------------------------------------------------------------------


def verdict(ok):
    return "met" if ok else "**missed**"


def machine():
    cpu = platform.processor() or platform.machine()
    try:
        with open("/proc/cpuinfo") as f:
            for line in f:
                if line.startswith("model name"):
                    cpu = line.split(":", 1)[1].strip()
                    break
    except OSError:
        pass
    return "%s, %d CPUs, Linux %s, %s" % (cpu, os.cpu_count() or 0, platform.release(),
                                          platform.libc_ver()[0] + " " + platform.libc_ver()[1])


def plot(results, path, scratch):
    multi = results["multi"]
    data = os.path.join(scratch, "scaling.dat")
    with open(data, "w") as f:
        for n in MULTI_SIZES:
            s = multi["sizes"][n]
            f.write("%d %.4f %.4f\n" % (n, s["velotrix"]["median_ms"], s["true"]["median_ms"]))
    script = """
set terminal pngcairo size 800,500 noenhanced font ",10"
set output '%s'
set title 'Multi-system run: total time against listed systems (loopback sapsim)'
set xlabel 'listed systems'
set ylabel 'wall time (ms)'
set logscale xy
set grid
set key left top
fit_a = %.6f
fit_b = %.6f
floor = %.6f
plot '%s' using 1:2 with linespoints lw 2 pt 7 title 'velotrix X ITEM=Used:Dialog (median)', \\
     fit_a + fit_b * x with lines dt 2 title sprintf('linear fit: %%.2f ms + %%.3f ms per system', fit_a, fit_b), \\
     '%s' using 1:($3 + floor * $1) with linespoints dt 3 pt 4 title sprintf('floor: /bin/true + %%.3f ms of round trips per system', floor), \\
     '%s' using 1:3 with linespoints pt 5 title '/bin/true (median)'
""" % (path, multi["fit_intercept_ms"], multi["fit_slope_ms"], multi["floor_ms"], data, data, data)
    result = subprocess.run(["gnuplot"], input=script, text=True, stderr=subprocess.PIPE)
    if result.returncode != 0:
        raise BenchError("gnuplot failed: " + result.stderr)


def linear(multi):
    seg = multi["segments"]
    last, middle = seg[-1]["ms_per_system"], seg[-2]["ms_per_system"]
    return multi["fit_r2"] >= 0.999 and middle > 0 and 0.67 <= last / middle <= 1.5


def report(results, options, started, elapsed):
    s = results["single"]
    m = results["memory"]
    multi = results["multi"]
    burst = results["burst"]
    wine = results["wine"]
    plot_name = os.path.basename(options.plot)
    lines = []
    add = lines.append
    add("# Performance")
    add("")
    add("What one scan costs: the sensor against the floor of any process, against the")
    add("start of an interpreted program, and per listed system of a multi-system run.")
    add("Written by `scripts/bench`; run it again to measure another machine.")
    add("")
    add("- Machine: %s" % machine())
    add("- Date: %s; the measurements took %.0f s; load average %s at the start, %s at the end" % (
        started.strftime("%Y-%m-%d %H:%M"), elapsed, options.load_start, load_average()))
    other = results.get("other_load")
    if other:
        add("- Other work on the machine meanwhile: %.0f CPU seconds (%.1f CPUs busy on average"
            " besides the bench and Wine's server); steal time of the virtual CPUs %.1f s" % (
                other["other_cpu_s"], other["other_cpus"], other["steal_s"]))
    add("- Programs: `build/linux/bin/velotrix` (the C library linked dynamically, the C++ runtime statically; the NetWeaver stand-in `libsapnwrfc.so` loaded at run time), `build/win32/bin/velotrix.exe` (with `sapnwrfc.dll`),")
    add("  `sapsim` on loopback addresses 127.%d-%d.x.y, one `sapsim` serving all 1000 systems;"
        % LOOPBACK["bench"])
    add("  Wine `%s`; the trivial Windows program `int main(void) { return 0; }` built by" % options.wine_version)
    add("  `i686-w64-mingw32-gcc -O2` (%s); the interpreter `%s` (Python %s); `perl` %s." % (
        options.mingw_version, s["python_program"], options.python_version, options.perl_version))
    add("- Method: hyperfine (`-N`, standard output through a pipe as the monitor reads it)")
    add("  in rounds, subject and reference in the same rounds, their order turned round")
    add("  every round. A ratio is the median of the per-round ratios of the medians; the")
    add("  range after it is the smallest and largest per-round ratio. Every run measured")
    add("  wrote its document, checked byte for byte before the timing.")
    if options.quick:
        add("- **Quick run** (`--quick`): fewer runs, figures less certain.")
    add("")
    add("## Results")
    add("")
    add("| figure | measured | target | |")
    add("|---|---|---|---|")
    r, lo, hi = s["velotrix_over_true"]
    add("| single-system run / `/bin/true` | %.2f × (%.2f–%.2f); %.2f ms against %.2f ms | ≤ 3 × | %s |" % (
        r, lo, hi, s["velotrix"]["median_ms"], s["true"]["median_ms"], verdict(r <= TARGETS["single_true"])))
    r, lo, hi = s["python_over_velotrix"]
    add("| `python3 -c pass` / single-system run | %.1f × (%.1f–%.1f); %.2f ms | ≥ 10 × | %s |" % (
        r, lo, hi, s["python"]["median_ms"], verdict(r >= TARGETS["python_over_single"])))
    r, lo, hi = s["perl_over_velotrix"]
    add("| `perl -e 1` / single-system run | %.2f × (%.2f–%.2f); %.2f ms | (peer) | |" % (
        r, lo, hi, s["perl"]["median_ms"]))
    add("| peak resident memory of the single-system run | %d KiB (/bin/true %d KiB, %.2f ×) | ≤ 4096 KiB | %s |" % (
        m["velotrix_kib"], m["true_kib"], m["velotrix_kib"] / m["true_kib"],
        verdict(m["velotrix_kib"] <= TARGETS["rss_kib"])))
    w = results.get("wire")
    if w:
        add("| round trips of one run (strace): the open and the four calls | %d (%d sends: the open, 4 calls, the close frame; %d receives); TCP_NODELAY %s | 5, no extra | %s |" % (
            w["round_trips"], w["sends"], w["receives"], "set" if w["nodelay"] else "not set",
            verdict(w["round_trips"] == 5 and w["sends"] == 6 and w["nodelay"])))
    add("| marginal cost per listed system (fit over 1–1000) | %.3f ms | ≤ 0.5 ms | %s |" % (
        multi["fit_slope_ms"], verdict(multi["fit_slope_ms"] <= TARGETS["marginal_ms"])))
    add("| marginal cost / its round-trip floor (connect, 5 exchanges, close; `bench/rt_floor.cpp`) | %.2f × (floor %.3f ms, %.3f–%.3f over the rounds) | (floor) | |" % (
        multi["fit_slope_ms"] / multi["floor_ms"], multi["floor_ms"], multi["floor_range_ms"][0],
        multi["floor_range_ms"][1]))
    seg = multi["segments"]
    add("| growth up to 1000 systems | per system %s; R² %.4f | linear | %s |" % (
        ", ".join("%d→%d: %.3f ms" % (g["from"], g["to"], g["ms_per_system"]) for g in seg),
        multi["fit_r2"], verdict(linear(multi))))
    if wine:
        r, lo, hi = wine["over_trivial"]
        add("| velotrix.exe / trivial console program, both under Wine | %.2f × (%.2f–%.2f); %.1f ms against %.1f ms | ≤ 1.5 × | %s |" % (
            r, lo, hi, wine["velotrix"]["median_ms"], wine["trivial"]["median_ms"],
            verdict(r <= TARGETS["wine"])))
        r, lo, hi = wine["null_over_trivial"]
        add("| the same, standard output on a character device (`/dev/null`) | %.2f × (%.2f–%.2f); %.1f ms | (see below) | |" % (
            r, lo, hi, wine["null_velotrix"]["median_ms"]))
    else:
        add("| velotrix.exe under Wine | not measured (Wine or the Windows build missing) | ≤ 1.5 × | |")
    r, lo, hi = burst["over_true"]
    add("| %d sensors started at once: wall time | %.1f ms (%.2f × 64 × `/bin/true` at once, %.1f × one single-system run); %d of %d documents right | every document right | %s |" % (
        BURST, burst["velotrix"]["median_ms"], r, burst["over_single"], burst["documents_right"],
        BURST, verdict(burst["documents_right"] == BURST)))
    add("")
    add("### Multi-system runs")
    add("")
    add("![total time of a multi-system run against the listed systems](%s)" % plot_name)
    add("")
    add("| listed systems | total (median) | min | p90 | / `/bin/true` | runs |")
    add("|---|---|---|---|---|---|")
    for n in MULTI_SIZES:
        v = multi["sizes"][n]["velotrix"]
        add("| %d | %.2f ms | %.2f ms | %.2f ms | %.1f × | %d |" % (
            n, v["median_ms"], v["min_ms"], v["p90_ms"], multi["sizes"][n]["over_true"], v["runs"]))
    add("")
    add("Linear fit: %.2f ms + %.4f ms per listed system (R² %.4f). CPU time per listed system"
        " in the 1000-system runs: the sensor %.3f ms, sapsim %.3f ms; the two take turns, so the"
        " marginal cost is about their sum and the waits between them." % (
        multi["fit_intercept_ms"], multi["fit_slope_ms"], multi["fit_r2"],
        multi["sensor_cpu_ms"], multi["sapsim_cpu_ms"]))
    add("")
    add("### Single runs in detail")
    add("")
    add("| command | median | min | p90 | runs |")
    add("|---|---|---|---|---|")
    for name, label in [("true", "`/bin/true`"), ("velotrix", "`velotrix S0001`"),
                        ("python", "`python3 -c pass`"), ("perl", "`perl -e 1`")]:
        v = s[name]
        add("| %s | %.2f ms | %.2f ms | %.2f ms | %d |" % (label, v["median_ms"], v["min_ms"],
                                                           v["p90_ms"], v["runs"]))
    if wine:
        for name, label in [("trivial", "`wine trivial.exe`"), ("velotrix", "`wine velotrix.exe S0001`")]:
            v = wine[name]
            add("| %s | %.1f ms | %.1f ms | %.1f ms | %d |" % (label, v["median_ms"], v["min_ms"],
                                                               v["p90_ms"], v["runs"]))
    if w:
        add("")
        add("The system calls of one single-system run (strace): %d sends, %d receives "
            "that returned data (%d that found nothing yet), %d waits; TCP_NODELAY %s." % (
                w["sends"], w["receives"], w["empty_receives"], w["waits"],
                "set before the connect" if w["nodelay"] else "**not set**"))
    if results.get("rfc_call"):
        add("")
        add("The loopback round trip on this machine (`bench/rfc_call.sh`, same run):")
        add("")
        add("```")
        lines.extend(results["rfc_call"])
        add("```")
    add("")
    with open(os.path.join(HERE, "performance_notes.md")) as f:
        lines.append(f.read().rstrip("\n"))
    with open(options.doc, "w") as f:
        f.write("\n".join(lines) + "\n")


def cpu_jiffies():
    """Busy and steal time of all CPUs so far, in seconds (/proc/stat)."""
    try:
        with open("/proc/stat") as f:
            fields = [int(v) for v in f.readline().split()[1:]]
    except OSError:
        return None
    hz = os.sysconf("SC_CLK_TCK")
    user, nice, system, idle, iowait, irq, softirq, steal = (fields + [0] * 8)[:8]
    return (user + nice + system + irq + softirq) / hz, steal / hz


def other_load(start_jiffies, start_times, elapsed):
    """CPU time of other work on the machine while the bench ran: all busy
    time less the bench's own and that of its children; and the steal time
    of the virtual machine's CPUs."""
    end = cpu_jiffies()
    if start_jiffies is None or end is None:
        return None
    t0, t1 = start_times, os.times()
    own = (t1.user - t0.user) + (t1.system - t0.system) + (t1.children_user - t0.children_user) + (
        t1.children_system - t0.children_system)
    other = max(0.0, end[0] - start_jiffies[0] - own)
    steal = max(0.0, end[1] - start_jiffies[1])
    return {"other_cpu_s": other, "other_cpus": other / elapsed, "steal_s": steal}


def load_average():
    try:
        with open("/proc/loadavg") as f:
            return f.read().split()[0]
    except OSError:
        return "?"


def tool_version(argv):
    try:
        out = subprocess.run(argv, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                             timeout=60).stdout
    except (OSError, subprocess.TimeoutExpired):
        return "?"
    return out.strip().splitlines()[0] if out.strip() else "?"


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build", default=os.path.join(REPO, "build", "linux"))
    parser.add_argument("--win-build", default=os.path.join(REPO, "build", "win32"))
    parser.add_argument("--wine-prefix", default=os.path.join(REPO, "build", "bench-wineprefix"))
    parser.add_argument("--doc", default=os.path.join(REPO, "docs", "performance.md"))
    parser.add_argument("--plot", default=os.path.join(REPO, "docs", "performance-scaling.png"))
    parser.add_argument("--json", help="also write the raw figures as JSON")
    parser.add_argument("--quick", action="store_true", help="fewer runs (a try, not a result)")
    parser.add_argument("--keep", action="store_true", help="keep the temporary directory")
    options = parser.parse_args()
    started = datetime.datetime.now()
    clock = time.monotonic()
    start_jiffies, start_times = cpu_jiffies(), os.times()
    bench = Bench(options)
    options.python_version = tool_version([bench.python, "--version"]).split()[-1]
    options.perl_version = tool_version(["perl", "-e", "print $^V"])
    options.wine_version = tool_version(["wine", "--version"])
    options.mingw_version = tool_version(["i686-w64-mingw32-gcc", "-dumpfullversion"])
    options.load_start = load_average()
    try:
        results = bench.run()
    except BenchError as e:
        print("scan_bench: " + str(e), file=sys.stderr)
        return 1
    results["other_load"] = other_load(start_jiffies, start_times, time.monotonic() - clock)
    scratch = tempfile.mkdtemp(prefix="velotrix-bench-plot-")
    try:
        plot(results, os.path.abspath(options.plot), scratch)
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    report(results, options, started, time.monotonic() - clock)
    if options.json:
        with open(options.json, "w") as f:
            json.dump(results, f, indent=1, default=str)
    log("wrote %s and %s" % (options.doc, options.plot))
    return 0


if __name__ == "__main__":
    sys.exit(main())
