// Opens the phone's serial line as the window does (115200 8N1).
#pragma once

#include <string>

class TComPort;

// False, with the serial layer's error on standard error, when the device
// cannot be opened.
bool OpenPhoneLink(TComPort &port, const std::string &device);
