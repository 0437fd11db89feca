#!/usr/bin/python3
"""Reads the parts of SMS messages with python3-gammu and joins them as gammu does.

stdin: one message a line, its hex PDUs (service centre part included)
separated by spaces, in the order gammu should be given them.
stdout: one JSON object a line, in the same order:
  {"parts": [{"number", "smsc", "coding", "text",
              "udh": {"type", "hex", "ref", "total", "seq"}}, ...],
   "groups": [size of each group gammu.LinkSMS made],
   "joined": text of gammu.DecodeSMS on the first group, or null}
or {"error"} when gammu refuses a PDU.

gammu.LinkSMS never returns for a part numbered 0; such parts are not linked,
and for any other such trap each message has LINK_SECONDS: past it the
default action of SIGALRM ends this process and the caller sees no answer
for that message and those after it.
"""
import json
import signal
import sys

import gammu

LINK_SECONDS = 10


def part(sms):
    udh = sms.get("UDH", {})
    return {
        "number": sms.get("Number", ""),
        "smsc": sms.get("SMSC", {}).get("Number", ""),
        "coding": sms.get("Coding", ""),
        "text": sms.get("Text", ""),
        "udh": {
            "type": udh.get("Type", ""),
            "hex": bytes(udh.get("Text", b"")).hex().upper(),
            "ref": udh.get("ID8bit", -1),
            "total": udh.get("AllParts", -1),
            "seq": udh.get("PartNumber", -1),
        },
    }


def message(line):
    try:
        decoded = [gammu.DecodePDU(bytes.fromhex(pdu), SMSC=True) for pdu in line.split()]
    except gammu.GSMError as e:
        detail = e.args[0] if e.args else {}
        text = detail.get("Text", str(e)) if isinstance(detail, dict) else str(detail)
        return {"error": "gammu: " + text}
    except ValueError as e:
        return {"error": "not a hex text: " + str(e)}
    # LinkSMS takes one list per message as read from a phone; it groups
    # the parts by reference and orders them by part number. A number out of
    # 1..total is left unlinked: the caller fails on the header anyway.
    numbered = all(1 <= s["UDH"].get("PartNumber", 0) <= s["UDH"].get("AllParts", 0)
                   for s in decoded if s.get("UDH", {}).get("Type") == "ConcatenatedMessages")
    groups = gammu.LinkSMS([[sms] for sms in decoded]) if numbered else []
    joined = None
    if groups:
        info = gammu.DecodeSMS(groups[0])  # None for a message without parts
        if info is not None:
            joined = "".join(entry.get("Buffer") or "" for entry in info.get("Entries", []))
    return {
        "parts": [part(sms) for sms in decoded],
        "groups": [len(g) for g in groups],
        "joined": joined,
    }


def main():
    for raw in sys.stdin:
        signal.alarm(LINK_SECONDS)
        try:
            answer = message(raw.strip())
        except Exception as e:  # keep answering the following lines
            answer = {"error": "%s: %s" % (type(e).__name__, e)}
        signal.alarm(0)
        print(json.dumps(answer), flush=True)


if __name__ == "__main__":
    main()
