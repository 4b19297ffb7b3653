/*
 * Stands in the live view's place with a PendingPageView in mode 0. Left-bar states are handed to
 * the view's device tree and the view's commands are emitted again as the page's own signal.
 * Requests to play, talk or drop are logged and dropped, and the layout, reset and tour calls do
 * nothing, since no playing state exists.
 */
#include "Monitor/Placeholders/LivePlaceholder.h"

#include <QVBoxLayout>

#include "Monitor/Placeholders/PendingPageView.h"
#include "vtl/DPrintLog.h"

LivePlaceholder::LivePlaceholder(QWidget* parent) : LivePageBase(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_pView = new PendingPageView(0, tr("Live view is not available in this version yet."), this);
    layout->addWidget(m_pView);
    connect(m_pView, &PendingPageView::SignalViewCommon, this, &LivePageBase::SignalViewCommon);
}

// Constant, as no call here ever opens a window; callers can ask at any time.
bool LivePlaceholder::HasOpenWnd()
{
    return false;
}

void LivePlaceholder::PlayChannel(int64_t iChnlUID)
{
    VTL_LOG("LivePlaceholder::PlayChannel", 4, "no live view to play channel %lld", static_cast<long long>(iChnlUID));
}

void LivePlaceholder::ReLayoutVideo() {}

void LivePlaceholder::ResetPage() {}

// The left bar here is just the device tree, so the mode is passed on as its tree state.
void LivePlaceholder::SetLeftBarMode(int iState)
{
    m_pView->SetTreeState(iState);
}

void LivePlaceholder::SetPageActive(bool /*bActive*/) {}

// PlayChannelInWnd and the others never start a tour, so ExitTourMode and StopTour have nothing to
// end.
bool LivePlaceholder::IsTourMode() const
{
    return false;
}

void LivePlaceholder::ExitTourMode() {}

void LivePlaceholder::StopTour() {}

void LivePlaceholder::PlayChannelInWnd(int64_t iChnlUID, int iWndIndex, bool /*bSelectNext*/)
{
    VTL_LOG("LivePlaceholder::PlayChannelInWnd", 4, "no live view to play channel %lld in window %d",
            static_cast<long long>(iChnlUID), iWndIndex);
}

void LivePlaceholder::PlayAndTalk(int64_t iChnlUID)
{
    VTL_LOG("LivePlaceholder::PlayAndTalk", 4, "no live view to talk on channel %lld", static_cast<long long>(iChnlUID));
}

void LivePlaceholder::OnAcceptDropEvent(int iActiveType, QByteArray data)
{
    // The byte count is narrowed to int to match %d.
    VTL_LOG("LivePlaceholder::OnAcceptDropEvent", 4, "drop of kind %d (%d bytes) ignored", iActiveType,
            static_cast<int>(data.size()));
}

void LivePlaceholder::OnRecDiskFull() {}
