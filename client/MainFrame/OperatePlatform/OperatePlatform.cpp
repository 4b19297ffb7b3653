/*
 * Chooses an organisation, turns its applications into ModuleItem tiles and passes their clicks on
 * as SignalOpenModule. The constructor and ChangeCorp both end in BuildAppList, which restarts the
 * pending list; BuildTiles then works through it, queueing itself until nothing is left. The
 * pending list, the next index and the queued flag are shared by these steps and must change
 * together. Resizing refits the banner and the tiles built so far.
 */
#include "MainFrame/OperatePlatform/OperatePlatform.h"

#include <QGraphicsItem>
#include <QList>
#include <QMetaObject>
#include <QPainter>
#include <QResizeEvent>
#include <QStyle>
#include <QStyleOption>

#include "Common/GraphicsGridLayout.h"
#include "MainFrame/OperatePlatform/AppListView.h"
#include "MainFrame/OperatePlatform/BannerWidget.h"
#include "MainFrame/OperatePlatform/ModuleItem.h"
#include "MainFrame/OperatePlatform/ModuleItemInfo.h"
#include "MainFrame/OperatePlatform/WorkbenchLayout.h"
#include "MainFrame/QGRTClientApp.h"
#include "System/QSystem.h"
#include "ui_OperatePlatform.h"

OperatePlatform::OperatePlatform(QWidget* parent) : QWidget(parent), ui(new Ui::OperatePlatform)
{
    ui->setupUi(this);
    ui->gvAppList->SetMargins(0, 0, 0, 0);
    ui->gvAppList->SetVerticalSpacing(WorkbenchLayout::kGridVerticalSpacing);
    ui->gvAppList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    InitAppList();
}

OperatePlatform::~OperatePlatform()
{
    delete ui;
}

BannerWidget* OperatePlatform::Banner() const
{
    return ui->wgtBanner;
}

AppListView* OperatePlatform::AppList() const
{
    return ui->gvAppList;
}

void OperatePlatform::InitAppList()
{
    const std::vector<ZRLogic::CorpInfo_t>& corps = theClientApp.m_vecCorpInfo;
    QSystem* settings = QSystem::Instance();
    const WorkbenchLayout::CorpChoice choice = WorkbenchLayout::ChooseCorp(settings->CurCopId, corps);
    if (choice.iIndex < 0)
        return;
    // Set only when a stored id matches no organisation; the first one's id then replaces it. An
    // empty stored id shows the first organisation without saving anything.
    if (choice.bStoreFirst) {
        settings->CurCopId = choice.strCorpId;
        settings->SaveSettings(false);
    }
    BuildAppList(corps[static_cast<size_t>(choice.iIndex)].vecMiniApp);
}

void OperatePlatform::ChangeCorp(const QString& strCorpId)
{
    const std::vector<ZRLogic::CorpInfo_t>& corps = theClientApp.m_vecCorpInfo;
    const int index = WorkbenchLayout::FindCorp(strCorpId, corps);
    if (index >= 0)
        BuildAppList(corps[static_cast<size_t>(index)].vecMiniApp);
}

void OperatePlatform::SetAppIcon(const QString& strAppId, const QString& strFilePath)
{
    if (auto* tile = dynamic_cast<ModuleItem*>(ui->gvAppList->FindItem(strAppId)))
        tile->ShowIcon(strFilePath);
}

void OperatePlatform::OnBtnAppIconClicked(QString strAppId)
{
    Q_EMIT SignalOpenModule(strAppId);
}

void OperatePlatform::BuildAppList(const std::vector<ZRLogic::MiniAppInfo_t>& vecApp)
{
    ui->gvAppList->Clear();
    // A copy, so the parts built in later turns do not depend on the application object's list
    // staying unchanged.
    m_pendingApps = vecApp;
    m_nextApp = 0;
    BuildTiles(kTilesAtOnce);
}

void OperatePlatform::BuildTiles(int count)
{
    const int width = WorkbenchLayout::TileWidth(this->width());
    // The tiles share their pictures and join the grid together, laid out once: a part costs a
    // small item per application, not a decode and a layout each.
    QList<QGraphicsItem*> tiles;
    // With 150 applications the index stops at 60, 120 and 150 over three calls, the last one
    // building 30 tiles.
    for (; m_nextApp < m_pendingApps.size() && tiles.size() < count; ++m_nextApp) {
        auto* item = new ModuleItem(width, WorkbenchLayout::kTileHeight);
        const ModuleItemInfo info = ModuleItemInfo::FromMiniApp(m_pendingApps[m_nextApp]);
        // The default icon goes first, so the tile has something to draw until the download that
        // SetAppInfo asks for comes back.
        item->ShowIcon(QString::fromLatin1(WorkbenchLayout::kDefaultIcon));
        item->SetBackground(WorkbenchLayout::BackgroundFor(info.strAppId));
        item->SetAppInfo(info);
        connect(item, &ModuleItem::SignalBtnAppIconClicked, this, &OperatePlatform::OnBtnAppIconClicked);
        tiles.append(item);
    }
    ui->gvAppList->AddItems(tiles, false);
    if (m_nextApp >= m_pendingApps.size()) {
        // Emptying the list and zeroing the index together keeps TilesWaiting at 0; clearing only
        // the list would make its unsigned subtraction wrap.
        m_pendingApps.clear();
        m_nextApp = 0;
        return;
    }
    // The rest in the next turn, after what else waits; a new build meanwhile takes over the
    // list, and this part builds from it.
    if (m_bMoreQueued)
        return;
    // Keeps at most one part queued, even when a new build starts while one is waiting; otherwise
    // each rebuild would add another chain of turns.
    m_bMoreQueued = true;
    // With this page as the context object, Qt drops the queued call if the page is destroyed
    // first.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before building, since BuildTiles may need to queue the next part and would
            // return early if the flag were still set.
            m_bMoreQueued = false;
            BuildTiles(kTilesPerTurn);
        },
        Qt::QueuedConnection);
}

void OperatePlatform::resizeEvent(QResizeEvent* event)
{
    ui->wgtBanner->setFixedHeight(WorkbenchLayout::BannerHeight(ui->wgtBanner->width()));
    // Only tiles already in the grid are resized here; those still pending take the page's width
    // when they are built.
    const int width = WorkbenchLayout::TileWidth(event->size().width());
    const QList<QGraphicsItem*> items = ui->gvAppList->ItemList();
    for (QGraphicsItem* item : items) {
        if (auto* tile = dynamic_cast<ModuleItem*>(item))
            tile->SetWidth(width);
    }
    // The grid was laid out for this size before the tiles took their new width.
    ui->gvAppList->Layout()->Relayout();
    QWidget::resizeEvent(event);
}

void OperatePlatform::paintEvent(QPaintEvent*)
{
    // A plain QWidget subclass does not draw its style sheet background by itself; this primitive
    // does it.
    QStyleOption option;
    option.initFrom(this);
    QPainter painter(this);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
}
