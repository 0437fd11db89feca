/*
 * Holds the fixed help and version texts the command line prints.
 */
#include "usage.h"

// The text names four commands, their options and the exit statuses 0, 1 and 2; nothing here reads
// the options, so a change to a command or option needs this text changed to match.
std::string UsageText()
{
    // Adjacent literals join into one string at compile time; every line, the last included, ends
    // with a newline, so the text is printed as it is.
    return
        "Usage: vorsms ports\n"
        "  or:  vorsms send --port DEV [--centre DIGITS] --to DIGITS [--to DIGITS]... [--no-signature] TEXT\n"
        "  or:  vorsms query --port DEV ITEM\n"
        "  or:  vorsms decode [--with-centre|--tpdu] HEX\n"
        "Send SMS through a GSM phone on a serial line, ask the phone about itself,\n"
        "or read an SMS PDU field by field.\n"
        "\n"
        "Commands:\n"
        "  ports     list the serial ports the window's Search finds, one a line,\n"
        "            with the paths in VORSEND_EXTRA_PORTS\n"
        "  send      send TEXT to each --to number, one SMS each, in PDU mode;\n"
        "            TEXT '-' reads it from standard input (UTF-8, a final line\n"
        "            break dropped)\n"
        "  query     print the phone's answer about ITEM: maker, model, imei,\n"
        "            battery, operator, clock or centre\n"
        "  decode    print each field of an SMS-SUBMIT or SMS-DELIVER PDU given in\n"
        "            hex ('-' reads it from standard input); octets are counted\n"
        "            from 1, the centre part included\n"
        "\n"
        "Options:\n"
        "  -p, --port=DEV       the phone's serial device (/dev/ttyUSB0, /dev/pts/3)\n"
        "  -c, --centre=DIGITS  service centre number; none: the phone's own\n"
        "  -t, --to=DIGITS      a recipient, 1 to 15 digits; give it once for each\n"
        "      --no-signature   do not append the program's signature to the text\n"
        "      --wait=SECONDS   how long to wait for the network's answer to each\n"
        "                       message (default 60) or for the answer to a query\n"
        "                       (default 10)\n"
        "      --with-centre    decode: the PDU starts with the centre part\n"
        "      --tpdu           decode: the PDU is the bare TPDU, no centre part\n"
        "                       (without either, the centre part is tried first)\n"
        "  -q, --quiet          no progress lines on standard error\n"
        "  -h, --help           display this help and exit\n"
        "  -V, --version        output version information and exit\n"
        "\n"
        "send prints one line per recipient on standard output:\n"
        "  333 sent ref=17\n"
        "  333 failed: +CMS ERROR 330 (SMSC address unknown)\n"
        "\n"
        "Exit status:\n"
        "  0  every message sent, the answer printed, the PDU read\n"
        "  1  some message failed, the phone refused or did not answer the query,\n"
        "     the PDU is malformed\n"
        "  2  bad input or no link: nothing was written to the phone\n";
}

// Names the program as vorsms, with vorsend in parentheses, followed by the version and a newline.
std::string VersionText()
{
    // VORSMS_VERSION is used as it stands; it must be something std::string's operator+ accepts,
    // such as a string literal, or this line does not compile.
    return std::string("vorsms (vorsend) ") + VORSMS_VERSION + "\n";
}
