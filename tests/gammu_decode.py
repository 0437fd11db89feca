#!/usr/bin/python3
"""Decodes SMS PDUs with python3-gammu, as an independent check of the encoder.

Reads one hex PDU per line on stdin (service centre part included) and prints
one JSON object per line, in the same order: {"number", "smsc", "text"} on
success, {"error"} when gammu refuses the PDU.
"""
import json
import sys

import gammu


def decode(line):
    try:
        sms = gammu.DecodePDU(bytes.fromhex(line), SMSC=True)
    except gammu.GSMError as e:
        detail = e.args[0] if e.args else {}
        text = detail.get("Text", str(e)) if isinstance(detail, dict) else str(detail)
        return {"error": "gammu: " + text}
    except ValueError as e:
        return {"error": "not a hex text: " + str(e)}
    except Exception as e:  # keep answering the following lines
        return {"error": "%s: %s" % (type(e).__name__, e)}
    return {
        "number": sms.get("Number", ""),
        "smsc": sms.get("SMSC", {}).get("Number", ""),
        "text": sms.get("Text", ""),
    }


def main():
    for raw in sys.stdin:
        print(json.dumps(decode(raw.strip())), flush=True)


if __name__ == "__main__":
    main()
