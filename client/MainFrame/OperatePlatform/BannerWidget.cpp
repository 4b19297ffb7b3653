/*
 * Takes the banner from the user manager's answer to a picture on the widget's background in three
 * asynchronous steps: the list arrives, the first banner's file is downloaded, then it is decoded
 * at the widget's size. The address and file path kept in members say which answer is still
 * wanted, and late ones are dropped by comparing with them. A failure at any step leaves the
 * current picture in place.
 */
#include "MainFrame/OperatePlatform/BannerWidget.h"

#include <QPalette>
#include <QPixmap>
#include <QResizeEvent>

#include "Common/DownloadManager/PictureDownloader.h"
#include "Common/ScaledPictureLoader.h"
#include "MainFrame/OperatePlatform/WorkbenchLayout.h"
#include "MainFrame/QGRTClientApp.h"
#include "UserManager/IUserManager.h"
#include "UserManagerEvents.h"
#include "ZRLogicEvent.h"
#include "vtl/DPrintLog.h"

BannerWidget::BannerWidget(QWidget* parent) : QWidget(parent)
{
    // The signal is emitted on the bus thread, so its arguments travel in a queued call; Qt can
    // queue the vector only once its type is registered under this name.
    qRegisterMetaType<std::vector<ZRLogic::BannerInfo_t>>("std::vector<ZRLogic::BannerInfo_t>");
    connect(this, &BannerWidget::SignalGetBannerList, this, &BannerWidget::OnGetBannerList);
    if (theClientApp.m_pPictureDownloader)
        connect(theClientApp.m_pPictureDownloader, &PictureDownloader::SignalDownloadFinish, this,
                &BannerWidget::PictureDownloadFinishByPath, Qt::QueuedConnection);
    m_imgBanner.load(QString::fromLatin1(WorkbenchLayout::kDefaultBanner));
    // Without this the palette brush set by UpdateBackground would not be painted.
    setAutoFillBackground(true);
    if (theClientApp.m_pUserManager) {
        // Observing starts before the request, so even an immediate answer is received.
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
    // The type check is what makes the static_cast below valid.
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
    // Stored before the request, because the finish slot recognises its download by this address.
    m_strBannerUrl = url;
    if (theClientApp.m_pPictureDownloader)
        theClientApp.m_pPictureDownloader->Get(m_strBannerUrl);
}

void BannerWidget::PictureDownloadFinishByPath(int iResult, QString strUrl, QString strPath)
{
    // The downloader is shared with the tile icons, so its signal also reports files that are not
    // the banner.
    if (iResult != 0 || m_strBannerUrl.isEmpty() || strUrl != m_strBannerUrl)
        return;
    m_strBannerPath = strPath;
    LoadBanner();
}

void BannerWidget::LoadBanner()
{
    if (m_strBannerPath.isEmpty() || size().isEmpty())
        return;
    // Decoded off the GUI thread at the banner's size; a picture that is refused or not a
    // picture leaves the one in use (logged by the loader).
    const QString path = m_strBannerPath;
    const QSize place = size();
    ScaledPictureLoader::Instance()->Load(path, place, Qt::IgnoreAspectRatio, this,
                                          [this, path, place](const QImage& picture) {
                                              // Resizing from 1360x185 to 1000x136 during a decode
                                              // makes the first result fail the size test; the
                                              // load started by that resize delivers the right
                                              // one.
                                              if (path != m_strBannerPath || place != size())
                                                  return;  // a later picture or size is on its way
                                              m_imgBanner = picture;
                                              UpdateBackground();
                                          });
}

void BannerWidget::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The picture at hand is stretched at once, so the new size is filled while LoadBanner's
    // decode is still running.
    UpdateBackground();
    LoadBanner();
}

void BannerWidget::UpdateBackground()
{
    if (m_imgBanner.isNull() || size().isEmpty())
        return;
    // The banner comes at the widget's size; only the default picture, or a banner until its
    // picture for a new size arrives, is scaled here.
    const QImage shown = m_imgBanner.size() == size()
                             ? m_imgBanner
                             : m_imgBanner.scaled(size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QPalette pal = palette();
    // A texture brush repeats or is cut off rather than stretched, so the picture must match the
    // widget's size exactly.
    pal.setBrush(QPalette::Window, QBrush(QPixmap::fromImage(shown)));
    setPalette(pal);
    update();
}
