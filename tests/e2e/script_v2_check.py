"""The check of every ScriptV2 document on a case's standard output: each
line that begins with "{" is one document, read by a strict JSON parser
(UTF-8 only, no duplicate keys, no NaN or Infinity, nothing after the
object) and checked against script_v2.schema.json, and its channel ids
must differ from each other.

The schema check needs Debian's python3-jsonschema. Without it the check
is left out with one note on standard error; under CI=true its absence
fails every case that writes such a document."""

import json
import os
import sys

SCHEMA_FILE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "script_v2.schema.json")

try:
    import jsonschema
except ImportError:
    jsonschema = None

_validator = None
_noted = False


def validator():
    """The schema's validator, or None when jsonschema is not installed."""
    global _validator, _noted
    if _validator is None and jsonschema is not None:
        with open(SCHEMA_FILE, encoding="utf-8") as file:
            schema = json.load(file)
        cls = jsonschema.validators.validator_for(schema)
        cls.check_schema(schema)
        _validator = cls(schema)
    if _validator is None and not _noted:
        _noted = True
        sys.stderr.write("script_v2_check: python3-jsonschema is missing, "
                         "the ScriptV2 documents are parsed but not checked against the schema\n")
    return _validator


def _no_duplicates(pairs):
    keys = [key for key, _ in pairs]
    duplicates = sorted({key for key in keys if keys.count(key) > 1})
    if duplicates:
        raise ValueError("duplicate keys %s" % duplicates)
    return dict(pairs)


def _no_constant(name):
    raise ValueError("%s is no JSON" % name)


class WrittenWithFraction(float):
    """A number written with a fraction or an exponent: no integer, though a
    schema takes 2.0 for 2."""


def parse_strictly(line):
    """The document of one line (bytes), or raises ValueError."""
    text = line.decode("utf-8")  # UnicodeDecodeError is a ValueError
    return json.loads(text, object_pairs_hook=_no_duplicates, parse_constant=_no_constant,
                      parse_float=WrittenWithFraction)


def documents(stdout):
    """Each line of standard output that begins with "{", line end removed."""
    for line in stdout.split(b"\n"):
        if line.endswith(b"\r"):
            line = line[:-1]
        if line.startswith(b"{"):
            yield line


def document_problems(line):
    """Why one ScriptV2 document is not what the monitor takes; empty when it is."""
    try:
        document = parse_strictly(line)
    except ValueError as error:
        return ["a ScriptV2 document is no strict JSON (%s): %r" % (error, line)]
    problems = []
    if not isinstance(document, dict):
        return ["a ScriptV2 document is no JSON object: %r" % line]
    channels = [channel for channel in document.get("channels", []) if isinstance(channel, dict)]
    integers = [("version", document.get("version"))]
    integers += [("id", channel.get("id")) for channel in channels]
    integers += [("value", channel.get("value")) for channel in channels
                 if channel.get("type") != "float"]
    for key, value in integers:
        if isinstance(value, WrittenWithFraction):
            problems.append("a ScriptV2 document writes its integer %s as %r: %r"
                            % (key, value, line))
    ids = [channel.get("id") for channel in channels]
    if len(ids) != len(set(map(repr, ids))):
        problems.append("a ScriptV2 document repeats a channel id: %r" % line)
    checker = validator()
    if checker is None:
        if os.environ.get("CI") == "true":
            problems.append("python3-jsonschema is missing: the ScriptV2 schema check cannot run")
        return problems
    for error in sorted(checker.iter_errors(document), key=lambda e: list(e.absolute_path)):
        problems.append("a ScriptV2 document breaks the schema at %s: %s\n%r"
                        % ("/".join(map(str, error.absolute_path)) or "(top)", error.message,
                           line))
    return problems


def script_v2_problems(stdout):
    """The problems of every ScriptV2 document of standard output."""
    problems = []
    for line in documents(stdout):
        problems += document_problems(line)
    return problems


if __name__ == "__main__":
    # Checks the documents of the files named, or of standard input.
    found = []
    for name in sys.argv[1:] or ["-"]:
        data = sys.stdin.buffer.read() if name == "-" else open(name, "rb").read()
        found += script_v2_problems(data)
    for problem in found:
        print(problem)
    sys.exit(1 if found else 0)
