#pragma once
// LivePlaceholder: the live-view page until the live view is part of the program. No window
// plays, so none is open; a channel asked for is only logged. GUI thread only.
#include "Monitor/LivePageBase.h"

class PendingPageView;

class LivePlaceholder : public LivePageBase {
    Q_OBJECT
public:
    explicit LivePlaceholder(QWidget* parent = nullptr);

    bool HasOpenWnd() override;
    void PlayChannel(int64_t iChnlUID) override;
    void ReLayoutVideo() override;
    void ResetPage() override;
    void SetLeftBarMode(int iState) override;
    void SetPageActive(bool bActive) override;

    bool IsTourMode() const override;
    void ExitTourMode() override;
    void StopTour() override;
    void PlayChannelInWnd(int64_t iChnlUID, int iWndIndex, bool bSelectNext) override;
    void PlayAndTalk(int64_t iChnlUID) override;

    PendingPageView* View() const { return m_pView; }

public slots:
    void OnAcceptDropEvent(int iActiveType, QByteArray data) override;
    void OnRecDiskFull() override;

private:
    PendingPageView* m_pView = nullptr;
};
