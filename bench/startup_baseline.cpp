// Start-up of a bare Qt Widgets window holding as many plain widgets of the
// same kinds as the main window: a page control of three pages, 17 buttons,
// 6 labels, 5 one-line boxes, 3 plain-text boxes, one rich-text box and two
// drop-down boxes, at their default settings.
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTextEdit>
#include <QVBoxLayout>

#include "firstpaint.h"

int main(int argc, char *argv[])
{
    const std::int64_t since = TFirstPaint::SinceFromArgs(argc, argv);
    QApplication app(argc, argv);

    QWidget window;
    window.resize(761, 509);
    auto *layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *tabs = new QTabWidget;
    layout->addWidget(tabs);
    QWidget *pages[3];
    for (int p = 0; p < 3; ++p) {
        pages[p] = new QWidget;
        tabs->addTab(pages[p], QStringLiteral("Page %1").arg(p + 1));
    }
    // Controls in a column on the left of each page, text boxes on the right.
    int y[3][2] = {{8, 8}, {8, 8}, {8, 8}};
    const auto place = [&](int page, QWidget *w, int x, int height) {
        int &top = y[page][x > 100];
        w->setParent(pages[page]);
        w->setGeometry(x, top, x > 100 ? 480 : 150, height);
        top += height + 4;
    };
    for (int i = 0; i < 17; ++i)
        place(i % 2, new QPushButton(QStringLiteral("Button %1").arg(i + 1)), 16, 25);
    for (int i = 0; i < 6; ++i)
        place(2, new QLabel(QStringLiteral("Label %1").arg(i + 1)), 16, 19);
    for (int i = 0; i < 5; ++i)
        place(2, new QLineEdit, 16, 21);
    for (int i = 0; i < 2; ++i)
        place(2, new QComboBox, 16, 21);
    place(0, new QPlainTextEdit, 200, 200);
    place(0, new QPlainTextEdit, 200, 200);
    place(1, new QPlainTextEdit, 200, 100);
    place(1, new QTextEdit, 200, 200);

    TFirstPaint probe(&window, since);
    window.show();
    return app.exec();
}
