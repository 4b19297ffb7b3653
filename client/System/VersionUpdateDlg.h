#pragma once
// The version-update dialog, as far as the sign-in needs it: it asks the user manager for the
// latest version and reports the answer by SignalQueryInfoCallback; ShowAtCenter shows it over a
// rectangle. Its page with the release notes and the download comes with the settings dialogs.
//
// GUI thread, except OnLogicEvent (bus thread), which only takes its own sequence numbers out of
// the pending list under the lock and emits a queued signal.
#include <QList>
#include <QMutex>
#include <QRect>
#include <QString>

#include "Common/QDlgSkin.h"
#include "IZRLogicObserver.h"

class QLabel;

class VersionUpdateDlg : public QDlgSkin, public ZRLogic::IZRLogicObserver {
    Q_OBJECT
public:
    explicit VersionUpdateDlg(QWidget* parent);
    ~VersionUpdateDlg() override;

    // Asks for the latest version (GetLatestVersion with the flag) and keeps the request's number.
    void QueryUpgradeInfo(bool bBeforeLogin);
    // Centres the dialog in `rect` (global coordinates) and shows it without blocking.
    void ShowAtCenter(QRect rect);

    int OnLogicEvent(ZRLogic::ZRLogicEvent* pEvent) override;
    int OnNotifyEvent(ZRLogic::ZRLogicEvent* pEvent) override;

    QString NewVersion() const { return m_strNewVersion; }

Q_SIGNALS:
    // (false, false, false) failed; (true, false, false) up to date; (true, true, force) newer.
    void SignalQueryInfoCallback(bool bQueried, bool bHasNew, bool bForce);
    void SignalLatestVersion(int iResult, QString strVersion, QString strDetail, QString strUrl, bool bForce);

private:
    void OnLatestVersion(int iResult, QString strVersion, QString strDetail, QString strUrl, bool bForce);

    QMutex m_mutex;
    QList<int> m_listSeq;
    QString m_strNewVersion;
    QLabel* m_pText = nullptr;
};
