// Keeps PINs and PUKs out of what the phone logs: in the parameters of
// AT+CPIN=, AT^CPIN=, AT+CPWD= and AT+CLCK= each value becomes "****" up to
// the end of the line, so `AT+CPIN="1234"` is logged as `AT+CPIN="****"`.
// One of these follows one direction of the line, whose bytes come in
// pieces cut anywhere; MaskLine() does a whole command line.
#pragma once

#include <QByteArray>

namespace simphone {

class TPinMask {
public:
    // The bytes as they may be logged; what is held back inside a value
    // comes out (as "****") with the quote, comma or line end after it.
    QByteArray Feed(const QByteArray &bytes);
    static QByteArray MaskLine(const QByteArray &line);

private:
    void Take(char c, QByteArray &out);

    QByteArray recent_;     // the last characters of the line, to find a command
    bool inSecret_ = false;  // after the "=" of such a command, before the line ends
    bool atStart_ = false;   // nothing after the "=" yet
    bool held_ = false;      // characters of a value held back
};

}  // namespace simphone
