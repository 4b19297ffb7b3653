#pragma once
// The workbench, the main window's first page: the cloud's banner over a grid of application
// tiles of the current organisation, read from the application object's organisation list.
// Pressing a tile asks the main window to open that application (SignalOpenModule). The main
// window rebuilds the tiles after an organisation switch or a refreshed application list
// (ChangeCorp) and hands over downloaded icons (SetAppIcon).
//
// A long list is built in parts: the first kTilesAtOnce tiles at once (more than any screen
// shows), the rest kTilesPerTurn a turn of the event loop, in list order, so that the longest
// list the logic keeps (PageBounds::kMaxMiniApps) never holds the GUI thread up for long. A new
// build drops the parts of the one before that are not built yet. GUI thread only.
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
    static constexpr int kTilesAtOnce = 60;
    static constexpr int kTilesPerTurn = 60;

    explicit OperatePlatform(QWidget* parent = nullptr);
    ~OperatePlatform() override;

    // Rebuilds the tiles from every organisation of the list with this id; none: tiles unchanged.
    void ChangeCorp(const QString& strCorpId);
    // Shows the file as the icon of the first tile with this application id; none: nothing.
    void SetAppIcon(const QString& strAppId, const QString& strFilePath);
    // Applications of the last build whose tiles are not built yet.
    int TilesWaiting() const { return static_cast<int>(m_pendingApps.size() - m_nextApp); }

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
    // Builds up to `count` tiles of the pending applications and joins them to the grid (one
    // layout); asks for the next part when some are left.
    void BuildTiles(int count);

    Ui::OperatePlatform* ui = nullptr;
    std::vector<ZRLogic::MiniAppInfo_t> m_pendingApps;  // the last build's list
    size_t m_nextApp = 0;                               // the first whose tile is not built
    bool m_bMoreQueued = false;                         // a BuildTiles of a part is queued
};
