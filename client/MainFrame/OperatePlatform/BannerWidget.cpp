#include "MainFrame/OperatePlatform/BannerWidget.h"

#include <QPalette>
#include <QPixmap>
#include <QResizeEvent>

#include "Common/DownloadManager/PictureDownloader.h"
#include "MainFrame/OperatePlatform/WorkbenchLayout.h"
#include "MainFrame/QGRTClientApp.h"
#include "UserManager/IUserManager.h"
#include "UserManagerEvents.h"
#include "ZRLogicEvent.h"
#include "vtl/DPrintLog.h"

BannerWidget::BannerWidget(QWidget* parent) : QWidget(parent)
{
    qRegisterMetaType<std::vector<ZRLogic::BannerInfo_t>>("std::vector<ZRLogic::BannerInfo_t>");
    connect(this, &BannerWidget::SignalGetBannerList, this, &BannerWidget::OnGetBannerList);
    if (theClientApp.m_pPictureDownloader)
        connect(theClientApp.m_pPictureDownloader, &PictureDownloader::SignalDownloadFinish, this,
                &BannerWidget::PictureDownloadFinishByPath, Qt::QueuedConnection);
    m_imgBanner.load(QString::fromLatin1(WorkbenchLayout::kDefaultBanner));
    setAutoFillBackground(true);
    if (theClientApp.m_pUserManager) {
        theClientApp.m_pUserManager->AddObserver(this);
        theClientApp.m_pUserManager->GetBannerList();
    }
}

BannerWidget::~BannerWidget()
{
    if (theClientApp.m_pUserManager)
        theClientApp.m_pUserManager->RemoveObserver(this);
}

int BannerWidget::OnLogicEvent(ZRLogic::ZRLogicEvent* pEvent)
{
    if (!pEvent || pEvent->iType != ZRLogic::UserManagerGetBannerListEvent::kTypeId)
        return 0;
    auto* event = static_cast<ZRLogic::UserManagerGetBannerListEvent*>(pEvent);
    Q_EMIT SignalGetBannerList(event->iResult, event->vecBanner);
    return 0;
}

int BannerWidget::OnNotifyEvent(ZRLogic::ZRLogicEvent*)
{
    return 0;
}

void BannerWidget::OnGetBannerList(int iRet, std::vector<ZRLogic::BannerInfo_t> vecBanner)
{
    const QString url = WorkbenchLayout::FirstBannerUrl(iRet, vecBanner);
    if (url.isEmpty()) {
        VTL_LOG("BannerWidget::OnGetBannerList", 4, "iRet[%d], size[%d]: no banner", iRet,
                static_cast<int>(vecBanner.size()));
        return;
    }
    m_strBannerUrl = url;
    if (theClientApp.m_pPictureDownloader)
        theClientApp.m_pPictureDownloader->Get(m_strBannerUrl);
}

void BannerWidget::PictureDownloadFinishByPath(int iResult, QString strUrl, QString strPath)
{
    if (iResult != 0 || m_strBannerUrl.isEmpty() || strUrl != m_strBannerUrl)
        return;
    const QImage picture(strPath);
    if (picture.isNull()) {
        // Not a picture after all: the one in use stays.
        VTL_LOG("BannerWidget::PictureDownloadFinishByPath", 6, "not a picture: %s", qUtf8Printable(strUrl));
        return;
    }
    m_imgBanner = picture;
    UpdateBackground();
}

void BannerWidget::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    UpdateBackground();
}

void BannerWidget::UpdateBackground()
{
    if (m_imgBanner.isNull() || size().isEmpty())
        return;
    QPalette pal = palette();
    pal.setBrush(QPalette::Window,
                 QBrush(QPixmap::fromImage(m_imgBanner.scaled(size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation))));
    setPalette(pal);
    update();
}
