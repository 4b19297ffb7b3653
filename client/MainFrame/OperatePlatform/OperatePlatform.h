#pragma once
// The workbench, the main window's first page: the cloud's banner over a grid of application
// tiles of the current organisation, read from the application object's organisation list.
// Pressing a tile asks the main window to open that application (SignalOpenModule). The main
// window rebuilds the tiles after an organisation switch or a refreshed application list
// (ChangeCorp) and hands over downloaded icons (SetAppIcon). GUI thread only.
#include <QString>
#include <QWidget>
#include <vector>

#include "ZRLogicRecords.h"

namespace Ui {
class OperatePlatform;
}
class AppListView;
class BannerWidget;

class OperatePlatform : public QWidget {
    Q_OBJECT
public:
    explicit OperatePlatform(QWidget* parent = nullptr);
    ~OperatePlatform() override;

    // Rebuilds the tiles from every organisation of the list with this id; none: tiles unchanged.
    void ChangeCorp(const QString& strCorpId);
    // Shows the file as the icon of the first tile with this application id; none: nothing.
    void SetAppIcon(const QString& strAppId, const QString& strFilePath);

    BannerWidget* Banner() const;
    AppListView* AppList() const;

Q_SIGNALS:
    void SignalOpenModule(QString strAppId);

public Q_SLOTS:
    void OnBtnAppIconClicked(QString strAppId);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void InitAppList();
    void BuildAppList(const std::vector<ZRLogic::MiniAppInfo_t>& vecApp);

    Ui::OperatePlatform* ui = nullptr;
};
