/*
 * Sends every message box through one replaceable sink held in a function-local static. show hands
 * the kind and text to that sink when one is set; when it is empty, it runs a modal box itself.
 */
#include "dialogs.h"

#include <QCoreApplication>
#include <QMessageBox>

namespace Dialogs {
namespace {

TSink &sink()
{
    static TSink s;
    return s;
}

void show(TKind kind, const QString &text)
{
    if (sink()) {
        sink()(kind, text);
        return;
    }
    // Only errors get the critical icon; information shows none.
    QMessageBox box(kind == TKind::Error ? QMessageBox::Critical : QMessageBox::NoIcon,
                    QCoreApplication::applicationName(), text, QMessageBox::Ok);
    box.exec();
}

}  // namespace

void SetSink(TSink s) { sink() = std::move(s); }
void ShowMessage(const QString &text) { show(TKind::Information, text); }
void ShowError(const QString &text) { show(TKind::Error, text); }

}  // namespace Dialogs
