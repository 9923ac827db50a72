#!/usr/bin/env python3
"""The schema check accepts the lines this version writes and refuses each fault planted in
them: a missing member, one of another type, a value out of its range, a member the format has
not, a line that is no JSON."""
import pathlib
import subprocess
import sys
import tempfile
import unittest

HERE = pathlib.Path(__file__).resolve().parent
CHECK = HERE / "json_schema_check.py"
OLD_RECORDS = HERE.parent / "records" / "data" / "history_before_format_version.jsonl"

RECORD = ('{"formatVersion":1,"start":"2027-01-04T06:20:51Z","end":"2027-01-04T06:20:55Z",'
          '"program":"norvane-fwupdate-cli","frontEnd":"command line","version":"1.0.0",'
          '"host":"vm","port":"/dev/pts/12","model":"BT600","plcModel":"BT600","plcVersion":'
          '"loader V1.2","image":"x.bin","imageLength":2076672,"imageSha256":"' + "ab" * 32 +
          '","message":"Update INTERRUPTED by SIGTERM","success":false,"elapsedSeconds":4.0,'
          '"retries":0,"exchangeFailures":0,"interrupted":"SIGTERM","phase":"Idle",'
          '"progress":0}')
STATUS = ('{"port":"/dev/pts/3","event":"status","phase":"Programming","progress":16,'
          '"errCounter":0,"totalErrCounter":0,"elapsedTime":2}')
RESULT = ('{"event":"result","result":"failure","exitStatus":1,"message":"CANNOT open USB '
          'Port!!!","caption":"ERROR","icon":"error","reason":"Cannot open the serial port."}')
SLOT = ('{"port":"1-2","event":"slot","state":"replug","device":"/dev/ttyACM0","message":'
        '"unplug the PLC and plug it back in"}')
IDENTIFY = ('{"event":"identify","port":"/dev/pts/4","state":"application","handshakeResult":1,'
            '"model":"BT600","idCode":12304,"readings":[{"name":"D1386","value":1,'
            '"answered":true,"meaning":""}],"image":"x.bin","mayWrite":true}')


def check(schema, text):
    with tempfile.NamedTemporaryFile("w", suffix=".jsonl", delete=False) as f:
        f.write(text + "\n")
    try:
        return subprocess.run([sys.executable, str(CHECK), schema, f.name],
                              capture_output=True, text=True, timeout=120)
    finally:
        pathlib.Path(f.name).unlink()


class JsonSchemaCheck(unittest.TestCase):
    def test_accepts_what_this_version_writes(self):
        with_version = "\n".join('{"formatVersion":1,' + line[1:]
                                 for line in OLD_RECORDS.read_text().splitlines())
        for schema, text in [("history-record.schema.json", RECORD),
                             ("history-record.schema.json", with_version),
                             ("cli-event.schema.json", STATUS),
                             ("cli-event.schema.json", RESULT),
                             ("cli-event.schema.json", SLOT),
                             ("cli-event.schema.json", IDENTIFY),
                             ("station-event.schema.json", SLOT)]:
            r = check(schema, text)
            self.assertEqual(r.returncode, 0, r.stderr)

    def test_refuses_each_fault(self):
        faults = [
            ("history-record.schema.json", RECORD.replace('"formatVersion":1,', ""), "formatVersion"),
            ("history-record.schema.json", RECORD.replace('"retries":0', '"retries":"0"'), "retries"),
            ("history-record.schema.json", RECORD.replace('"imageLength":2076672', '"imageLength":-1'), "imageLength"),
            ("history-record.schema.json", RECORD.replace(',"phase":"Idle"', ""), "phase"),
            ("history-record.schema.json", RECORD.replace('"success":false', '"success":true'), "success"),
            ("history-record.schema.json", RECORD.replace('"image_length"', "x").replace(
                '"imageLength"', '"image_length"'), "imageLength"),
            ("cli-event.schema.json", STATUS.replace('"progress":16', '"progress":101'), "progress"),
            ("cli-event.schema.json", STATUS.replace('"phase":"Programming"', '"phase":"Writing"'), "phase"),
            ("cli-event.schema.json", RESULT.replace('"icon":"error"', '"icon":"warning"'), "icon"),
            ("cli-event.schema.json", RESULT.replace('}', ',"extra":1}'), "extra"),
            ("cli-event.schema.json", IDENTIFY.replace('"mayWrite":true', '"mayWrite":false'), "message"),
            ("cli-event.schema.json", SLOT.replace('"state":"replug"', '"state":"asleep"'), "state"),
            ("cli-event.schema.json", '{"event":"status"', "no JSON"),
            ("cli-event.schema.json", '{"event":"progress"}', "event"),
        ]
        for schema, text, word in faults:
            r = check(schema, text)
            self.assertEqual(r.returncode, 1, f"{word}: {text}")
            self.assertIn("line 1 ", r.stderr)
            self.assertIn(word if word != "event" else "valid", r.stderr, text)


if __name__ == "__main__":
    unittest.main(verbosity=2)
