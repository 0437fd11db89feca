#include "Unit1.h"

#include <QFont>

#include "ui_Unit1.h"

TForm1::TForm1(QWidget *parent)
    : QWidget(parent), ui(std::make_unique<Ui::TForm1>())
{
    // The form's face is not installed on Linux, and fontconfig's stand-in for
    // it (DejaVu Sans) is too wide for the fixed control sizes; the condensed
    // cut fits them at the same point size. A real MS Sans Serif still wins.
    QFont::insertSubstitution(QStringLiteral("MS Sans Serif"), QStringLiteral("DejaVu Sans Condensed"));
    ui->setupUi(this);
    // A fixed place on the screen, not centred; move() places the frame.
    move(194, 112);
}

TForm1::~TForm1() = default;
