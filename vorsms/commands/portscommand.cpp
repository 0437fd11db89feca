/*
 * Defines the ports command, which runs without a phone session: it lists serial port paths and
 * prints each as an escaped line or a one-line JSON object.
 */
#include "portscommand.h"

#include "console.h"
#include "jsonline.h"
#include "seriallink.h"

namespace {

void portsOperands(const std::vector<std::string> &operands, TWorkRequest &)
{
    if (!operands.empty())
        throw EUsage("ports takes no operand");
}

// As the window's Search lists them: sorted, the extra paths among them.
int runPorts(const TWorkRequest &r, THistory *)
{
    std::vector<std::string> ports;
    try {
        // A failure to enumerate prints nothing to standard output and exits 2; an empty list
        // prints nothing and exits 0.
        TComPort().EnumComPorts(ports);
    } catch (const EComPort &e) {
        Complain(e.what());
        return 2;
    }
    for (const std::string &port : ports)
        PrintLine(r.json ? JsonLine({{"type", "port"}, {"port", QString::fromStdString(port)}}) : ShownText(port));
    return 0;
}

}  // namespace

const TCommand PortsEntry{
    "ports",
    TWorkRequest::TKind::Ports,
    {TField::Json},
    "[--json]",
    "list the serial ports the window's Search finds, one a line,\n"
    "with the paths in VORSEND_EXTRA_PORTS; with --json one object\n"
    "a line: {\"type\":\"port\",\"port\":\"/dev/ttyUSB0\"}",
    portsOperands,
    nullptr,
    nullptr,
    runPorts,
};
