#pragma once
// The banner at the top of the workbench: shows the default picture until the cloud's banner
// list arrives, then the first banner's picture, fetched through the picture downloader and
// decoded off the GUI thread at the widget's size (ScaledPictureLoader). The list is asked for
// once, when the banner is made.
//
// GUI thread, except OnLogicEvent and OnNotifyEvent (bus thread, under the user manager's
// observer lock): OnLogicEvent only copies a banner list into a queued signal.
#include <QImage>
#include <QString>
#include <QWidget>
#include <vector>

#include "IZRLogicObserver.h"
#include "ZRLogicRecords.h"

class BannerWidget : public QWidget, public ZRLogic::IZRLogicObserver {
    Q_OBJECT
public:
    explicit BannerWidget(QWidget* parent = nullptr);
    ~BannerWidget() override;

    // The address of the banner picture in use (empty until a banner list arrived).
    const QString& BannerUrl() const { return m_strBannerUrl; }
    const QImage& BannerImage() const { return m_imgBanner; }

    int OnLogicEvent(ZRLogic::ZRLogicEvent* pEvent) override;
    int OnNotifyEvent(ZRLogic::ZRLogicEvent* pEvent) override;

Q_SIGNALS:
    void SignalGetBannerList(int iRet, std::vector<ZRLogic::BannerInfo_t> vecBanner);

public Q_SLOTS:
    void OnGetBannerList(int iRet, std::vector<ZRLogic::BannerInfo_t> vecBanner);
    void PictureDownloadFinishByPath(int iResult, QString strUrl, QString strPath);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void UpdateBackground();
    // Asks the picture loader for the downloaded banner at the widget's size.
    void LoadBanner();

    QString m_strBannerUrl;
    QString m_strBannerPath;  // the downloaded banner file
    QImage m_imgBanner;
};
