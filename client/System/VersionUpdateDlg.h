#pragma once
// The version-update dialog. Its owner asks for the latest client version (QueryUpgradeInfo);
// the answer decides whether the server's version is offered as an update, is remembered for
// the whole run (process-wide values shared by every instance) and is reported to the owner by
// SignalQueryInfoCallback(success, new version, forced). The dialog shows the release notes and
// on "Update version" hands the offered package to the update installer, which downloads and
// checks it before the update helper runs.
//
// GUI thread, except OnLogicEvent (bus thread), which only takes its own sequence numbers out of
// the pending list under the lock and emits a queued signal.
#include <QDialog>
#include <QList>
#include <QMutex>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QString>

#include "IZRLogicObserver.h"
#include "System/UpdateOffer.h"

namespace Ui {
class VersionUpdateDlg;
}
class UpdateInstaller;

class VersionUpdateDlg : public QDialog, public ZRLogic::IZRLogicObserver {
    Q_OBJECT
public:
    explicit VersionUpdateDlg(QWidget* parent);
    ~VersionUpdateDlg() override;

    // Asks the user manager for the latest version (true: with the pre-login identity) and
    // keeps the request's number. A request that cannot be posted is reported as failed
    // (false, false, false) on the next turn of the event loop.
    void QueryUpgradeInfo(bool bBeforeLogin);
    // Centres the dialog on the rectangle (global coordinates) and shows it without blocking.
    void ShowAtCenter(QPoint topLeft, int width, int height);
    void ShowAtCenter(QRect rect) { ShowAtCenter(rect.topLeft(), rect.width(), rect.height()); }
    // Hides the release notes (the bare view of the about dialog).
    void HideDetail();

    // Whether the last successful answer of the run offered an update.
    static bool HasNewVersion();
    // The package address of the last offered update (empty while none was offered).
    static QString PackageUrl();
    // The last offered update (invalid while none was offered).
    static UpdateOffer OfferedUpdate();
    // Whether the server's version is offered, compared with the client's (Version.ini).
    static bool IsNewVersion(const QString& strNewVersion);
    // The rule itself: dotted numbers compared position by position from the first, a missing
    // number read as 0 and a piece that is no number as 0; true exactly when the server's is
    // greater at the first difference. An empty server version is never offered.
    static bool IsNewerThan(const QString& strClientVersion, const QString& strServerVersion);
    // Forgets the process-wide values (tests).
    static void ResetProcessValues();

    // Where a drag to `wanted` ends for a dialog of `size` on an available area of `available`
    // (its width and height only): not left of or above 0, and one pixel inside the right and
    // bottom edges.
    static QPoint ClampDragPosition(QPoint wanted, QSize size, QSize available);

    int OnLogicEvent(ZRLogic::ZRLogicEvent* pEvent) override;
    int OnNotifyEvent(ZRLogic::ZRLogicEvent* pEvent) override;

Q_SIGNALS:
    // Hand-over of an answer from the bus thread to the GUI thread.
    void SignalQueryUpgradeInfo(int iResult, QString strNewVersion, QString strDetail, QString strUrl, bool bForce,
                                QString strSha256, QString strSignature);
    // To the owner: (false, false, false) failed; (true, false, false) nothing to offer;
    // (true, true, forced) an update is offered.
    void SignalQueryInfoCallback(bool bSuccess, bool bNewVersion, bool bForceUpdate);

public Q_SLOTS:
    // Downloads, checks and installs the offered update; nothing runs without one.
    void OnVersionUpdate();
    void OnDealQueryUpgradeInfo(int iResult, QString strNewVersion, QString strDetail, QString strUrl, bool bForce,
                                QString strSha256 = QString(), QString strSignature = QString());

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void OnInstallFinished(bool bLaunched);

    Ui::VersionUpdateDlg* ui;
    QList<int> m_listPending;
    QMutex m_mutexPending;
    QPoint m_ptLastDrag;
    bool m_bDragging = false;
    QPointer<UpdateInstaller> m_pInstaller;
};
