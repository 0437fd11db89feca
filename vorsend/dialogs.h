// The program's one place for modal message boxes: the error handler that
// every event handler's failure ends in, and the plain message box.
#pragma once

#include <QString>

#include <exception>
#include <functional>

namespace Dialogs {

enum class TKind { Error, Information };

// Where boxes go. The default shows a modal QMessageBox with an OK button,
// titled with the application's name; tests install a recorder instead.
using TSink = std::function<void(TKind kind, const QString &text)>;
void SetSink(TSink sink);  // an empty sink restores the default

void ShowMessage(const QString &text);
void ShowError(const QString &text);

// Runs one event handler. Whatever it throws ends it here and is shown as an
// error: nothing may unwind into Qt's event dispatch.
template <class Handler>
void Guard(Handler &&handler) noexcept
{
    try {
        handler();
    } catch (const std::exception &e) {
        ShowError(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        ShowError(QStringLiteral("Unknown error"));
    }
}

}  // namespace Dialogs
