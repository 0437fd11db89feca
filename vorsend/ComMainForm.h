// The main window: every control of the three pages, the serial port object
// and one handler per control event.
#pragma once

#include <QWidget>

#include <memory>
#include <string>

#include "seriallink.h"

namespace Ui { class TForm1; }
class QPushButton;
class TLogView;
class TModemSession;
struct TSendReport;

// Modem state shared by the command, display and send handlers. All of them
// run on the GUI thread, so no lock is needed. A handler that shows a modal
// message box runs a nested event loop, and the receive handler can run while
// it waits there; every handler writes these before such a box, never after.
extern std::string LastCommand;   // the most recent command, stored before it is written
extern std::string ResponseMode;  // reply filter: "", "hard" or "info"; sticky
extern std::string LastResponse;  // the latest received chunk, after filtering

class TForm1 : public QWidget {
    Q_OBJECT
public:
    explicit TForm1(QWidget *parent = nullptr);
    ~TForm1() override;

    TComPort *ComPort;
    TModemSession *Session;  // the exchanges that wait for the phone's answers

    void FormCreate();

    // Communication page
    void Button23Click();    // Search
    void ComboBox2Change();  // device selector
    void Button24Click();    // Communicate

    // Send SMS page: modem commands
    void Button35Click();  // AT+CSCA?
    void Button17Click();  // AT+GMI
    void Button31Click();  // AT+COPS?
    void Button18Click();  // AT+GMM
    void Button32Click();  // AT+CCLK?
    void Button19Click();  // AT+CBC
    void Button14Click();  // AT+CGSN
    void Button15Click();  // ATD<number>;
    void Button16Click();  // ATH
    void Button22Click();  // AT+CLIP=1
    void Button27Click();  // AT+CRC=1
    void Button28Click();  // AT+CNMI=2,1,0,0,0
    void Button29Click();  // AT+CMGF=0

    // Replies and their display
    void ComPortRxChar(QObject *Sender, int Count);
    void ComPortLinkFault(const EComPort &Error);
    void Button2Click();  // Clear

    void Button38Click();  // Send Message

private:
    void SendCommand(const std::string &command);
    void SendCommand(const std::string &mode, const std::string &command);
    void BindEvents();
    void RefuseWhileSending(const QPushButton *button) const;
    void SendFinished(const std::string &text, const TSendReport &report);
    QString FirstDisplayedLineOfMessage() const;
    std::string ComposeMessage(QString &notInWindows1252) const;
    void CheckBeforeSending(const std::string &text, const QString &notInWindows1252) const;

    std::unique_ptr<Ui::TForm1> ui;
    TLogView *ResponseLog = nullptr;  // RichEdit2, owned by it
    TLogView *ModemLog = nullptr;     // Memo2, owned by it
};
