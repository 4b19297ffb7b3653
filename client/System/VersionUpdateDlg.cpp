#include "System/VersionUpdateDlg.h"

#include <QLabel>
#include <QMutexLocker>
#include <QVBoxLayout>

#include "MainFrame/QGRTClientApp.h"
#include "System/QSystem.h"
#include "UserManager/IUserManager.h"
#include "UserManagerEvents.h"

namespace {

// Compares dotted version texts number by number ("1.10.0" is newer than "1.9.3").
bool IsNewer(const QString& candidate, const QString& current)
{
    const QStringList a = candidate.split(QLatin1Char('.'));
    const QStringList b = current.split(QLatin1Char('.'));
    for (int i = 0; i < qMax(a.size(), b.size()); ++i) {
        const int x = i < a.size() ? a.at(i).toInt() : 0;
        const int y = i < b.size() ? b.at(i).toInt() : 0;
        if (x != y)
            return x > y;
    }
    return false;
}

}  // namespace

VersionUpdateDlg::VersionUpdateDlg(QWidget* parent) : QDlgSkin(parent)
{
    // Its own window beside its parent, not a child drawn inside it.
    setWindowFlags(windowFlags() | Qt::Dialog);
    setObjectName(QStringLiteral("VersionUpdateDlg"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(30, 30, 30, 30);
    m_pText = new QLabel(this);
    m_pText->setObjectName(QStringLiteral("labVersion"));
    m_pText->setWordWrap(true);
    layout->addWidget(m_pText);
    setFixedSize(420, 200);
    connect(this, &VersionUpdateDlg::SignalLatestVersion, this, &VersionUpdateDlg::OnLatestVersion,
            Qt::QueuedConnection);
    if (theClientApp.m_pUserManager)
        theClientApp.m_pUserManager->AddObserver(this);
}

VersionUpdateDlg::~VersionUpdateDlg()
{
    if (theClientApp.m_pUserManager)
        theClientApp.m_pUserManager->RemoveObserver(this);
}

void VersionUpdateDlg::QueryUpgradeInfo(bool bBeforeLogin)
{
    if (!theClientApp.m_pUserManager)
        return;
    QMutexLocker lock(&m_mutex);
    m_listSeq.append(theClientApp.m_pUserManager->GetLatestVersion(bBeforeLogin));
}

void VersionUpdateDlg::ShowAtCenter(QRect rect)
{
    move(rect.center() - QPoint(width() / 2, height() / 2));
    show();
}

int VersionUpdateDlg::OnLogicEvent(ZRLogic::ZRLogicEvent* pEvent)
{
    if (!pEvent || pEvent->iType != 1031)
        return 0;
    {
        QMutexLocker lock(&m_mutex);
        if (!m_listSeq.removeOne(pEvent->iSeq))
            return 0;
    }
    auto* e = static_cast<ZRLogic::UserManagerGetLatestVersionEvent*>(pEvent);
    Q_EMIT SignalLatestVersion(e->iResult, QString::fromStdString(e->strNewVersion),
                               QString::fromStdString(e->strDetail), QString::fromStdString(e->strUrl),
                               e->strForce == "true");
    return 0;
}

int VersionUpdateDlg::OnNotifyEvent(ZRLogic::ZRLogicEvent*)
{
    return 0;
}

void VersionUpdateDlg::OnLatestVersion(int iResult, QString strVersion, QString strDetail, QString, bool bForce)
{
    if (iResult != 0) {
        Q_EMIT SignalQueryInfoCallback(false, false, false);
        return;
    }
    const bool bHasNew = IsNewer(strVersion, QSystem::Instance()->m_strVersion);
    m_strNewVersion = bHasNew ? strVersion : QString();
    m_pText->setText(bHasNew ? tr("New version %1\n%2").arg(strVersion, strDetail) : QString());
    Q_EMIT SignalQueryInfoCallback(true, bHasNew, bHasNew && bForce);
}
