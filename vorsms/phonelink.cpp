#include "phonelink.h"

#include "console.h"
#include "seriallink.h"

// The baud rate is set first. An EComPort from naming or opening the device becomes a complaint
// and false.
bool OpenPhoneLink(TComPort &port, const std::string &device)
{
    port.SetBaudRate(br115200);
    try {
        port.SetPort(device);
        port.Open();
    } catch (const EComPort &e) {
        Complain(e.what());
        return false;
    }
    return true;
}
