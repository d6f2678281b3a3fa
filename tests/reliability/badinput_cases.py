#!/usr/bin/env python3
"""Writes the end-to-end cases of bad input: tests/e2e/cases/badinput_files.json
and tests/e2e/cases/badinput_args.json.

Every file the sensor reads (system profile, listed system profile, global
and listing profile, path file, key file, trace file, destination file,
SapRfc.ini and Velotrix.Log) is given NUL bytes, 8-bit bytes and CR-only line
ends, and is replaced by a directory and by a file nobody may read; the path
file gets a line of 10,000 characters; the arguments get 100,000 characters
(30,000 under Wine, whose command line holds at most 32,767). Each case pins
the document on standard output and the exit status.

    badinput_cases.py          write the case files
    badinput_cases.py --check  fail when a committed case file is not current
"""

import os
import sys

from fault_cases import (PASSWORD_TEXT, case_file_text, profile, success_document, system,
                         write_or_check)
import passwords

HERE = os.path.dirname(os.path.abspath(__file__))
CASES = os.path.join(HERE, "..", "e2e", "cases")

KEY = bytes(range(1, 32)) + b"\x05"
KEY_LINE = KEY.hex()
KEY_PASSWORD_TEXT = passwords.printable_scramble(b"Secret1", KEY).decode("latin-1")


def latin1(data):
    return data.decode("latin-1")


def scenario(*systems):
    return {"systems": list(systems) or [system("PRD", "{HOST}", 2)]}


def error_document(text):
    return ["<Prtg>", "<Error>1</Error>", "<Text>%s</Text>" % text, "</Prtg>"]


def multi_document(item, channels, listed, processed, failed):
    lines = ["", "<Prtg>", ""]
    for name, value in channels:
        lines += ["", "<Result><Channel>%s</Channel>" % name, "<Value>%d</Value></Result>" % value]
    lines += ["", "<Text>(***) %s: NoSystems=%d, Processed=%d, Failed=%d</Text>"
              % (item, listed, processed, failed), "", "</Prtg>", ""]
    return lines


def percent_document():
    lines = ["", "<Prtg>", "", "<Text>(PRD) Work-Processes: Dialog=50%, Batch=50%</Text>", ""]
    for channel, value in (("Dialog", 50), ("Batch", 50), ("Enqueue", 0), ("Update", 0),
                           ("Update2", 0), ("Spool", 0), ("Other", 0)):
        lines += ["<Result><Channel>Usage %s</Channel>" % channel, "<Unit>Custom</Unit>",
                  "<CustomUnit>PerCent</CustomUnit>", "<Value>%d</Value></Result>" % value, ""]
    return lines + ["</Prtg>"]


def unreadable(case):
    """The case with its files unreadable: a run as root reads them all the same."""
    case["skip_if_root"] = True
    return case


# ---- the files ---------------------------------------------------------------

def system_profile_cases():
    base = profile("PRD", "{HOST}")
    good = {"args": ["PRD"], "scenario": scenario()}
    yield dict(good, name="system profile with NUL bytes: a line's text ends at its first NUL",
               files={"EXEXML/PRD.P00": "\0Client.....: 999\n" +
                      base.replace("Extcompany.: ACME\n", "Extcompany.: ACME\0hidden\n")},
               stdout=success_document())
    yield dict(good, name="system profile with 8-bit bytes: sent as they are",
               files={"EXEXML/PRD.P00": "* Pr\xfcfsystem \xff\xfe\n" +
                      base.replace("Extcompany.: ACME", "Extcompany.: ACM\xc9")},
               stdout=success_document(), sapsim_log_has=['"EXTCOMPANY":"ACM\\u00c9            "'])
    yield dict(good, name="system profile with CR-only line ends: one long line read in pieces",
               files={"EXEXML/PRD.P00": base.replace("\n", "\r")},
               stdout=error_document("Error 1006: Username in Profile PRD.P00 is missing..."), exit=2)
    yield dict(name="system profile a directory: a missing profile", args=["PRD"],
               dirs=["EXEXML/PRD.P00"], stdout=error_document("Error 1002: Profile PRD.P00 is missing..."),
               exit=2)
    yield unreadable(dict(name="system profile unreadable: a missing profile", args=["PRD"],
                          files={"EXEXML/PRD.P00": base}, modes={"EXEXML/PRD.P00": "000"},
                          stdout=error_document("Error 1002: Profile PRD.P00 is missing..."), exit=2))


def listed_profile_cases():
    qas = profile("QAS", "{HOST2}")
    prd = profile("PRD", "{HOST}")
    common = {"args": ["X", "ITEM=Used:Dialog"],
              "scenario": scenario(system("PRD", "{HOST}", 2), system("QAS", "{HOST2}", 1))}
    listing = "# Gsng: Listing     PRD.P00#QAS.P00#\n"

    def files(prd_content):
        result = {"EXEXML/QAS.P00": qas, "EXEXML/Cartulan.Prf": listing}
        if prd_content is not None:
            result["EXEXML/PRD.P00"] = prd_content
        return result

    both = multi_document("Used Dialog", [("PRD.P00", 2), ("QAS.P00", 1)], 2, 2, 0)
    yield dict(common, name="listed profile with NUL bytes", stdout=both,
               files=files(prd.replace("Sysnr......: 00\n", "Sysnr......: 00\0 99\n")))
    yield dict(common, name="listed profile with 8-bit bytes", stdout=both,
               files=files("* \xe4\xf6\xfc\xdf\n" + prd))
    yield dict(common, name="listed profile with CR-only line ends: the system fails",
               files=files(prd.replace("\n", "\r")),
               stdout=multi_document("Used Dialog", [("QAS.P00", 1)], 2, 1, 1))
    skipped = multi_document("Used Dialog", [("QAS.P00", 1)], 2, 1, 0)
    yield dict(common, name="listed profile a directory: skipped", files=files(None),
               dirs=["EXEXML/PRD.P00"], stdout=skipped)
    yield unreadable(dict(common, name="listed profile unreadable: skipped", files=files(prd),
                          modes={"EXEXML/PRD.P00": "000"}, stdout=skipped))


def global_profile_cases():
    prd = profile("PRD", "{HOST}")
    qas = profile("QAS", "{HOST2}")
    good = ("# GSNG: ALL         PRD.P00#QAS.P00#\n"
            "# GSNX: ALL        Group text,Sensor=\"SAP Velotrix\",Item=Used:Dialog\n")
    common = {"args": ["GLOBAL", "ALL"],
              "scenario": scenario(system("PRD", "{HOST}", 2), system("QAS", "{HOST2}", 1))}

    def files(content):
        result = {"EXEXML/PRD.P00": prd, "EXEXML/QAS.P00": qas}
        if content is not None:
            result["EXEXML/SAP Cartulan.Gbl"] = content
        return result

    yield dict(common, name="global profile with NUL bytes: the listing ends at the NUL",
               files=files(good.replace("PRD.P00#QAS", "PRD.P00#\0QAS").replace(
                   "Item=Used:Dialog\n", "Item=Used:Dialog\0,Item=Used:Batch\n")),
               stdout=multi_document("Used Dialog", [("PRD.P00", 2)], 1, 1, 0))
    yield dict(common, name="global profile with 8-bit bytes",
               files=files("* Gruppen f\xfcr \xc4rger \xff\n" +
                           good.replace("Group text", "Gr\xfcppe")),
               stdout=multi_document("Used Dialog", [("PRD.P00", 2), ("QAS.P00", 1)], 2, 2, 0))
    yield dict(common, name="global profile with CR-only line ends: the sensor line is not found",
               files=files(good.replace("\n", "\r")),
               stdout=error_document("Error 1030: Global Sensor ALL not found..."), exit=2)
    missing = error_document("Error 1002: Profile SAP Cartulan.Gbl is missing...")
    yield dict(common, name="global profile a directory", files=files(None),
               dirs=["EXEXML/SAP Cartulan.Gbl"], stdout=missing, exit=2)
    yield unreadable(dict(common, name="global profile unreadable", files=files(good),
                          modes={"EXEXML/SAP Cartulan.Gbl": "000"}, stdout=missing, exit=2))


def listing_profile_cases():
    prd = profile("PRD", "{HOST}")
    qas = profile("QAS", "{HOST2}")
    good = "# Gsng: Listing     PRD.P00#\n# Gsng: Listing     QAS.P00#\n"
    common = {"args": ["X", "ITEM=Used:Dialog"],
              "scenario": scenario(system("PRD", "{HOST}", 2), system("QAS", "{HOST2}", 1))}

    def files(content):
        result = {"EXEXML/PRD.P00": prd, "EXEXML/QAS.P00": qas}
        if content is not None:
            result["EXEXML/Cartulan.Prf"] = content
        return result

    yield dict(common, name="listing profile with NUL bytes", files=files(
        good.replace("QAS.P00#\n", "QAS.P00#\0DEV.P00#\n")),
        stdout=multi_document("Used Dialog", [("PRD.P00", 2), ("QAS.P00", 1)], 2, 2, 0))
    yield dict(common, name="listing profile with 8-bit bytes: a name nobody has is skipped",
               files=files(good + "# Gsng: Listing     \xc4\xd6\xdc.P00#\n"),
               stdout=multi_document("Used Dialog", [("PRD.P00", 2), ("QAS.P00", 1)], 3, 2, 0))
    yield dict(common, name="listing profile with CR-only line ends: one line, its second mark a separator",
               files=files(good.replace("\n", "\r")),
               stdout=multi_document("Used Dialog", [("PRD.P00", 2)], 3, 1, 0))
    missing = error_document("Error 1002: Profile Cartulan.Prf is missing...")
    yield dict(common, name="listing profile a directory", files=files(None),
               dirs=["EXEXML/Cartulan.Prf"], stdout=missing, exit=2)
    yield unreadable(dict(common, name="listing profile unreadable", files=files(good),
                          modes={"EXEXML/Cartulan.Prf": "000"}, stdout=missing, exit=2))


def path_file_cases():
    sensor_dir = "PRTG/Custom Sensors/ExeXml/"
    common = {"args": ["PRD"], "scenario": scenario(),
              "files": {sensor_dir + "PRD.P00": profile("PRD", "{HOST}")}}
    missing = error_document("Error 1002: Profile PRD.P00 is missing...")
    yield dict(common, name="path file with NUL bytes", path_file="\0D:\\X\nD:\\PRTG\0\\OTHER\n",
               stdout=success_document())
    yield dict(common, name="path file with 8-bit bytes: such a line names no directory",
               path_file="D:\\PRTG\n\xe4\xf6\xfc\n", stdout=success_document())
    yield dict(common, name="path file with CR-only line ends: one line naming no such directory",
               path_file="D:\\PRTG\rD:\\OTHER\r", stdout=missing, exit=2)
    yield dict(common, name="path file with a line of 10,000 characters before the directory line",
               path_file={"prefix": "D", "repeat": "x", "count": 9999, "suffix": "\nD:\\PRTG\n"},
               stdout=success_document())
    yield dict(common, name="path file with a directory line of 10,000 characters",
               path_file={"prefix": "D:\\PRTG\\", "repeat": "x", "count": 9992, "suffix": "\n"},
               stdout=missing, exit=2)
    yield unreadable(dict(
        name="path file unreadable: no path file, the standard directories", args=["PRD"],
        scenario=scenario(), files={"EXEXML/PRD.P00": profile("PRD", "{HOST}"), "PRTG_Path.Txt": "D:\\PRTG\n"},
        modes={"PRTG_Path.Txt": "000"}, stdout=success_document(), platforms=["linux"]))


def key_file_cases():
    key_profile = profile("PRD", "{HOST}").replace(PASSWORD_TEXT, KEY_PASSWORD_TEXT)
    common = {"args": ["PRD"], "scenario": scenario()}
    invalid = error_document("Error 1009: Invalid Key-File Velotrix.Key found...")

    def files(key_content):
        return {"EXEXML/PRD.P00": key_profile, "EXEXML/Velotrix.Key": key_content}

    yield dict(common, name="key file with a NUL byte in the key", exit=2, stdout=invalid,
               files=files(KEY_LINE[:20] + "\0" + KEY_LINE[21:] + "\n"))
    yield dict(common, name="key file with an 8-bit byte in the key", exit=2, stdout=invalid,
               files=files(KEY_LINE[:20] + "\xe4" + KEY_LINE[21:] + "\n"))
    yield dict(common, name="key file with a NUL byte after the key's line", stdout=success_document(),
               files=files(KEY_LINE + "\r\n\0\xff\n"))
    yield dict(common, name="key file with CR-only line ends: its first line is longer than a key",
               exit=2, stdout=invalid, files=files(KEY_LINE + "\rsecond line\r"))
    yield dict(common, name="key file with one CR at its end", stdout=success_document(),
               files=files(KEY_LINE + "\r"))
    yield unreadable(dict(common, name="key file unreadable", exit=2, stdout=invalid,
                          files=files(KEY_LINE + "\n"), modes={"EXEXML/Velotrix.Key": "000"}))


def trace_file_cases():
    # The version check fails without a block of the library's own: whatever
    # the trace file holds, the document's reason is the run's own, and the
    # file is left as it was.
    failing = system("PRD", "{HOST}", 2)
    failing["functions"] = {"SXMI_VERSIONS_GET": {"rc": 1, "trace": False}}
    common = {"args": ["PRD"], "scenario": scenario(failing), "exit": 2}
    # The NetWeaver binding writes a block of its own for the failure, so the
    # file's contents stay as the case gives them through the classic library only.
    own_contents = dict(common, bindings=["classic"])

    def files(trace):
        result = {"EXEXML/PRD.P00": profile("PRD", "{HOST}")}
        if trace is not None:
            result["work/Dev_Rfc.Trc"] = trace
        return result

    def failure(verdict):
        return error_document("Error 1014: RFC-Failure raised ! - " + verdict)

    own_reason = failure("SXMI_VERSIONS_GET: simulated failure")
    for what, trace in (("NUL bytes", "**** ERROR RfcCall x\nERROR       the reason\0 hidden\n\0\n"),
                        ("8-bit bytes", "**** ERROR RfcCall x\nERROR       Verbindung gest\xf6rt \xff\n"),
                        ("CR-only line ends", "**** ERROR RfcCall x\rERROR       the reason\r")):
        yield dict(own_contents, name="trace file with %s: left as it is, the reason the run's own"
                   % what, files=files(trace), stdout=own_reason,
                   files_after={"work/Dev_Rfc.Trc": trace})
    # The reason is Windows-1252 as the library gives it and UTF-8 in the document.
    eight_bit = system("PRD", "{HOST}", 2)
    eight_bit["functions"] = {"SXMI_VERSIONS_GET": {"rc": 1, "reason": "Verbindung gest\xf6rt \xff"}}
    yield dict(common, name="a reason with 8-bit bytes: the reason in UTF-8",
               scenario=scenario(eight_bit), files=files(None),
               stdout=failure(latin1("Verbindung gest\xf6rt \xff".encode("utf-8"))))
    yield dict(common, name="trace file a directory: the reason all the same", files=files(None),
               dirs=["work/Dev_Rfc.Trc"], stdout=own_reason)
    yield unreadable(dict(common, name="trace file unreadable: the reason all the same",
                          files=files("**** ERROR RfcCall x\nERROR       the reason\n"),
                          modes={"work/Dev_Rfc.Trc": "000"}, stdout=own_reason))
    yield dict(name="trace file a directory after a successful run: left alone", args=["PRD"],
               scenario=scenario(), files={"EXEXML/PRD.P00": profile("PRD", "{HOST}")},
               dirs=["work/Dev_Rfc.Trc"], stdout=success_document())


def destination_file_cases():
    entry = "DEST=PRD\nTYPE=A\nASHOST={HOST}\nSYSNR=00\n"
    common = {"args": ["PRD"], "scenario": scenario()}

    def files(content):
        return {"EXEXML/PRD.P00": profile("PRD", "{HOST}"), "work/SapRfc.PRD": content}

    # The library reads the destination file's bytes as they stand (the
    # classic one through a copy of the run's own, gone after the run).
    for what, content in (("NUL bytes", "\0\n" + entry + "\0DEST=PRD\n"),
                          ("8-bit bytes", "* Pr\xfcfsystem \xff\n" + entry + "\xe4=\xf6\n")):
        yield dict(common, name="destination file with %s: read byte for byte" % what,
                   files=files(content), stdout=success_document(),
                   files_after={"work/SapRfc.ini": None, "work/SapRfc.PRD": content})
    cr_only = entry.replace("\n", "\r")
    yield dict(common, name="destination file with CR-only line ends: the destination is not found",
               files=files(cr_only), exit=2,
               stdout=error_document("Error 1011: RFC-Open for PRD failed !"),
               files_after={"work/SapRfc.ini": None,
                            "work/Dev_Rfc.Trc": "**** ERROR RfcOpenEx {DATE} {TIME}\n"
                                                "DESTINATION PRD\n"
                                                "ERROR       destination PRD not found in SapRfc.ini\n"})
    yield unreadable(dict(common, name="destination file unreadable: no destination file",
                          files=files(entry), modes={"work/SapRfc.PRD": "000"},
                          stdout=success_document(), files_after={"work/SapRfc.ini": None}))
    yield unreadable(dict(common, name="SapRfc.ini unreadable: left untouched, the run's own copy read",
                          files=dict(files(entry), **{"work/SapRfc.ini": "DEST=OLD\n"}),
                          modes={"work/SapRfc.ini": "000"}, stdout=success_document(),
                          files_after={"work/SapRfc.ini": "DEST=OLD\n"}))


def log_file_cases():
    yield unreadable(dict(name="Velotrix.Log that cannot be written: no stream, the run goes on",
                          args=["PRD", ",SYSLOG"], scenario=scenario(),
                          files={"EXEXML/PRD.P00": profile("PRD", "{HOST}"),
                                 "work/Velotrix.Log": "earlier\n"},
                          modes={"work/Velotrix.Log": "000"}, stdout=success_document(),
                          files_after={"work/Velotrix.Log": "earlier\n"}))


# ---- the arguments -----------------------------------------------------------

def argument_cases():
    for platform, length in (("linux", 100000), ("wine", 30000)):
        word = "{:,}".format(length)
        long_name = {"repeat": "P", "count": length}
        yield dict(name="a profile name of %s characters: a missing profile" % word,
                   args=[long_name], platforms=[platform], exit=2,
                   stdout=["<Prtg>", "<Error>1</Error>",
                           {"prefix": "<Text>Error 1002: Profile ", "repeat": "P", "count": length,
                            "suffix": ".P00 is missing...</Text>"}, "</Prtg>"])
        yield dict(name="parameters of %s characters: the keywords still count" % word,
                   args=["PRD", {"repeat": "x", "count": length - 8, "suffix": " PERCENT"}],
                   platforms=[platform], scenario=scenario(),
                   files={"EXEXML/PRD.P00": profile("PRD", "{HOST}")},
                   stdout=percent_document())
        yield dict(name="a dialect of %s characters: error 1008 with the value" % word,
                   args=["PRD", {"prefix": "DIALECT=", "repeat": "Q", "count": length}],
                   platforms=[platform], exit=2,
                   stdout=["<Prtg>", "<Error>1</Error>",
                           {"prefix": "<Text>Error 1008: Invalid Output-Dialect ", "repeat": "Q",
                            "count": length, "suffix": " found...</Text>"}, "</Prtg>"])
        yield dict(name="an item of %s characters: cut to 90" % word,
                   args=["X", {"prefix": "ITEM=", "repeat": "i", "count": length}],
                   platforms=[platform], scenario=scenario(),
                   files={"EXEXML/PRD.P00": profile("PRD", "{HOST}"),
                          "EXEXML/Cartulan.Prf": "# Gsng: Listing     PRD.P00#\n"},
                   stdout=multi_document("i" * 90, [], 1, 1, 0))
        yield dict(name="a group of %s characters: error 1030 names it" % word,
                   args=["GLOBAL", {"repeat": "G", "count": length}], platforms=[platform], exit=2,
                   files={"EXEXML/SAP Cartulan.Gbl": "# GSNG: GGGGGGGGGGX PRD.P00#\n"
                          "# GSNX: GGGGGGGGGX Text,Sensor=\"SAP Velotrix\",Item=Used:Dialog\n"},
                   stdout=["<Prtg>", "<Error>1</Error>",
                           {"prefix": "<Text>Error 1030: Global Sensor ", "repeat": "G",
                            "count": length, "suffix": " not found...</Text>"}, "</Prtg>"])
    yield dict(name="a profile name with 8-bit bytes", args=[{"hex": "5052c4"}], platforms=["linux"], exit=2,
               stdout=error_document("Error 1002: Profile PR%s.P00 is missing..."
                                     % latin1("\xc4".encode("utf-8"))))


def case_files():
    files = []
    for generator in (system_profile_cases, listed_profile_cases, global_profile_cases,
                      listing_profile_cases, path_file_cases, key_file_cases, trace_file_cases,
                      destination_file_cases, log_file_cases):
        files.extend(generator())
    for case in files:
        case["name"] = "bad input, " + case["name"]
    arguments = list(argument_cases())
    for case in arguments:
        case["name"] = "bad input, " + case["name"]
    return {"badinput_files.json": files, "badinput_args.json": arguments}


def main():
    for name, cases in case_files().items():
        write_or_check(os.path.join(CASES, name), case_file_text(cases))


if __name__ == "__main__":
    main()
