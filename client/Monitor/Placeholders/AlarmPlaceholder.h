#pragma once
// AlarmPlaceholder: the alarm-message page until the alarm view is part of the program. Alarms
// handed to it are only logged. GUI thread only.
#include "Monitor/AlarmPageBase.h"

class PendingPageView;

class AlarmPlaceholder : public AlarmPageBase {
    Q_OBJECT
public:
    explicit AlarmPlaceholder(QWidget* parent = nullptr);

    void AddAlarmMessage(const MessageInfo_t& msg) override;
    void InitTreeState(int iState) override;
    void OpenAlarmMessage(int64_t iChnlUID, QString strMessageId, QString strToken, int64_t iAlarmTime) override;
    void Reset() override;
    void SetActive(bool bActive) override;
    void UpdatePopupPosition() override;

    PendingPageView* View() const { return m_pView; }

public slots:
    void OnRecDiskFull() override;

private:
    PendingPageView* m_pView = nullptr;
};
