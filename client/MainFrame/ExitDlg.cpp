/*
 * Builds the question shown when the main window is closed and turns the answer into settings and
 * three result flags. The constructor lays out a fixed card and presets the widgets from QSystem.
 * Each showing clears the flags in showEvent; OnOKClicked or OnCancelClicked then sets them and
 * hides the dialog. A caller reads them after the dialog has gone, through the accessors.
 */
#include "MainFrame/ExitDlg.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "Common/TranslucentWindow.h"
#include "KTGui/KTNormalPushButton.h"
#include "System/QSystem.h"

ExitDlg::ExitDlg(QWidget* parent) : QDlgSkin(parent)
{
    // A name that the base class has already given is kept.
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("ExitDlg"));
    setWindowTitle(QStringLiteral("ExitDlg"));
    setWindowModality(Qt::NonModal);
    setFixedSize(420, 270);

    auto* outer = new QHBoxLayout(this);
    outer->setObjectName(QStringLiteral("horizontalLayout_3"));
    outer->setSpacing(0);
    outer->setContentsMargins(10, 10, 10, 10);
    m_pWgtBG = new QWidget(this);
    m_pWgtBG->setObjectName(QStringLiteral("wgtBG"));
    outer->addWidget(m_pWgtBG);
    auto* card = new QVBoxLayout(m_pWgtBG);
    card->setObjectName(QStringLiteral("verticalLayout_2"));
    card->setSpacing(0);
    card->setContentsMargins(0, 0, 0, 20);

    auto* frameTop = new QFrame(m_pWgtBG);
    frameTop->setObjectName(QStringLiteral("frameTop"));
    frameTop->setFixedHeight(70);
    frameTop->setFrameShape(QFrame::StyledPanel);
    frameTop->setFrameShadow(QFrame::Raised);
    auto* top = new QHBoxLayout(frameTop);
    top->setObjectName(QStringLiteral("horizontalLayout_4"));
    top->setSpacing(0);
    top->setContentsMargins(30, 30, 30, 0);
    m_pLabTitle = new QLabel(frameTop);
    m_pLabTitle->setObjectName(QStringLiteral("labTitle"));
    m_pLabTitle->setFixedSize(120, 33);
    top->addWidget(m_pLabTitle);
    top->addStretch();
    m_pBtnClose = new QPushButton(frameTop);
    m_pBtnClose->setObjectName(QStringLiteral("btnClose"));
    m_pBtnClose->setFixedSize(20, 20);
    top->addWidget(m_pBtnClose);
    card->addWidget(frameTop);
    // The two expanding spacers share the spare height. With the margins set here it is 270 - 20 -
    // 70 - 55 - 40 - 20 = 65 pixels, about half above the radio buttons and half below.
    card->addSpacerItem(new QSpacerItem(20, 10, QSizePolicy::Minimum, QSizePolicy::Expanding));

    auto* choices = new QHBoxLayout;
    choices->setObjectName(QStringLiteral("horizontalLayout_2"));
    choices->setSpacing(6);
    choices->setContentsMargins(30, 0, 0, 0);
    auto* radios = new QVBoxLayout;
    radios->setObjectName(QStringLiteral("verticalLayout"));
    radios->setSpacing(15);
    m_pChkMin = new QRadioButton(QCoreApplication::translate("ExitDlg", "Min to system tray"), m_pWgtBG);
    m_pChkMin->setObjectName(QStringLiteral("chkMin"));
    m_pChkQuit = new QRadioButton(QCoreApplication::translate("ExitDlg", "Close client"), m_pWgtBG);
    m_pChkQuit->setObjectName(QStringLiteral("chkQuit"));
    // Both buttons have m_pWgtBG as parent, which makes them exclusive: checking one unchecks the
    // other without a button group.
    for (QRadioButton* radio : {m_pChkMin, m_pChkQuit}) {
        radio->setFixedHeight(20);
        radio->setCursor(Qt::PointingHandCursor);
        radios->addWidget(radio);
    }
    choices->addLayout(radios);
    choices->addStretch();
    card->addLayout(choices);
    card->addSpacerItem(new QSpacerItem(20, 10, QSizePolicy::Minimum, QSizePolicy::Expanding));

    auto* bottom = new QHBoxLayout;
    bottom->setObjectName(QStringLiteral("horizontalLayout"));
    bottom->setSpacing(0);
    bottom->setContentsMargins(30, 0, 30, 0);
    m_pChkNeverNotify = new QCheckBox(QCoreApplication::translate("ExitDlg", "No prompt"), m_pWgtBG);
    m_pChkNeverNotify->setObjectName(QStringLiteral("chkNeverNotify"));
    m_pChkNeverNotify->setCursor(Qt::PointingHandCursor);
    bottom->addWidget(m_pChkNeverNotify);
    m_pBtnOK = new KTGUI::KTNormalPushButton(m_pWgtBG);
    m_pBtnOK->setObjectName(QStringLiteral("btnOK"));
    m_pBtnOK->setFixedSize(120, 40);
    m_pBtnOK->setText(QCoreApplication::translate("ExitDlg", "OK"));
    bottom->addWidget(m_pBtnOK);
    card->addLayout(bottom);

    m_pBtnOK->setCursor(Qt::PointingHandCursor);
    m_pBtnClose->setCursor(Qt::PointingHandCursor);
    connect(m_pBtnOK, &QPushButton::clicked, this, &ExitDlg::OnOKClicked);
    connect(m_pBtnClose, &QPushButton::clicked, this, &ExitDlg::OnCancelClicked);
    // One button must start checked; the stored choice below may move the mark to the other.
    m_pChkMin->setChecked(true);
    setWindowFlags(windowFlags() | Qt::Dialog);
    SetMoveTarget(this, true);
    SetDrawBorder(false);
    TranslucentWindow::Apply(this);
    TranslucentWindow::GiveShadow(m_pWgtBG, 14);
    m_pBtnClose->setText(QString(QChar(0xE696)));
    m_pBtnClose->setToolTip(QCoreApplication::translate("QObject", "Close"));
    m_pLabTitle->setText(QCoreApplication::translate("ExitDlg", "Ask to exit"));

    // The settings are read once, here. Later showings of the same dialog keep the marks the user
    // last left on the widgets.
    const QSystem* system = QSystem::Instance();
    if (system->DefaultExitChoice != 0)
        m_pChkQuit->setChecked(true);
    // The box and the setting are opposites: a ticked "No prompt" stands for AskExitChoice false.
    m_pChkNeverNotify->setChecked(!system->AskExitChoice);
}

void ExitDlg::showEvent(QShowEvent* event)
{
    // A showing that the system ends (no button) must not report the previous showing's choice.
    m_bAccepted = false;
    m_bNoPrompt = false;
    m_bCloseClient = false;
    QDlgSkin::showEvent(event);
}

// Reads the widgets into the flags and copies them to QSystem. "Close client" with "No prompt"
// ticked gives DefaultExitChoice 1 and AskExitChoice false. hide() comes last, so whoever reacts
// to the dialog going away finds the results complete.
void ExitDlg::OnOKClicked()
{
    m_bNoPrompt = m_pChkNeverNotify->isChecked();
    m_bCloseClient = m_pChkQuit->isChecked();
    QSystem* system = QSystem::Instance();
    system->AskExitChoice = !m_bNoPrompt;
    system->DefaultExitChoice = m_bCloseClient ? 1 : 0;
    m_bAccepted = true;
    hide();
}

// Only the accepted flag needs setting; the other two are still false from showEvent, and QSystem
// is not touched.
void ExitDlg::OnCancelClicked()
{
    m_bAccepted = false;
    hide();
}
