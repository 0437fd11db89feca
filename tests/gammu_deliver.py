#!/usr/bin/python3
"""Decodes SMS-DELIVER PDUs with python3-gammu, for the simulated phone's memory.

Reads one hex PDU per line on stdin (centre part first; an inbox file's
"<stat>," in front is dropped) and prints one JSON object per line:
{"number", "smsc", "text", "coding", "type", "datetime", "udh", "id",
"part", "parts"}, or {"error"}. Binary texts come as hex.
"""
import json
import sys

import gammu


def decode(line):
    if "," in line:
        line = line.split(",", 1)[1]
    try:
        sms = gammu.DecodePDU(bytes.fromhex(line), SMSC=True)
    except Exception as e:  # keep answering the following lines
        return {"error": "%s: %s" % (type(e).__name__, e)}
    text = sms.get("Text", "")
    if isinstance(text, bytes):
        text = text.hex().upper()
    udh = sms.get("UDH", {})
    return {
        "number": sms.get("Number", ""),
        "smsc": sms.get("SMSC", {}).get("Number", ""),
        "text": text,
        "coding": sms.get("Coding", ""),
        "type": sms.get("Type", ""),
        "datetime": sms["DateTime"].isoformat() if sms.get("DateTime") else "",
        "udh": udh.get("Type", ""),
        "id": udh.get("ID8bit", -1),
        "part": udh.get("PartNumber", -1),
        "parts": udh.get("AllParts", 0),
    }


def main():
    for raw in sys.stdin:
        print(json.dumps(decode(raw.strip())), flush=True)


if __name__ == "__main__":
    main()
