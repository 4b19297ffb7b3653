/*
 * Fills the page with the pending-page view in place of record playback. Tree states go straight
 * to that view, its commands leave through this page's own SignalViewCommon, and the calls for
 * reset, activation, popup position and a full disk do nothing.
 */
#include "Monitor/Placeholders/PlaybackPlaceholder.h"

#include <QVBoxLayout>

#include "Monitor/Placeholders/PendingPageView.h"

PlaybackPlaceholder::PlaybackPlaceholder(QWidget* parent) : PlaybackPageBase(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_pView = new PendingPageView(1, tr("Record playback is not available in this version yet."), this);
    layout->addWidget(m_pView);
    connect(m_pView, &PendingPageView::SignalViewCommon, this, &PlaybackPageBase::SignalViewCommon);
}

bool PlaybackPlaceholder::CheckDownloadTasks()
{
    return false;
}

void PlaybackPlaceholder::InitTreeState(int iState)
{
    m_pView->SetTreeState(iState);
}

void PlaybackPlaceholder::Reset() {}

void PlaybackPlaceholder::SetActive(bool /*bActive*/) {}

void PlaybackPlaceholder::UpdatePopupPosition() {}

void PlaybackPlaceholder::OnRecDiskFull() {}
