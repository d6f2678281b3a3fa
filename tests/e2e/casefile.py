"""The case files of tests/e2e/cases: their defaults, and how they are read
and written.

A case names what differs from the standard files and systems of
tests/e2e/defaults.json (see tests/e2e/README.md):

- a content object {"profile": "PRD"} is the standard system profile of PRD,
  with "set" changing, adding (at the end) or, with null, removing lines and
  "line_end" ending every line with other bytes;
- a system of a scenario may be the name of a standard system ("PRD") or an
  object {"base": "PRD", ...} holding the keys that differ (null: the key is
  left out); its "work_processes" may name a list of the defaults.

expand() turns such a case into the plain form the runner executes;
compact() is the other way round, for the case generators, and checks that
expand() gives back exactly what it was handed. dumps() writes a case file.
"""

import json
import os
import re

HERE = os.path.dirname(os.path.abspath(__file__))
DEFAULTS_PATH = os.path.join(HERE, "defaults.json")

with open(DEFAULTS_PATH, encoding="utf-8") as _f:
    DEFAULTS = json.load(_f)


class CaseError(Exception):
    pass


# ---- content -----------------------------------------------------------------

def render_text(content):
    """A string, or a content object as the string of its bytes (each
    character one byte)."""
    if isinstance(content, str):
        return content
    if isinstance(content, dict):
        known = {"prefix", "suffix", "hex", "repeat", "count", "profile", "set", "line_end"}
        unknown = set(content) - known
        if unknown:
            raise CaseError("unknown keys %s in content %r" % (sorted(unknown), content))
        if "hex" in content:
            body = bytes.fromhex(content["hex"]).decode("latin-1")
        elif "repeat" in content:
            body = render_text(content["repeat"]) * content["count"]
        elif "profile" in content:
            body = profile_text(content)
        else:
            raise CaseError("unknown content form: %r" % (content,))
        return (render_text(content.get("prefix", "")) + body +
                render_text(content.get("suffix", "")))
    raise CaseError("unknown content form: %r" % (content,))


def profile_text(content):
    name = content["profile"]
    if name not in DEFAULTS["profiles"]:
        raise CaseError("no standard profile %r" % name)
    fields = dict(DEFAULTS["profiles"][name])
    for label, value in content.get("set", {}).items():
        if value is None:
            if label not in fields:
                raise CaseError("profile %s has no line %r to remove" % (name, label))
            del fields[label]
        else:
            fields[label] = render_text(value)
    end = content.get("line_end", "\n")
    return "".join("%s: %s%s" % (label, value, end) for label, value in fields.items())


def expand_content(content):
    """Profiles made text; other content objects kept (their parts expanded),
    since the runner writes long repeats without holding them twice."""
    if isinstance(content, dict):
        if "profile" in content:
            return render_text(content)
        return {key: expand_content(value) if key in ("prefix", "suffix") else value
                for key, value in content.items()}
    return content


# ---- scenarios -----------------------------------------------------------------

def expand_system(system):
    if isinstance(system, str):
        system = {"base": system}
    system = dict(system)
    if "base" in system:
        name = system.pop("base")
        if name not in DEFAULTS["systems"]:
            raise CaseError("no standard system %r" % name)
        result = json.loads(json.dumps(DEFAULTS["systems"][name]))
        for key, value in system.items():
            if value is None:
                result.pop(key, None)
            else:
                result[key] = value
        system = result
    if isinstance(system.get("work_processes"), str):
        name = system["work_processes"]
        if name not in DEFAULTS["work_processes"]:
            raise CaseError("no standard work-process list %r" % name)
        system["work_processes"] = DEFAULTS["work_processes"][name]
    return system


def expand_scenario(scenario):
    if "systems" not in scenario:
        return scenario
    return dict(scenario, systems=[expand_system(s) for s in scenario["systems"]])


# ---- cases -------------------------------------------------------------------

def _map_content(case, function):
    """The case with `function` applied to every place that holds content."""
    case = dict(case)
    for key in ("files", "files_after"):
        if key in case:
            case[key] = {path: None if content is None else function(content)
                         for path, content in case[key].items()}
    for key in ("files_after_has", "files_after_lacks"):
        if key in case:
            case[key] = {path: [function(t) for t in texts] for path, texts in case[key].items()}
    for key in ("args", "stdout"):
        if isinstance(case.get(key), list):
            case[key] = [function(v) for v in case[key]]
    for key in ("stdin", "path_file"):
        if key in case:
            case[key] = function(case[key])
    return case


def expand(case):
    """The plain form of a case: standard profiles and systems written out."""
    case = _map_content(case, expand_content)
    if "scenario" in case:
        case["scenario"] = expand_scenario(case["scenario"])
    return case


def rendered(case):
    """The plain form with every content object written out as its text: two
    cases that give the same rendered form run the same way."""
    return _map_content(expand(case), render_text)


# ---- compact form, for the generators --------------------------------------------

LONG = 4096  # a run of one character this long becomes a repeat
MOST_CHANGES = 4  # a profile is written as changes to a standard one up to this many


def compact_long(text):
    """A long text as a repeat of the unit that fills most of it (and what
    comes before and after it)."""
    if isinstance(text, dict) and ("repeat" in text or "hex" in text):
        return {k: compact_long(v) if k in ("prefix", "suffix") else v for k, v in text.items()}
    if not isinstance(text, str) or len(text) < LONG:
        return text
    best = None
    for width in range(1, 201):
        match = re.search(r"(.{%d})\1{%d,}" % (width, max(2, LONG // 4 // width)), text, re.S)
        if match and (best is None or len(match.group(0)) > len(best.group(0))):
            best = match
        if best and len(best.group(0)) > len(text) * 0.9:
            break
    if best is None:
        return text
    unit = best.group(1)
    result = {}
    if best.start():
        result["prefix"] = compact_long(text[:best.start()])
    result["repeat"] = unit
    result["count"] = len(best.group(0)) // len(unit)
    if best.end() < len(text):
        result["suffix"] = compact_long(text[best.end():])
    return result


def _profile_fields(text):
    """(line end, [(label, value)]) when the text is lines of "label: value"."""
    for end in ("\r\n", "\n", "\r"):
        if text.endswith(end) and (end != "\n" or "\r" not in text):
            lines = text[:-len(end)].split(end)
            if any("\n" in l or "\r" in l or ": " not in l for l in lines):
                continue
            fields = [tuple(l.split(": ", 1)) for l in lines]
            if (len({label for label, _ in fields}) == len(fields) and
                    all(len(label) <= 16 for label, _ in fields)):
                return end, fields
    return None


def compact_profile(text):
    parsed = _profile_fields(text) if isinstance(text, str) else None
    if parsed is None:
        return text
    end, fields = parsed
    labels = [label for label, _ in fields]
    best = None
    for name, base in DEFAULTS["profiles"].items():
        kept = [l for l in labels if l in base]
        # The lines of the standard profile keep their order; added ones come last.
        if kept != [l for l in base if l in labels] or labels[:len(kept)] != kept:
            continue
        changes = {l: compact_long(v) for l, v in fields if base.get(l) != v}
        changes.update({l: None for l in base if l not in labels})
        # Lines removed come before lines added, as they are met.
        changes = dict(sorted(changes.items(), key=lambda item: item[0] not in base))
        if best is None or len(changes) < len(best[1]):
            best = (name, changes)
    if best is None or len(best[1]) > MOST_CHANGES:
        return text
    result = {"profile": best[0]}
    if best[1]:
        result["set"] = best[1]
    if end != "\n":
        result["line_end"] = end
    return result


def compact_file(content):
    if not isinstance(content, str):
        return compact_long(content)
    shorter = compact_profile(content)
    if shorter is content and "\n" in content:
        # A profile behind a line of its own (a comment, say).
        first, rest = content.split("\n", 1)
        body = compact_profile(rest)
        if isinstance(body, dict):
            return dict(body, prefix=first + "\n")
    if shorter is content and len(content) >= LONG:
        # A profile with a long tail: the cut that leaves the fewest changes.
        heads = []
        for cut in (m.end() for m in re.finditer(r"\n", content[:LONG])):
            head = compact_profile(content[:cut])
            if isinstance(head, dict):
                heads.append((len(head.get("set", {})), -cut, head))
        if heads:
            _, cut, head = min(heads, key=lambda h: h[:2])
            return dict(head, suffix=compact_long(content[-cut:]))
    return compact_long(shorter)


def compact_system(system):
    for name, base in DEFAULTS["systems"].items():
        if (system.get("name"), system.get("host")) != (base["name"], base["host"]):
            continue
        changes = {k: v for k, v in system.items() if base.get(k) != v}
        changes.update({k: None for k in base if k not in system})
        for list_name, wps in DEFAULTS["work_processes"].items():
            if changes.get("work_processes") == wps:
                changes["work_processes"] = list_name
        return dict({"base": name}, **changes) if changes else name
    return system


def compact(case):
    """The case in the compact form; expand() gives back exactly `case`."""
    result = _map_content(case, compact_long)
    if "files" in case:
        result["files"] = {p: compact_file(c) for p, c in case["files"].items()}
    if "scenario" in case and "systems" in case["scenario"]:
        result["scenario"] = dict(case["scenario"],
                                  systems=[compact_system(s) for s in case["scenario"]["systems"]])
    if rendered(result) != rendered(case):
        raise CaseError("the compact form of %r does not give back the case" % case.get("name"))
    return result


# ---- writing -----------------------------------------------------------------

WIDTH = 100


def _format(value, indent, lead=0):
    flat = json.dumps(value, ensure_ascii=True)
    if len(flat) + indent + lead <= WIDTH or not isinstance(value, (dict, list)) or not value:
        return flat
    inner = " " * (indent + 1)
    if isinstance(value, dict):
        items = []
        for k, v in value.items():
            key = json.dumps(k, ensure_ascii=True)
            items.append("%s%s: %s" % (inner, key, _format(v, indent + 1, len(key) + 2)))
        return "{\n" + ",\n".join(items) + "\n" + " " * indent + "}"
    items = [inner + _format(v, indent + 1) for v in value]
    return "[\n" + ",\n".join(items) + "\n" + " " * indent + "]"


def dumps(cases):
    """A case file: short values on one line, longer ones broken up."""
    return _format(cases, 0) + "\n"
