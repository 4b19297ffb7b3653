/*
 * Lays out a device tree on the left and a centred note on the right, for pages that have no
 * content of their own. The owner's mode goes to the panel once, at construction; later tree
 * states pass through SetTreeState, and the panel's commands leave through SignalViewCommon.
 */
#include "Monitor/Placeholders/PendingPageView.h"

#include <QHBoxLayout>
#include <QLabel>

#include "Common/DeviceListPanel/DeviceListPanel.h"
#include "Common/DeviceListPanel/NoneDeviceDlg.h"

namespace {
constexpr int kTreeWidth = 242;
}

PendingPageView::PendingPageView(int iMode, const QString& strNote, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("wgtPendingPage"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_pPanel = new DeviceListPanel(this);
    m_pPanel->setObjectName(QStringLiteral("wgtDeviceListPanel"));
    m_pPanel->setFixedWidth(kTreeWidth);
    m_pPanel->Init(iMode);
    layout->addWidget(m_pPanel);

    m_pNote = new QLabel(strNote, this);
    m_pNote->setObjectName(QStringLiteral("lblPendingPage"));
    m_pNote->setAlignment(Qt::AlignCenter);
    m_pNote->setWordWrap(true);
    // Only the note stretches: at a width of 1000 the tree keeps its 242 and the note gets 758.
    layout->addWidget(m_pNote, 1);

    // Queued, as the page's left bar passes them on.
    connect(m_pPanel, &DeviceListPanel::SignalViewCommon, this, &PendingPageView::SignalViewCommon,
            Qt::QueuedConnection);
}

void PendingPageView::SetTreeState(int iState)
{
    m_pPanel->SetTreeState(iState);
}
