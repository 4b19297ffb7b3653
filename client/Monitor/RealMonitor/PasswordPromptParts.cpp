/*
 * Builds the window look and the two overlaid field buttons that the password prompts share. The
 * buttons are created at fixed places as children of the dialog, not of the field, so PlaceButtons
 * has to move them once the layout has settled the row.
 */
#include "Monitor/RealMonitor/PasswordPromptParts.h"

#include <QObject>
#include <QPoint>
#include <QPushButton>
#include <QRect>

#include "Common/PwdInputDlg.h"
#include "Common/TranslucentWindow.h"

namespace PasswordPromptParts {

namespace {

QPushButton* MakeButton(QWidget* dialog, const char* name, ushort glyph, int x)
{
    auto* button = new QPushButton(QString(QChar(glyph)), dialog);
    button->setObjectName(QString::fromLatin1(name));
    button->setGeometry(x, 128, 20, 20);
    button->setCursor(Qt::PointingHandCursor);
    button->setFocusPolicy(Qt::NoFocus);  // typing stays in the field
    return button;
}

}  // namespace

void SetUpWindow(PwdInputDlg* dialog, QWidget* background)
{
    dialog->SetMoveTarget(dialog, true);
    dialog->setModal(true);
    // Changing the flags of a visible window hides it in Qt, so this belongs before the dialog is
    // shown.
    dialog->setWindowFlags(dialog->windowFlags() | Qt::Dialog | Qt::FramelessWindowHint);
    TranslucentWindow::Apply(dialog);
    dialog->SetDrawBorder(false);
    TranslucentWindow::GiveShadow(background, 8);
}

QPushButton* MakeClearButton(QWidget* dialog)
{
    QPushButton* button = MakeButton(dialog, "m_btnClear", kGlyphClear, 316);
    button->setToolTip(QObject::tr("Clear"));
    button->hide();
    return button;
}

QPushButton* MakeModeButton(QWidget* dialog)
{
    // Starts with the glyph that ModeGlyph(false) returns, matching the unchecked state.
    QPushButton* button = MakeButton(dialog, "m_pBtnPwdMode", kGlyphHidden, 348);
    button->setCheckable(true);
    button->setChecked(false);
    return button;
}

void PlaceButtons(QWidget* field, QPushButton* clear, QPushButton* mode)
{
    QWidget* dialog = clear->parentWidget();
    // The row is mapped to dialog coordinates because the buttons are the dialog's children; the
    // field must lie somewhere inside that dialog.
    const QRect row(field->mapTo(dialog, QPoint(0, 0)), field->size());
    // One more than QRect::right(). A row ending at 380 puts the buttons at 316 and 348.
    const int right = row.x() + row.width();
    clear->move(right - 64, row.y() + 16);
    mode->move(right - 32, row.y() + 16);
}

QString ModeGlyph(bool bShown)
{
    return QString(QChar(bShown ? kGlyphShown : kGlyphHidden));
}

}  // namespace PasswordPromptParts
