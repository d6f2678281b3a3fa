#!/usr/bin/env python3
"""Writes the seed corpora of the fuzz targets into fuzz/corpus/<target>/.

The seeds are the project's own files and texts (the demo profiles, the
end-to-end cases' files and arguments) in the input form of each target,
plus frames of the RFC stand-in's wire format. Run it again after a change
of those forms; the seeds it writes are committed.
"""

import glob
import hashlib
import json
import os
import shutil
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(HERE)
CORPUS = os.path.join(HERE, "corpus")
DEFAULT_KEY = bytes.fromhex("13071c05110e1902160b1d0410091a03150c1f06120f1801170a1e08140d1b11")
MAX_SEEDS = 40
MAX_SEED_BYTES = 4096


def case_files():
    """(path, content bytes) of every file of every end-to-end case."""
    for path in sorted(glob.glob(os.path.join(REPO, "tests", "e2e", "cases", "*.json"))):
        with open(path, encoding="utf-8") as f:
            cases = json.load(f)
        for case in cases:
            for name, content in case.get("files", {}).items():
                if isinstance(content, str):
                    yield name, content.replace("{HOST}", "127.0.0.1").replace(
                        "{HOST2}", "127.0.0.2").encode("latin-1")


def case_arguments():
    for path in sorted(glob.glob(os.path.join(REPO, "tests", "e2e", "cases", "*.json"))):
        with open(path, encoding="utf-8") as f:
            for case in json.load(f):
                if case.get("program", "velotrix") == "velotrix":
                    yield [a for a in case.get("args", []) if isinstance(a, str)]


def demo_file(name):
    with open(os.path.join(REPO, "examples", "demo", name), "rb") as f:
        return f.read()


def unique(seeds):
    seen = []
    for seed in seeds:
        if seed not in seen and len(seed) <= MAX_SEED_BYTES:
            seen.append(seed)
    return seen[:MAX_SEEDS]


def write(target, seeds):
    directory = os.path.join(CORPUS, target)
    shutil.rmtree(directory, ignore_errors=True)
    os.makedirs(directory)
    for seed in unique(seeds):
        name = hashlib.sha1(seed).hexdigest()[:16]
        with open(os.path.join(directory, name), "wb") as f:
            f.write(seed)


# ---- wire frames ------------------------------------------------------------

def u8(v):
    return struct.pack(">B", v)


def u32(v):
    return struct.pack(">I", v)


def text(s):
    return u32(len(s)) + s


def texts(items):
    return u32(len(items)) + b"".join(text(s) for s in items)


def frame(kind, body):
    return u32(len(body) + 1) + u8(kind) + body


def hello():
    return frame(1, b"VXRF" + struct.pack(">H", 3))


def open_request(via, client, user, password, language, logon_check=1):
    return frame(2, u8(via) + text(client) + text(user) + text(password) + text(language) +
                 u8(logon_check))


def open_reply(logon, reason=b"", trace=0, lines=(), faults=(), system=b"PRD"):
    return frame(3, u8(logon) + text(reason) + u8(trace) + texts(list(lines)) + texts(list(faults)) +
                 text(system))


def value(name, kind, data):
    body = text(name) + u8(kind)
    return body + (struct.pack(">i", data) if kind == 8 else text(data))


def values(items):
    return u32(len(items)) + b"".join(items)


def table(name, row_length, rows):
    return text(name) + u32(row_length) + u32(len(rows)) + b"".join(rows)


def tables(items):
    return u32(len(items)) + b"".join(items)


def outcome(rc=0, exception=b"", reason=b"", trace=0, lines=()):
    return struct.pack(">i", rc) + text(exception) + text(reason) + u8(trace) + texts(list(lines))


def call(function, exporting, tabs):
    return frame(4, text(function) + values(exporting) + tables(tabs))


def accept(*args, **kwargs):
    return frame(5, outcome(*args, **kwargs))


def answer(result, importing, tabs):
    return frame(6, result + values(importing) + tables(tabs))


def close():
    return frame(7, b"")


def describe(function):
    return frame(8, text(function))


def parameter(name, direction, kind, length):
    return text(name) + u8(direction) + u8(kind) + u32(length)


def field(name, kind, length, offset):
    return text(name) + u8(kind) + u32(length) + u32(offset)


def description(found, function, parameters=(), tabs=(), refusal=(b"", b"")):
    body = u8(found) + text(function)
    if found == 2:  # refused: its key and message
        body += text(refusal[0]) + text(refusal[1])
    body += u32(len(parameters)) + b"".join(parameters)
    body += u32(len(tabs)) + b"".join(text(n) + u32(r) + u32(len(f)) + b"".join(f) for n, r, f in tabs)
    return frame(9, body)


def wp_row(kind, client=b"100", user=b"SMITH"):
    row = bytearray(b" " * 173)  # WP_TYP at 2, WP_MANDT at 47, WP_BNAME at 50
    row[2:5] = kind
    row[47:47 + len(client)] = client
    row[50:50 + len(user)] = user
    return bytes(row)


def server_streams():
    logon = open_request(0, b"100", b"MONITOR     ", b"Secret1   ", b"E")
    versions = call(b"SXMI_VERSIONS_GET", [value(b"INTERFACE", 0, b"*  ")], [table(b"VERSIONS", 13, [])])
    xmi_logon = call(b"SXMI_LOGON", [value(b"EXTCOMPANY", 0, b"ACME".ljust(16)),
                                     value(b"EXTPRODUCT", 0, b"VELOTRIX".ljust(16)),
                                     value(b"INTERFACE", 0, b"XMB"),
                                     value(b"VERSION", 0, b"0.1".ljust(10))], [])
    wp_list = call(b"SXMI_XMB_WP_LIST_READ", [value(b"EXTERNAL_USER_NAME", 0, b"MONITOR".ljust(16))],
                   [table(b"WP_LIST_NAMES", 173, []), table(b"SRV_LIST_NUMBERS", 4, [])])
    logoff = call(b"SXMI_LOGOFF", [value(b"INTERFACE", 0, b"XMB")], [])
    yield hello() + logon + versions + xmi_logon + wp_list + logoff + close()
    yield hello() + open_request(1, b"100", b"MONITOR", b"Secret1", b"D") + versions
    yield hello() + open_request(1, b"100", b"MONITOR", b"wrong", b"D", 0) + versions
    yield hello() + logon + wp_list
    yield hello() + logon + call(b"Z_UNKNOWN", [value(b"N", 8, 7), value(b"B", 4, b"\x00\xff")], [])
    yield hello() + open_request(0, b"999", b"x", b"", b"")
    yield hello() + open_request(2, b"100", b"MONITOR", b"Secret1", b"E") + describe(
        b"SXMI_VERSIONS_GET") + describe(b"Z_UNKNOWN") + versions


def client_streams():
    ok = outcome()
    rows = [wp_row(b"DIA"), wp_row(b"BTC", b"200", b"BATCH"), wp_row(b"ENQ", b"", b"")]
    yield hello() + open_reply(0) + accept() + answer(ok, [], [table(b"VERSIONS", 13, [b"XMB 0.1      "])])
    yield hello() + open_reply(0, faults=[b"ItCreate VERSIONS"]) + accept() + answer(
        ok, [value(b"SESSIONID", 0, b"A" * 24)], [])
    yield hello() + open_reply(1, b"Name or password is incorrect (repeat logon)")
    yield hello() + open_reply(2, b"Client 999 is not available in this system", 1, [b"line 1", b"line 2"])
    yield accept() + answer(ok, [value(b"NUMBER_OF_ENTRIES", 8, 3)], [table(b"WP_LIST_NAMES", 173, rows)])
    yield accept(2, b"NOT_LOGGED_ON", b"SXMI_LOGOFF: exception NOT_LOGGED_ON")
    yield accept() + answer(outcome(3, b"CALL_FUNCTION_NOT_FOUND", b"", 2), [], [])
    yield close()
    yield hello() + open_reply(0) + description(
        1, b"SXMI_XMB_WP_LIST_READ",
        [parameter(b"EXTERNAL_USER_NAME", 0, 0, 16), parameter(b"NUMBER_OF_ENTRIES", 1, 8, 4)],
        [(b"SRV_LIST_NUMBERS", 6, [field(b"HOSTADR", 4, 4, 0), field(b"SERVNO", 4, 2, 4)])])
    yield description(0, b"Z_UNKNOWN") + description(1, b"SXMI_LOGOFF", [parameter(b"INTERFACE", 0, 0, 3)])
    yield hello() + open_reply(3, b"partner '127.0.0.1:3300' not reached", 1,
                               [b"LOCATION    CPIC (TCP/IP) on local host with Unicode",
                                b"ERROR       partner '127.0.0.1:3300' not reached"], system=b"")
    yield description(2, b"SXMI_LOGON", refusal=(b"RFC_NO_AUTHORITY", b"User MONITOR has no RFC "
                                                 b"authorization for function module RFC_METADATA_GET."))


# ---- the targets ------------------------------------------------------------

def main():
    profiles = [content for name, content in case_files() if name.upper().endswith(".P00")]
    profiles = [demo_file(n) for n in ("PRD.P00", "QAS.P00", "DEV.P00", "TST.P00", "SBX.P00")] + profiles
    write("system_profile", profiles)

    arguments = [args for args in case_arguments()]
    write("command_line", [b"\x00".join(a.encode("latin-1") for a in args) for args in arguments if args])

    globals_ = [(0, content) for name, content in case_files() if name.endswith(".Gbl")]
    listings = [(1, content) for name, content in case_files() if name.endswith(".Prf")]
    seeds = [b"\x00ALL\n" + demo_file("SAP Cartulan.Gbl"), b"\x00BATCH #\n" + demo_file("SAP Cartulan.Gbl"),
             b"\x01ITEM=Used:Dialog\n" + demo_file("Cartulan.Prf")]
    params = [b"ALL", b"BATCH", b"GROUP1 CLIENT=100", b"ITEM=Usage:Dialog"]
    for i, (kind, content) in enumerate(globals_ + listings):
        seeds.append(bytes([kind]) + params[i % len(params)] + b"\n" + content)
    write("global_profile", seeds)

    traces = [content for name, content in case_files() if name.endswith("Dev_Rfc.Trc")]
    traces += [
        b"**** ERROR RfcOpen 2024-01-01 10:00:00\nERROR       partner '127.0.0.1:3300' not reached\n",
        b"**** ERROR RfcCall 2024-01-01 10:00:00\r\nERROR       connection to partner broken\r\n",
        b"**** ERROR RfcReceive 2024-01-01 10:00:00\n       ======> SXMI_LOGON: exception VERSION_NOT_SUPPORTED\n",
        b"**** ERROR RfcReceive 2024-01-01 10:00:00\n",
        b"ERROR       first\n**** ERROR RfcCall x\nno detail\n",
    ]
    write("trace_file", traces)

    key_seed = bytes(b - 1 for b in DEFAULT_KEY)
    texts_ = []
    for name, content in case_files():
        for line in content.split(b"\n"):
            if line.startswith(b"Password...: "):
                texts_.append(line[13:].rstrip(b"\r"))
    seeds = [b"\x00" + key_seed + t for t in texts_]
    seeds += [b"\x01" + key_seed + bytes([3]) + bytes([6]) + b"Secret1xxxxxxxxxxxxxxxxxxx",
              b"\x01" + bytes(range(32)) + bytes([9]) + bytes([19]) + b"abcdefghijklmnopqrstu"]
    write("unscramble", seeds)

    inis = [content for name, content in case_files() if "SapRfc." in name]
    seeds = [b"PRD\n" + c for c in inis] + [
        b"QAS\nDEST=PRD\nTYPE=A\nASHOST=127.0.0.1\nSYSNR=00\nDEST=QAS\nTYPE=2\nGWHOST=127.0.0.1\nGWSERV=sapgw01\n",
        b"X\n  DEST = X \n TYPE=A\nASHOST=h\nSYSNR=\nDEST=X\nTYPE=A\nASHOST=h\nSYSNR=1\n",
    ]
    write("standin_saprfc_ini", seeds)
    message_server = b"DEST=PRD\r\nTYPE=B\r\nMSHOST=ms01\r\nMSSERV=3600\r\nR3NAME=PRD\r\nGROUP=PUBLIC\r\n"
    router = b"DEST=PRD\nTYPE=A\nASHOST=sap01\nSYSNR=3\nGWHOST=gw01\nGWSERV=sapgw03\nSAPROUTER=/H/r/S/3299/H/\n"
    write("binding_saprfc_ini", seeds + [b"PRD\n" + message_server, b"PRD\n" + router,
                                         b"PRD\nDEST=PRD\nTYPE=B\nMSHOST=ms01\nASHOST=sap01\n"])

    # Route and given fields (bits 0-1: 0 server, 1 R/2, 2 destination;
    # bits 2-4: host, gateway host, gateway service), system number, then the
    # request's texts each ended by a NUL, then SapRfc.ini.
    def request(flags, number, destination, host=b"", gwhost=b"", gwserv=b"", client=b"100",
                user=b"MONITOR", password=b"Secret1", language=b"E", ini=b""):
        texts = [destination, host, gwhost, gwserv, client, user, password, language]
        return bytes([flags, number & 0xFF]) + b"".join(t + b"\x00" for t in texts) + ini
    write("binding_open_parameters", [
        request(4, 0, b"PRD", b"127.0.0.1", user=b"MONITOR     ", password=b"Secret1   "),
        request(4 | 8 | 16, 7, b"PRD", b"sap01", b"gw01", b"sapgw07"),
        request(0, 12, b"PRD"),
        request(4, 100, b"PRD", b"sap01"),
        request(1 | 8 | 16, 0, b"PRD", gwhost=b"gw01", gwserv=b"sapgw00"),
        request(2, 0, b"PRD", language=b"D", ini=inis[0] if inis else router),
        request(2, 0, b"PRD", user=b"MONITOR  ", password=b"has blank", language=b"D", ini=router),
        request(2, 0, b"PRD", language=b"D", ini=message_server),
        request(2, 0, b"QAS", language=b"D", ini=router),
    ])

    write("standin_connect_string", [
        b"CLIENT=100 USER=MONITOR PASSWD=Secret1 LANG=D DEST=PRD",
        b"  CLIENT=100   DEST=QAS ",
        b"CLIENT=100 CLIENT=200",
        b"USER= PASSWD==x DEST",
        b"CLIENT=100 USER=MONITOR PASSWD=Secret1 LANG=D DEST=PRD LCHECK=0",
        b"DEST=PRD LCHECK=2",
    ])

    write("wire_server", list(server_streams()))
    write("wire_client", list(client_streams()))


if __name__ == "__main__":
    main()
