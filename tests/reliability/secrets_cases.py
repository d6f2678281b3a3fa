#!/usr/bin/env python3
"""Writes tests/e2e/cases/secrets_modes.json: the clear password of a profile
in no output, in every mode and dialect.

One password, distinctive enough that it cannot turn up by chance, is used
by the profiles of single-system and multi-system runs in every dialect and
mode (counts, percent, client filter, channel selection, verbose, ,SYSLOG, a
destination file), on success and through every kind of failure (a refused
logon, a call failure, a dropped connection, a library fault, profile
faults), and by velotrix-passwd. Each case checks that neither the password
nor the blank-filled form sent at the logon appears on standard output, in
Dev_Rfc.Trc, Velotrix.Log, SapRfc.ini or sapsim's log, and that the logon
did use it.

    secrets_cases.py          write the case file
    secrets_cases.py --check  fail when the committed case file is not current
"""

import os
import sys

from fault_cases import case_file_text, system, write_or_check
import passwords

HERE = os.path.dirname(os.path.abspath(__file__))
CASE_FILE = os.path.join(HERE, "..", "e2e", "cases", "secrets_modes.json")

PASSWORD = "Kq7vTz3Wm"
TEXT = passwords.printable_scramble(PASSWORD.encode("latin-1")).decode("latin-1")
DIALECTS = ["EXEXML", "Quillon", "Brackett", "Vestral", "Plinset"]
WORK_FILES = ["work/Dev_Rfc.Trc", "work/Velotrix.Log", "work/Velotrix.Log.1", "work/SapRfc.ini"]


def profile(destination, host):
    return ("Extcompany.: ACME\nExtproduct.: VELOTRIX\nDestination: %s\nClient.....: 100\n"
            "User.......: monitor\nPassword...: %s\nLanguage...: E\nMode.......: R/3\n"
            "Hostname...: %s\nSysnr......: 00\nGwhost.....: %s\nGwservice..: sapgw00\n"
            % (destination, TEXT, host, host))


def account_system(name, host, **changes):
    result = system(name, host, 2)
    result["accounts"] = [{"client": "100", "user": "MONITOR", "password": PASSWORD}]
    result.update(changes)
    return result


LOGON_PADDED = '"password_length":10,"logon":"ok"'
LOGON_CONNECT_STRING = '"via":"RfcOpenEx"'


def guarded(case, logged_on=True, logon=LOGON_PADDED):
    """The case with the checks that the password shows nowhere (and that the
    logon used it: blank-filled through the connection options, as it stands
    through a connect string)."""
    case["stdout_lacks"] = [PASSWORD]
    case["files_after_lacks"] = {path: [PASSWORD] for path in WORK_FILES}
    if "scenario" in case:
        case["sapsim_log_lacks"] = [PASSWORD]
        if logged_on:
            case["sapsim_log_has"] = [logon] if logon == LOGON_PADDED else [
                logon, '"password_length":%d,"logon":"ok"' % len(PASSWORD)]
    case["name"] = "secrets: " + case["name"]
    return case


def profile_dir(dialect):
    """EXEXML reads the profiles in the monitor's sensor directory, the other
    dialects where the argument names them: here the working directory."""
    return "EXEXML/" if dialect == "EXEXML" else "work/"


def single(name, args, exit_status, stdout_has, dialect="EXEXML", **changes):
    case = {"name": name, "args": args, "exit": exit_status, "stdout_has": stdout_has,
            "files": {profile_dir(dialect) + "PRD.P00": profile("PRD", "{HOST}")},
            "scenario": {"systems": [account_system("PRD", "{HOST}", **changes)]}}
    return case


def single_cases():
    for dialect in DIALECTS:
        for mode, extra in (("counts", ""), ("percent", " PERCENT"), ("client 100", " CLIENT=100"),
                            ("verbose", " #"), ("a channel", " CH=Dialog"),
                            ("the diagnostic stream", " ,SYSLOG")):
            args = ["PRD", "DIALECT=" + dialect + extra]
            yield guarded(single("%s, %s" % (dialect, mode), args, 0, [], dialect))
    yield guarded(single("a refused logon", ["PRD", "#,SYSLOG"], 2, ["Error 1011"],
                         accounts=[{"client": "100", "user": "MONITOR", "password": "Other1"}]),
                  logged_on=False)
    yield guarded(dict(single("a refused logon", ["PRD"], 2, []), name="a logon rejected by script",
                       scenario={"systems": [account_system("PRD", "{HOST}",
                                                            open={"reject": True})]}),
                  logged_on=False)
    yield guarded(single("a failed logon call", ["PRD", "#,SYSLOG"], 2, ["RFC Failure raised..."],
                         functions={"SXMI_LOGON": {"rc": 1}}))
    yield guarded(single("a dropped connection: the handler's block", ["PRD", "#,SYSLOG"], 1,
                         ["RFC error"], functions={"SXMI_XMB_WP_LIST_READ": {"drop": True}}))
    # Library faults are the classic library's: the NetWeaver binding keeps
    # its own tables.
    case = guarded(single("a library fault: the handler's block", ["PRD", "#,SYSLOG"], 1,
                          ["RFC error"], library_faults=["ItCreate WP_LIST_NAMES"]))
    case["bindings"] = ["classic"]
    yield case
    for dialect in DIALECTS:
        case = single("a destination file, %s" % dialect, ["PRD", "DIALECT=%s #,SYSLOG" % dialect],
                      0, ["* SapRfc.Ini.......: PRD<"], dialect)
        case["files"]["work/SapRfc.PRD"] = "DEST=PRD\nTYPE=A\nASHOST={HOST}\nSYSNR=00\n"
        yield guarded(case, logon=LOGON_CONNECT_STRING)
    case = single("a destination that is not in the destination file", ["PRD", "#,SYSLOG"], 2,
                  ["Error 1011"])
    case["files"]["work/SapRfc.PRD"] = "DEST=QAS\nTYPE=A\nASHOST={HOST}\nSYSNR=00\n"
    yield guarded(case, logged_on=False)
    # Profile faults after the password was read.
    for what, change in (("a missing user", ("User.......: monitor\n", "")),
                         ("a short client", ("Client.....: 100\n", "Client.....: 1\n"))):
        case = single("a profile fault, " + what, ["PRD", "#,SYSLOG"], 2, ["Error 100"])
        case["files"]["EXEXML/PRD.P00"] = profile("PRD", "{HOST}").replace(*change)
        del case["scenario"]
        yield guarded(case)


def multi_files(dialect):
    where = profile_dir(dialect)
    return {where + "PRD.P00": profile("PRD", "{HOST}"), where + "QAS.P00": profile("QAS", "{HOST2}"),
            where + "Cartulan.Prf": "# Gsng: Listing     PRD.P00#QAS.P00#\n",
            where + "SAP Cartulan.Gbl": "# GSNG: ALL         PRD.P00#QAS.P00#\n"
                                        "# GSNX: ALL        All PERCENT,Sensor=\"SAP Velotrix\",Sid,"
                                        "Item=Usage:Dialog\n"}


def multi_cases():
    scenario = {"systems": [account_system("PRD", "{HOST}"),
                            account_system("QAS", "{HOST2}", functions={"SXMI_LOGON": {"rc": 2}})]}
    for dialect in DIALECTS:
        files = multi_files(dialect)
        yield guarded({"name": "item run, %s, verbose" % dialect, "files": files,
                       "args": ["X", "ITEM=Used:Dialog DIALECT=%s #,SYSLOG" % dialect],
                       "scenario": scenario, "stdout_has": ["NoSystems=2"]})
        yield guarded({"name": "global run, %s" % dialect, "files": files,
                       "args": ["GLOBAL", "ALL DIALECT=%s" % dialect], "scenario": scenario,
                       "stdout_has": ["NoSystems=2"]})
    dropped = {"systems": [account_system("PRD", "{HOST}",
                                          functions={"SXMI_LOGOFF": {"drop": True}})]}
    yield guarded({"name": "item run ended by the handler", "files": multi_files("EXEXML"), "exit": 1,
                   "args": ["X", "ITEM=Used:Dialog #"], "scenario": dropped,
                   "stdout_has": ["RFC error"]})


def passwd_cases():
    for name, args, stdin in (("velotrix-passwd scrambling", [], PASSWORD + "\n"),
                              ("velotrix-passwd checking", ["--check"], TEXT + "\n"),
                              ("velotrix-passwd refusing a password too long", [],
                               PASSWORD * 3 + "\n")):
        case = {"name": name, "program": "velotrix-passwd", "args": args, "stdin": stdin,
                "exit": 2 if "long" in name else 0,
                "stderr_has": [] if "long" in name else ["warning"], "stdout_lacks": [PASSWORD]}
        case["name"] = "secrets: " + name
        yield case


def cases():
    return list(single_cases()) + list(multi_cases()) + list(passwd_cases())


def main():
    write_or_check(CASE_FILE, case_file_text(cases()))


if __name__ == "__main__":
    main()
