#!/usr/bin/python3
"""Reads SMS PDUs of any type with python3-gammu, as an independent check of
the codec's reader.

One hex PDU per line on stdin (service-centre part included), one JSON object
per line out, in the same order: {"type", "number", "text", "reference",
"status", "times"} where times holds the two time stamps as gammu reads them
("YYYY-MM-DD HH:MM:SS", the zone left out), or {"error"}.
"""
import json
import sys

import gammu


def stamp(value):
    return value.strftime("%Y-%m-%d %H:%M:%S") if value is not None else None


def read(line):
    try:
        sms = gammu.DecodePDU(bytes.fromhex(line), SMSC=True)
    except gammu.GSMError as e:
        detail = e.args[0] if e.args else {}
        return {"error": "gammu: " + (detail.get("Text", str(e)) if isinstance(detail, dict) else str(detail))}
    except Exception as e:  # keep answering the following lines
        return {"error": "%s: %s" % (type(e).__name__, e)}
    text = sms.get("Text", "")
    # A status report's DateTime is its TP-SCTS and SMSCDateTime its TP-DT;
    # a SUBMIT has neither and gammu fills in the present time.
    times = [stamp(sms.get("DateTime")), stamp(sms.get("SMSCDateTime"))] if sms["Type"] != "Submit" else []
    return {
        "type": sms["Type"],
        "number": sms.get("Number", ""),
        "text": text if isinstance(text, str) else "",
        "reference": sms.get("MessageReference", 0),
        "status": sms.get("DeliveryStatus", 0),
        "times": times,
    }


def main():
    for raw in sys.stdin:
        print(json.dumps(read(raw.strip())), flush=True)


if __name__ == "__main__":
    main()
