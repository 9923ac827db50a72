#!/usr/bin/env python3
"""Checks JSON lines against the record format's schemas (records/schema).

usage: json_schema_check.py SCHEMA [FILE]
SCHEMA is a file name of records/schema (history-record.schema.json, cli-event.schema.json,
station-event.schema.json); the lines come from FILE, or from standard input. Every non-empty
line must be one JSON object that the schema accepts. Each line that is not says so on stderr,
with its number, the line and the schema's reason; the exit status is then 1 (2 for a usage
error).
"""
import json
import pathlib
import sys
import warnings

import jsonschema

SCHEMA_DIR = pathlib.Path(__file__).resolve().parent.parent.parent / "records" / "schema"


def validator(name):
    path = SCHEMA_DIR / name
    schema = json.loads(path.read_text(encoding="utf-8"))
    jsonschema.Draft202012Validator.check_schema(schema)
    # The schemas refer to each other by file name, beside each other.
    store = {}
    for other in SCHEMA_DIR.glob("*.schema.json"):
        store[other.resolve().as_uri()] = json.loads(other.read_text(encoding="utf-8"))
    # RefResolver is what Debian 12's jsonschema has; later versions warn that it will go.
    warnings.simplefilter("ignore", DeprecationWarning)
    resolver = jsonschema.RefResolver(base_uri=path.resolve().as_uri(), referrer=schema,
                                      store=store)
    return jsonschema.Draft202012Validator(schema, resolver=resolver)


def reasons_of(error):
    """The error's message; for a oneOf, the reasons of the alternative that has the object's
    "event" (the one the object meant to be), when one has."""
    if error.validator != "oneOf" or not error.context:
        return [error.message]
    by_alternative = {}
    for e in error.context:
        by_alternative.setdefault(e.relative_schema_path[0], []).append(e)
    for alternative in by_alternative.values():
        if not any(list(e.path) == ["event"] for e in alternative):
            return [f"{'/'.join(map(str, e.path)) or 'object'}: {e.message}" for e in alternative]
    return [error.message]


def main(argv):
    if len(argv) not in (2, 3):
        print(__doc__, file=sys.stderr)
        return 2
    check = validator(argv[1])
    data = (pathlib.Path(argv[2]).read_bytes() if len(argv) == 3 else sys.stdin.buffer.read())
    bad = 0
    for number, raw in enumerate(data.split(b"\n"), start=1):
        if not raw.strip():
            continue
        try:
            value = json.loads(raw.decode("utf-8"))
        except (UnicodeDecodeError, json.JSONDecodeError) as e:
            print(f"line {number} is no JSON ({e}): {raw!r}", file=sys.stderr)
            bad += 1
            continue
        errors = sorted(check.iter_errors(value), key=lambda e: list(e.path))
        if errors:
            reasons = [reason for e in errors for reason in reasons_of(e)]
            print(f"line {number} does not follow {argv[1]}: {'; '.join(reasons)}: "
                  f"{raw.decode('utf-8')}", file=sys.stderr)
            bad += 1
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
