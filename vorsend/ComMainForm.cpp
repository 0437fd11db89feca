#include "ComMainForm.h"

#include "ui_ComMainForm.h"

#include <QPlainTextDocumentLayout>
#include <QScreen>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextLayout>

#include <stdexcept>
#include <vector>

#include "Unit3.h"
#include "ansitext.h"
#include "dialogs.h"
#include "logview.h"
#include "modemsession.h"
#include "sendplan.h"
#include "smscheck.h"
#include "textfilters.h"

std::string LastCommand;
std::string ResponseMode;
std::string LastResponse;

namespace {

const char *const Separator = "-----------------------";

// A received chunk as display text: CR LF, lone CR and lone LF each start a
// new line, as they would in a memo.
QString DisplayText(const std::string &chunk)
{
    QString s = FromAnsi(chunk);
    s.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    s.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return s;
}

// Between one recipient box and the next, whether or not either sent.
constexpr TMillis PauseBetweenRecipients = 10;

}  // namespace

TForm1::TForm1(QWidget *parent)
    : QWidget(parent), ComPort(new TComPort(this)), Session(new TModemSession(ComPort, this)),
      ui(new Ui::TForm1)
{
    // The form's face is not installed on Linux, and fontconfig's stand-in
    // (DejaVu Sans) is too wide for the fixed control sizes; the condensed cut
    // fits them at the same point size. A real MS Sans Serif still wins.
    QFont::insertSubstitution(QStringLiteral("MS Sans Serif"), QStringLiteral("DejaVu Sans Condensed"));
    // The serial settings of the window's design; FormCreate sets the speed.
    ComPort->SetPort("COM1");
    ComPort->SetBaudRate(br1200);
    ui->setupUi(this);
    ResponseLog = new TLogView(ui->RichEdit2);
    ModemLog = new TLogView(ui->Memo2);
    if (QScreen *s = screen())
        move(s->availableGeometry().center() - rect().center());
    BindEvents();
    FormCreate();
}

TForm1::~TForm1()
{
    ComPort->Close();
}

void TForm1::BindEvents()
{
    // Every button but "Clear" writes to the phone or moves the link.
    const auto bind = [this](QPushButton *button, void (TForm1::*handler)()) {
        connect(button, &QPushButton::clicked, this, [this, button, handler] {
            Dialogs::Guard([&] {
                if (button != ui->Button2)
                    RefuseWhileSending(button);
                (this->*handler)();
            });
        });
    };
    bind(ui->Button23, &TForm1::Button23Click);
    bind(ui->Button24, &TForm1::Button24Click);
    bind(ui->Button35, &TForm1::Button35Click);
    bind(ui->Button17, &TForm1::Button17Click);
    bind(ui->Button31, &TForm1::Button31Click);
    bind(ui->Button18, &TForm1::Button18Click);
    bind(ui->Button32, &TForm1::Button32Click);
    bind(ui->Button19, &TForm1::Button19Click);
    bind(ui->Button14, &TForm1::Button14Click);
    bind(ui->Button15, &TForm1::Button15Click);
    bind(ui->Button16, &TForm1::Button16Click);
    bind(ui->Button22, &TForm1::Button22Click);
    bind(ui->Button27, &TForm1::Button27Click);
    bind(ui->Button28, &TForm1::Button28Click);
    bind(ui->Button29, &TForm1::Button29Click);
    bind(ui->Button2, &TForm1::Button2Click);
    bind(ui->Button38, &TForm1::Button38Click);
    connect(ui->ComboBox2, &QComboBox::currentIndexChanged, this,
            [this] { Dialogs::Guard([&] { ComboBox2Change(); }); });
    ComPort->OnRxChar = [this](QObject *sender, int count) {
        Dialogs::Guard([&] { ComPortRxChar(sender, count); });
    };
    ComPort->OnLinkFault = [this](const EComPort &error) {
        Dialogs::Guard([&] { ComPortLinkFault(error); });
    };
    // A command line the stuck line never took, after its button returned.
    Session->OnWriteFailed = [](const EComPort &error) { Dialogs::Guard([&] { throw error; }); };
}

// While a message is on its way the phone is in the middle of an exchange:
// a command line written now would be taken as part of it, or abort it.
void TForm1::RefuseWhileSending(const QPushButton *button) const
{
    if (Session->Sending())
        throw std::runtime_error(("\"" + button->text() + "\" cannot be used while a message is being sent: "
                                  "a command written to the phone now would break the exchange. "
                                  "Wait until the send has finished.").toStdString());
}

void TForm1::FormCreate()
{
    ComPort->SetBaudRate(br115200);
}

// ---- device search and selection -------------------------------------------

void TForm1::Button23Click()
{
    ui->Memo1->clear();
    ui->Memo1->appendPlainText(Separator);
    ui->Memo1->appendPlainText("Searching Installed GSM");

    std::vector<std::string> ports;
    ComPort->EnumComPorts(ports);
    ui->ComboBox1->clear();
    for (const std::string &p : ports)
        ui->ComboBox1->addItem(QString::fromStdString(p));

    const int n = int(ports.size());
    ui->Memo1->appendPlainText("Number Of GSM Found = " + QString::number(n));
    ui->Memo1->appendPlainText(Separator);

    ui->ComboBox2->clear();
    for (int i = 1; i <= n; ++i)
        ui->ComboBox2->addItem("GSM " + QString::number(i));
    if (n > 0)
        ui->ComboBox2->setCurrentIndex(0);

    ui->Memo1->appendPlainText("Checking Availability");
    for (int i = 1; i <= n; ++i) {
        ComPort->SetPort(ui->ComboBox1->itemText(i - 1).toStdString());
        const QString gsm = "GSM " + QString::number(i);
        ui->Memo1->appendPlainText(ComPort->Connected() ? gsm + " Indisponible" : gsm + " Available ");
    }
    ui->Memo1->appendPlainText(Separator);
    ui->Memo1->appendPlainText("Finished");
    ui->Memo1->appendPlainText(Separator);
}

void TForm1::ComboBox2Change()
{
    ui->ComboBox1->setCurrentIndex(ui->ComboBox2->currentIndex());
}

void TForm1::Button24Click()
{
    ComPort->SetPort(ui->ComboBox1->currentText().toStdString());
    ComPort->Open();
    SendCommand("hard", "AT+GMI\r");
    SendCommand("hard", "AT+GMM\r");
}

// ---- modem commands --------------------------------------------------------

void TForm1::SendCommand(const std::string &command)
{
    LastCommand = command;
    ComPort->WriteStr(LastCommand);
    Session->CommandWritten();
}

void TForm1::SendCommand(const std::string &mode, const std::string &command)
{
    ResponseMode = mode;
    SendCommand(command);
}

void TForm1::Button35Click() { SendCommand("info", "AT+CSCA?\r"); }
void TForm1::Button17Click() { SendCommand("hard", "AT+GMI\r"); }
void TForm1::Button31Click() { SendCommand("info", "AT+COPS?\r"); }
void TForm1::Button18Click() { SendCommand("hard", "AT+GMM\r"); }
void TForm1::Button32Click() { SendCommand("info", "AT+CCLK?\r"); }
void TForm1::Button19Click() { SendCommand("AT+CBC\r"); }
void TForm1::Button14Click() { SendCommand("AT+CGSN\r"); }
void TForm1::Button16Click() { SendCommand("ATH\r"); }
void TForm1::Button22Click() { SendCommand("AT+CLIP=1\r"); }
void TForm1::Button27Click() { SendCommand("AT+CRC=1\r"); }
void TForm1::Button28Click() { SendCommand("AT+CNMI=2,1,0,0,0\r"); }
void TForm1::Button29Click() { SendCommand("AT+CMGF=0\r"); }

void TForm1::Button15Click()
{
    // The number goes out as typed; only a character that cannot be put on the
    // line at all is refused, rather than dialled as something else.
    QString unmappable;
    const std::string number = ToAnsi(ui->Edit5->text(), unmappable);
    if (!unmappable.isEmpty())
        throw std::runtime_error(("The number to call holds characters that cannot be sent to the phone: "
                                  + unmappable).toStdString());
    // A CR would end the command line early and let the rest run as a command
    // of its own; Ctrl-Z and ESC end a PDU prompt. None belongs in a number.
    for (unsigned char c : number)
        if (c < 32)
            throw std::runtime_error("The number to call holds a control character (code " +
                                     std::to_string(int(c)) + "), which would end the dial command "
                                     "early: nothing was written.");
    SendCommand("ATD" + number + ";\r");
}

// ---- replies ---------------------------------------------------------------

void TForm1::ComPortRxChar(QObject *, int Count)
{
    const std::string chunk = ComPort->ReadStr(Count);
    LastResponse = chunk;
    if (ResponseMode == "hard")
        LastResponse = StripLineBreaks(LastResponse);
    if (ResponseMode == "info") {
        LastResponse = StripLineBreaks(LastResponse);
        LastResponse = ExtractBetween(LastResponse, '"', '"');
    }
    if (LastResponse != "OK") {
        const QString line = DisplayText(LastResponse);
        ResponseLog->AddLine(line);
        ModemLog->AddLine(line);
    }
}

void TForm1::ComPortLinkFault(const EComPort &Error)
{
    // One report: the fault, and what became of a send it cut short.
    if (Session->Sending())
        throw std::runtime_error(DescribeFailedSend(Session->Abandon(Error.what()), Session->Times()));
    throw Error;
}

void TForm1::Button2Click()
{
    ResponseLog->Clear();
    ModemLog->Clear();
}

// ---- sending ---------------------------------------------------------------

QString TForm1::FirstDisplayedLineOfMessage() const
{
    QPlainTextEdit *memo = ui->Memo3;
    const QTextBlock first = memo->document()->firstBlock();
    const QString paragraph = first.text();
    if (paragraph.isEmpty())
        return {};
    // The box's own line breaks, once it has been laid out at its width. A
    // plain-text box keeps that width in its layout, not in the document;
    // before the box is first shown its lines are laid out unbounded.
    if (auto *layout = qobject_cast<QPlainTextDocumentLayout *>(memo->document()->documentLayout())) {
        layout->ensureBlockLayout(first);
        const QTextLayout *lines = first.layout();
        if (lines && lines->lineCount() > 0 && lines->lineAt(0).width() <= memo->viewport()->width()) {
            const QTextLine line = lines->lineAt(0);
            return paragraph.mid(line.textStart(), line.textLength());
        }
    }
    // Not shown yet (another page is in front): break the paragraph the way
    // the box will, at the width its text gets inside frame and scroll bar.
    const int width = memo->width() - 2 * memo->frameWidth() - memo->verticalScrollBar()->sizeHint().width()
                      - 2 * int(memo->document()->documentMargin());
    QTextLayout lines(paragraph, memo->font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    lines.setTextOption(option);
    lines.beginLayout();
    QTextLine line = lines.createLine();
    line.setLineWidth(qMax(1, width));
    lines.endLayout();
    return paragraph.left(line.textLength());
}

std::string TForm1::ComposeMessage(QString &notInWindows1252) const
{
    return ToAnsi(FirstDisplayedLineOfMessage(), notInWindows1252) + MessageSignature;
}

// Refuses, before any byte is written, what the phone would otherwise get as
// a different number or a different text.
void TForm1::CheckBeforeSending(const std::string &text, const QString &notInWindows1252) const
{
    // Windows-1252 first: a character it lacks never reaches the encoder.
    const QString refusal = CharacterRefusal(notInWindows1252, text);
    if (!refusal.isEmpty())
        throw std::runtime_error(refusal.toStdString());
    // The user-data length the PDU would carry: escape pairs count twice.
    const int septets = EncodeUserData(text).septets;
    if (septets > MaxSeptets)
        throw std::runtime_error("The message is too long: with its signature it takes " +
                                 std::to_string(septets) + " characters of the GSM alphabet, and one SMS "
                                 "holds at most " + std::to_string(MaxSeptets) +
                                 " (each of ^ { } \\ [ ~ ] | and the euro sign counts twice).\n"
                                 "Nothing was sent.");

    const auto refuse = [](const QLabel *label, const QLineEdit *box, const char *allowed) {
        throw std::runtime_error(("\"" + label->text() + "\" holds \"" + box->text() + "\", " +
                                  allowed + "\nNothing was sent.").toStdString());
    };
    const std::string centre = ui->Edit7->text().toStdString();
    if (!centre.empty() && !IsDialableNumber(centre))
        refuse(ui->Label14, ui->Edit7,
               "but it must be empty or hold digits only (no leading \"+\", no blanks), at most 15.");
    const std::pair<const QLabel *, const QLineEdit *> recipients[] = {
        {ui->Label15, ui->Edit8}, {ui->Label4, ui->Edit1}, {ui->Label5, ui->Edit2}};
    for (const auto &[label, box] : recipients)
        if (!box->text().isEmpty() && !IsDialableNumber(box->text().toStdString()))
            refuse(label, box, "but it must hold digits only (no leading \"+\", no blanks), at least 1 and at most 15.");
}

void TForm1::Button38Click()
{
    QString notInWindows1252;
    const std::string text = ComposeMessage(notInWindows1252);
    CheckBeforeSending(text, notInWindows1252);

    const std::string centre = ui->Edit7->text().toStdString();
    const std::pair<const QLabel *, const QLineEdit *> recipients[] = {
        {ui->Label15, ui->Edit8}, {ui->Label4, ui->Edit1}, {ui->Label5, ui->Edit2}};
    std::vector<TSendStep> plan;
    for (int i = 0; i < 3; ++i) {
        const std::string number = recipients[i].second->text().toStdString();
        if (!number.empty()) {
            const TSubmitPdu pdu = BuildSubmitPdu(centre, number, text);
            TSendStep step;
            step.sms = {recipients[i].first->text().toStdString(), number, pdu.pdu, pdu.octetCount};
            plan.push_back(std::move(step));
        }
        if (i < 2) {
            TSendStep pause;
            pause.kind = TSendStep::TKind::Pause;
            pause.pauseMs = PauseBetweenRecipients;
            plan.push_back(pause);
        }
    }
    Session->Send(std::move(plan), [this, text](const TSendReport &report) {
        Dialogs::Guard([&] { SendFinished(text, report); });
    });
}

// The text when every filled-in box got its message; otherwise one error that
// names each box with the phone's answer.
void TForm1::SendFinished(const std::string &text, const TSendReport &report)
{
    if (!report.AllSent())
        throw std::runtime_error(DescribeFailedSend(report, Session->Times()));
    Dialogs::ShowMessage(FromAnsi(text));
}
