#!/usr/bin/python3
"""Writes data/inbox-sample.txt: hand-built SMS-DELIVER PDUs (TS 23.040
9.2.2.1, centre part first) for the simulated phone's memory, each checked
with python3-gammu before it is written.

    /usr/bin/python3 tests/make_inbox_sample.py > tests/data/inbox-sample.txt
"""
import sys

import gammu

CENTRE = "+15550100999"


def swapped(digits):
    if len(digits) % 2:
        digits += "F"
    return "".join(digits[i + 1] + digits[i] for i in range(0, len(digits), 2))


def number(text):
    international = text.startswith("+")
    digits = text.lstrip("+")
    return "%02X%s%s" % (len(digits), "91" if international else "81", swapped(digits))


def centre(text):
    digits = text.lstrip("+")
    return "%02X91%s" % (1 + (len(digits) + 1) // 2, swapped(digits))


def pack(septets, fill=0):
    """Septets into octets, starting `fill` bits in (after a header)."""
    acc, bits, out = 0, fill, bytearray()
    for s in septets:
        acc |= s << bits
        bits += 7
        while bits >= 8:
            out.append(acc & 0xFF)
            acc >>= 8
            bits -= 8
    if bits > 0:
        out.append(acc & 0xFF)
    return bytes(out)


def gsm7(text):
    # Letters, digits, blank and , . ! ? : - share their ASCII codes.
    assert all(c.isalnum() and c.isascii() or c in " ,.!?:-" for c in text), text
    return [ord(c) for c in text]


def alphanumeric(text):
    septets = gsm7(text)
    return "%02XD0%s" % ((len(septets) * 7 + 3) // 4, pack(septets).hex().upper())


def timestamp(y, mo, d, h, mi, s, quarters):
    stamp = "".join(swapped("%02d" % v) for v in (y, mo, d, h, mi, s))
    zone = int(swapped("%02d" % abs(quarters)), 16)
    if quarters < 0:
        zone |= 0x08
    return stamp + "%02X" % zone


def deliver(sender, dcs, scts, udl, ud, udh=False):
    first = 0x04 | (0x40 if udh else 0)
    return "%s%02X%s00%02X%s%02X%s" % (centre(CENTRE), first, sender, dcs, scts, udl, ud.hex().upper())


def text7(sender, scts, text):
    septets = gsm7(text)
    return deliver(sender, 0x00, scts, len(septets), pack(septets))


def concat7(sender, scts, ref, total, seq, text):
    header = bytes([5, 0, 3, ref, total, seq])      # UDHL, IE 00 (8-bit reference)
    fill = (7 - len(header) * 8 % 7) % 7
    septets = gsm7(text)
    body = pack(septets, fill)
    # The header's septets, fill included, count in the UDL.
    udl = (len(header) * 8 + fill) // 7 + len(septets)
    return deliver(sender, 0x00, scts, udl, header + body, udh=True)


def ucs2(sender, scts, text, header=b""):
    ud = header + text.encode("utf-16-be")
    return deliver(sender, 0x08, scts, len(ud), ud, udh=bool(header))


ZONE_PLUS2 = timestamp(24, 3, 5, 14, 7, 9, 8)
LONG = ["This is the first part of a long message, ",
        "the second part follows it, ",
        "and the third part ends it."]

ENTRIES = [
    ("7-bit text, +02:00", "", text7(number("+15550100123"), ZONE_PLUS2, "Hello from Simnet")),
    ("UCS-2 Cyrillic, +03:00", "",
     ucs2(number("+79161234567"), timestamp(24, 3, 5, 16, 7, 9, 12), "Привет, мир!")),
    ("8-bit data, national sender", "",
     deliver(number("5551234"), 0x04, ZONE_PLUS2, 6, bytes([0x01, 0x02, 0x7F, 0x80, 0xFE, 0xFF]))),
    ("concatenated 7-bit, reference 0x42, part 2 of 3", "",
     concat7(number("+15550100123"), timestamp(24, 3, 5, 14, 10, 0, 8), 0x42, 3, 2, LONG[1])),
    ("concatenated 7-bit, reference 0x42, part 1 of 3", "",
     concat7(number("+15550100123"), timestamp(24, 3, 5, 14, 10, 0, 8), 0x42, 3, 1, LONG[0])),
    ("concatenated 7-bit, reference 0x42, part 3 of 3", "",
     concat7(number("+15550100123"), timestamp(24, 3, 5, 14, 10, 1, 8), 0x42, 3, 3, LONG[2])),
    ("concatenated UCS-2, reference 7, part 1 of 2; part 2 never came", "",
     ucs2(number("+79161234567"), timestamp(24, 3, 6, 9, 0, 0, 12), "Часть первая, ",
          bytes([5, 0, 3, 0x07, 2, 1]))),
    ("alphanumeric sender Simnet", "",
     text7(alphanumeric("Simnet"), ZONE_PLUS2, "Your balance is 5.00")),
    ("-05:00 zone, already read", "1",
     text7(number("+12125550100"), timestamp(24, 11, 3, 8, 30, 0, -20), "Meeting at noon")),
]


def main():
    print("# SMS-DELIVER PDUs for the simulated phone's memory: simphone --inbox FILE.")
    print("# Made by tests/make_inbox_sample.py; each decodes in python3-gammu.")
    for title, stat, pdu in ENTRIES:
        gammu.DecodePDU(bytes.fromhex(pdu), SMSC=True)  # raises on a bad one
        print("# " + title)
        print((stat + "," if stat else "") + pdu)


if __name__ == "__main__":
    sys.exit(main())
