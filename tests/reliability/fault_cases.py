#!/usr/bin/env python3
"""Writes tests/e2e/cases/fault_matrix.json: every fault at every remote step.

For each remote step (the open, the version check, the logon, the
work-process list and the logoff) and each fault sapsim can play there
(nobody listening, return codes 1, 2, 3 and 7, a dropped connection, bytes
that do not decode, a delayed answer; for a call each at RfcCall and at
RfcReceive) there are two cases: a single-system run, whose exit status,
document and trace file are pinned exactly, and a multi-system run of the
faulty system and a healthy one, whose channels and counts are pinned.

A return code belongs to a call: the open has none (a refused logon stands
in for it), and nobody listening belongs to the open (for a call the
partner going away is the dropped connection).

Through the NetWeaver binding a call is one invoke, made by RfcReceive: a
fault at RfcCall meets it there too (the error handler and the trace name
RfcReceive), the exception's name comes with it, and a code other than 2 and
3 is a communication failure (code 1). Each case carries what differs there
as its "nw" expectations.

    fault_cases.py          write the case file
    fault_cases.py --check  fail when the committed case file is not current
"""

import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "e2e"))
import casefile  # noqa: E402  (the case files' defaults and form)

CASE_FILE = os.path.join(HERE, "..", "e2e", "cases", "fault_matrix.json")

# "Secret1" scrambled with the built-in key.
PASSWORD_TEXT = "*0,2vShsNRfI7BOzkQjh0qnl"
OPEN_LIMIT_MS = 10000  # the stand-in waits this long for the open's answer
SHORT_DELAY_MS = 400
LONG_DELAY_MS = OPEN_LIMIT_MS + 1500


def profile(destination, host):
    return ("Extcompany.: ACME\nExtproduct.: VELOTRIX\nDestination: %s\nClient.....: 100\n"
            "User.......: monitor\nPassword...: %s\nLanguage...: E\nMode.......: R/3\n"
            "Hostname...: %s\nSysnr......: 00\nGwhost.....: %s\nGwservice..: sapgw00\n"
            % (destination, PASSWORD_TEXT, host, host))


def system(name, host, busy_dialog):
    return {
        "name": name, "host": host, "sysnr": "00",
        "accounts": [{"client": "100", "user": "MONITOR", "password": "Secret1"}],
        "work_processes": [
            {"WP_TYP": "DIA", "WP_MANDT": "100", "WP_BNAME": "SMITH", "count": busy_dialog},
            {"WP_TYP": "DIA", "count": 2},
            {"WP_TYP": "BTC", "WP_MANDT": "100", "WP_BNAME": "BATCH"},
            {"WP_TYP": "BTC"},
            {"WP_TYP": "SPO"},
        ],
    }


# The steps: the name, the function module, and its failure texts by return
# code. Code 2 names the exception, which only RfcReceive hands out: a code
# met at RfcCall leaves the name empty.
STEPS = [
    ("version check", "SXMI_VERSIONS_GET", {
        1: "Error 1014: RFC-Failure raised !",
        2: "Error 1012: Exception.: {exception}",
        3: "Error 1013: Sys-Exception raised !",
        7: "Error 1015: Other Failure raised !"}),
    ("logon", "SXMI_LOGON", {
        1: "RFC Failure raised...",
        2: "Exception.: XMB(0.1) {exception}",
        3: "System exception raised...",
        7: "Other Failure raised..."}),
    ("work-process list", "SXMI_XMB_WP_LIST_READ", {
        1: "RFC Failure raised...",
        2: "Exception.: XMB - {exception}",
        3: "System exception raised...",
        7: "Other Failure raised..."}),
    ("logoff", "SXMI_LOGOFF", {
        1: "RFC Failure raised...",
        2: "Exception.: XMB(0.1) {exception}",
        3: "System exception raised...",
        7: "Other Failure raised..."}),
]


def error_document(text):
    return ["<Prtg>", "<Error>1</Error>", "<Text>%s</Text>" % text, "</Prtg>"]


def success_document():
    lines = ["", "<Prtg>", "",
             "<Text>(PRD) Work-Processes: Dialog=2/4, Batch=1/2, Spool=0/1</Text>", ""]
    for channel, value in (("Dialog", 2), ("Batch", 1), ("Enqueue", 0), ("Update", 0),
                           ("Update2", 0), ("Spool", 0), ("Other", 0)):
        lines += ["<Result><Channel>Used %s</Channel>" % channel, "<Value>%d</Value></Result>" % value, ""]
    lines += ["</Prtg>"]
    return lines


def handler_block(operation):
    return ["RFC error", "operation/code  : %s" % operation, "key             : RFC_ERROR_COMMUNICATION",
            "status          : ", "message         : connection to partner broken",
            "internal status : ", "", "* Programm aborted...", "* Error at EoXput-File..."]


def trace_block(operation, reason):
    # The block names its destination where the sensor writes it; the runner
    # leaves that line out for the classic library's own blocks.
    return "**** ERROR %s {DATE} {TIME}\nDESTINATION PRD\nERROR       %s\n" % (operation, reason)


def multi_document(channels, processed, failed):
    lines = ["", "<Prtg>", ""]
    for name, value in channels:
        lines += ["", "<Result><Channel>%s</Channel>" % name, "<Value>%d</Value></Result>" % value]
    lines += ["", "<Text>(***) Used Dialog: NoSystems=2, Processed=%d, Failed=%d</Text>"
              % (processed, failed), "", "</Prtg>", ""]
    return lines


def single_case(name, scenario, stdout, exit_status, trace):
    case = {"name": "fault matrix, single system: " + name, "args": ["PRD"],
            "files": {"EXEXML/PRD.P00": profile("PRD", "{HOST}")},
            "stdout": stdout, "exit": exit_status, "files_after": {"work/Dev_Rfc.Trc": trace}}
    if scenario is not None:
        case["scenario"] = scenario
    return case


def with_nw(case, stdout, exit_status, trace):
    """Adds the NetWeaver binding's expectations where they differ."""
    nw = {}
    if stdout != case["stdout"]:
        nw["stdout"] = stdout
    if exit_status != case["exit"]:
        nw["exit"] = exit_status
    if trace != case["files_after"]["work/Dev_Rfc.Trc"]:
        nw["files_after"] = {"work/Dev_Rfc.Trc": trace}
    if nw:
        case["nw"] = nw


def multi_case(name, scenario, stdout, exit_status):
    return {"name": "fault matrix, two systems: " + name, "args": ["X", "ITEM=Used:Dialog"],
            "files": {"EXEXML/PRD.P00": profile("PRD", "{HOST}"),
                      "EXEXML/QAS.P00": profile("QAS", "{HOST2}"),
                      "EXEXML/Cartulan.Prf": "# Gsng: Listing     PRD.P00#QAS.P00#\n"},
            "scenario": scenario, "stdout": stdout, "exit": exit_status}


def scenario_with(prd_changes, with_prd=True):
    systems = []
    if with_prd:
        prd = system("PRD", "{HOST}", 2)
        prd.update(prd_changes)
        systems.append(prd)
    systems.append(system("QAS", "{HOST2}", 1))
    return {"systems": systems}


def open_faults():
    """(name, open directive or None for nobody listening, outcome)."""
    partner = "partner '{HOST}:3300' not reached"
    yield "nobody listening", None, ("1011", partner)
    yield "the connection dropped", {"drop": True}, ("1011", "connection to partner broken")
    yield "bytes that do not decode", {"garbage": True}, ("1011", "connection to partner broken")
    yield "the logon refused", {"reject": True}, ("1011", "Name or password is incorrect (repeat logon)")
    yield "an answer after %d ms" % SHORT_DELAY_MS, {"delay_ms": SHORT_DELAY_MS}, ("ok", None)
    yield "no answer within the open's limit", {"delay_ms": LONG_DELAY_MS}, ("1011", partner)


def call_faults(texts):
    """(name, directive, outcome) for one function module."""
    for at in ("call", "receive"):
        where = "at RfcCall" if at == "call" else "at RfcReceive"
        for rc in (1, 2, 3, 7):
            exception = "SIMULATED_EXCEPTION" if at == "receive" else ""
            yield "code %d %s" % (rc, where), {"rc": rc, "at": at}, (
                "text", texts[rc].format(exception=exception))
        yield "the connection dropped %s" % where, {"drop": True, "at": at}, ("broken", at)
        yield "bytes that do not decode %s" % where, {"garbage": True, "at": at}, ("broken", at)
        yield "an answer after %d ms %s" % (SHORT_DELAY_MS, where), {"delay_ms": SHORT_DELAY_MS,
                                                                     "at": at}, ("ok", None)


def operation_of(at):
    return "RfcCall" if at == "call" else "RfcReceive"


def cases():
    result = []
    for name, directive, (kind, reason) in open_faults():
        label = "the open, " + name
        if directive is None:
            scenario_single = None
            scenario_multi = scenario_with({}, with_prd=False)
        else:
            scenario_single = scenario_with({"open": directive})
            scenario_single["systems"] = scenario_single["systems"][:1]
            scenario_multi = scenario_with({"open": directive})
        if kind == "ok":
            result.append(single_case(label, scenario_single, success_document(), 0, None))
            result.append(multi_case(label, scenario_multi, multi_document(
                [("PRD.P00", 2), ("QAS.P00", 1)], 2, 0), 0))
            continue
        result.append(single_case(label, scenario_single,
                                  error_document("Error 1011: RFC-Open for PRD failed !"), 2,
                                  trace_block("RfcOpen", reason)))
        result.append(multi_case(label, scenario_multi, multi_document([("QAS.P00", 1)], 1, 1), 0))

    for step, function, texts in STEPS:
        for name, directive, (kind, detail) in call_faults(texts):
            label = "the %s, %s" % (step, name)
            scenario_single = scenario_with({"functions": {function: directive}})
            scenario_single["systems"] = scenario_single["systems"][:1]
            scenario_multi = scenario_with({"functions": {function: directive}})
            # The list query writes the system's channel before the logoff runs.
            prd_channel = [("PRD.P00", 2)] if function == "SXMI_LOGOFF" else []
            if kind == "ok":
                result.append(single_case(label, scenario_single, success_document(), 0, None))
                result.append(multi_case(label, scenario_multi, multi_document(
                    [("PRD.P00", 2), ("QAS.P00", 1)], 2, 0), 0))
            elif kind == "text":
                operation = operation_of(directive["at"])
                reason = "%s: simulated failure" % function
                single = single_case(label, scenario_single,
                                     error_document("%s - %s" % (detail, reason)), 2,
                                     trace_block(operation, reason))
                rc = directive["rc"]
                nw_text = texts[rc if rc in (2, 3) else 1].format(exception="SIMULATED_EXCEPTION")
                with_nw(single, error_document("%s - %s" % (nw_text, reason)), 2,
                        trace_block("RfcReceive", reason))
                result.append(single)
                result.append(multi_case(label, scenario_multi, multi_document(
                    prd_channel + [("QAS.P00", 1)], 1, 1), 0))
            else:
                operation = operation_of(detail)
                broken = "connection to partner broken"
                single = single_case(label, scenario_single, handler_block(operation), 1,
                                     trace_block(operation, broken))
                with_nw(single, handler_block("RfcReceive"), 1, trace_block("RfcReceive", broken))
                result.append(single)
                header = ["", "<Prtg>", ""]
                channel = []
                if prd_channel:
                    channel = ["", "<Result><Channel>PRD.P00</Channel>", "<Value>2</Value></Result>"]
                multi = multi_case(label, scenario_multi, header + channel +
                                   handler_block(operation), 1)
                if operation != "RfcReceive":
                    multi["nw"] = {"stdout": header + channel + handler_block("RfcReceive")}
                result.append(multi)
    return result


def case_file_text(cases):
    """A case file of generated cases, each in its compact form: what differs
    from the standard profiles and systems of tests/e2e/defaults.json."""
    return casefile.dumps([casefile.compact(case) for case in cases])


def write_or_check(path, text):
    """Writes a generated case file, or with --check ends the run when the
    committed file is not what the generator makes now."""
    if sys.argv[1:] == ["--check"]:
        with open(path, encoding="utf-8") as f:
            if f.read() != text:
                sys.exit("%s is not current: run %s" % (path, sys.argv[0]))
        return
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)


def main():
    write_or_check(CASE_FILE, case_file_text(cases()))


if __name__ == "__main__":
    main()
