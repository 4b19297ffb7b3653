#pragma once
// PlaybackPlaceholder: the record-playback page until playback is part of the program. Nothing
// downloads, so nothing is ever kept from the caller. GUI thread only.
#include "Monitor/PlaybackPageBase.h"

class PendingPageView;

class PlaybackPlaceholder : public PlaybackPageBase {
    Q_OBJECT
public:
    explicit PlaybackPlaceholder(QWidget* parent = nullptr);

    bool CheckDownloadTasks() override;
    void InitTreeState(int iState) override;
    void Reset() override;
    void SetActive(bool bActive) override;
    void UpdatePopupPosition() override;

    PendingPageView* View() const { return m_pView; }

public slots:
    void OnRecDiskFull() override;

private:
    PendingPageView* m_pView = nullptr;
};
