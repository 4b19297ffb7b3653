// The tree widget as a person uses it: presses on departments, channels and empty space, the
// live tree's multi-selection and the others' single selection, double clicks, the drag
// threshold and the drag itself (payload, collector, enter, move, drop, the cursor label), the
// search tree opening departments as their channels arrive, locating and selecting channels,
// "No More Content", and what a department and a channel row look like (sampled pixels).
#include <QDrag>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <functional>
#include <memory>
#include <QLineEdit>

#include "Common/DeviceListPanel/GroupTreeCtrl/GroupTreeCtrl.h"
#include "Common/DeviceListPanel/GroupTreeCtrl/GroupTreeDrag.h"
#include "Common/DeviceListPanel/GroupTreeCtrl/GroupTreeItemDelegate.h"
#include "Common/DeviceListPanel/GroupTreeCtrl/GroupTreeProxyModel.h"
#include "Common/DeviceListPanel/GroupTreeCtrl/GroupTreeView.h"
#include "Common/LineEditPopup.h"
#include "SettingsSandbox.h"
#include "TreeWidgets.h"

namespace {

// A view whose platform drag loop is the test's.
// The drag handlers are called directly: outside a platform drag the application does not route
// drag events the way the drag loop does.
class DragView : public GroupTreeView {
public:
    using GroupTreeView::GroupTreeView;
    using GroupTreeView::dragEnterEvent;
    using GroupTreeView::dragLeaveEvent;
    using GroupTreeView::dragMoveEvent;
    using GroupTreeView::dropEvent;
    std::function<void(QDrag*)> onDrag;
    int drags = 0;

protected:
    Qt::DropAction ExecDrag(QDrag* pDrag) override
    {
        ++drags;
        if (onDrag)
            onDrag(pDrag);
        return Qt::IgnoreAction;
    }
};

struct ViewFixture {
    explicit ViewFixture(int mode, int kind = GroupTree::kKindMain) : proxy(nullptr, mode), delegate(mode, nullptr)
    {
        proxy.SetTreeModel(&org.harness.model);
        view.SetTreeMode(mode, kind);
        view.setModel(&proxy);
        view.setItemDelegate(&delegate);
        view.setDragDropMode(QAbstractItemView::DropOnly);
        view.setHeaderHidden(true);
        view.setUniformRowHeights(true);
        view.setIconSize(QSize(20, 20));
        view.resize(260, 400);
        view.show();
    }
    QModelIndex Group(qint64 id) const { return TreeWidgets::Row(proxy, id); }
    QModelIndex Channel(qint64 group, qint64 id) const { return TreeWidgets::Row(proxy, id, group); }
    QPoint At(const QModelIndex& row) const { return TreeWidgets::Centre(view, row); }
    QList<qint64> SelectedIds() const
    {
        QList<qint64> ids;
        for (const QModelIndex& at : view.selectionModel()->selectedIndexes())
            ids << at.data(RoleId).toLongLong();
        std::sort(ids.begin(), ids.end());
        return ids;
    }
    void DragEvent(QEvent::Type type, const QModelIndex& over, QMimeData* mime, bool* accepted)
    {
        const QPoint at = At(over);
        if (type == QEvent::DragEnter) {
            QDragEnterEvent e(at, Qt::MoveAction, mime, Qt::LeftButton, Qt::NoModifier);
            view.dragEnterEvent(&e);
            *accepted = e.isAccepted();
        } else if (type == QEvent::DragMove) {
            QDragMoveEvent e(at, Qt::MoveAction, mime, Qt::LeftButton, Qt::NoModifier);
            view.dragMoveEvent(&e);
            *accepted = e.isAccepted();
        } else {
            QDropEvent e(at, Qt::MoveAction, mime, Qt::LeftButton, Qt::NoModifier);
            view.dropEvent(&e);
            *accepted = e.isAccepted();
        }
    }

    TreeWidgets org;
    GroupTreeProxyModel proxy;
    GroupTreeItemDelegate delegate;
    DragView view;
};

void SetUp(GroupTreeCtrl& tree, int mode, int kind, QAbstractItemModel* source)
{
    tree.Init(mode, kind);
    tree.SetModel(source);
}

}  // namespace

class GroupTreeViewTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The settings the tree reads (the test-build flag) come from a private folder, never from
    // the machine's own.
    void initTestCase()
    {
        QLocale::setDefault(QLocale(QStringLiteral("en_US")));
        m_sandbox = std::make_unique<SettingsSandbox>();
    }
    void cleanupTestCase() { m_sandbox.reset(); }

    void pressesOnDepartmentsAndEmptySpace()
    {
        ViewFixture f(GroupTree::kModeLive);
        const QModelIndex lobby = f.Group(1);
        QVERIFY(!f.view.isExpanded(lobby));
        // A right press does neither expand nor ask for priority.
        TreeWidgets::Press(f.view, Qt::RightButton, f.At(lobby));
        QVERIFY(!f.view.isExpanded(lobby));
        QCOMPARE(f.org.harness.dm.Core().CallCount("SetPriority"), 0);
        // Left presses toggle and ask once per press for the department's channels first.
        TreeWidgets::Press(f.view, Qt::LeftButton, f.At(lobby));
        QVERIFY(f.view.isExpanded(lobby));
        QCOMPARE(f.org.harness.dm.Core().CallCount("SetPriority"), 1);
        QCOMPARE(f.org.harness.dm.Core().Calls("SetPriority")[0].args, std::string("1"));
        QVERIFY(f.view.selectionModel()->selectedIndexes().isEmpty());  // a department is never selected
        TreeWidgets::Press(f.view, Qt::LeftButton, f.At(lobby));
        QVERIFY(!f.view.isExpanded(lobby));
        QCOMPARE(f.org.harness.dm.Core().CallCount("SetPriority"), 2);

        // A double click toggles once (its first press) and reports the department.
        QSignalSpy doubled(&f.view, &QAbstractItemView::doubleClicked);
        TreeWidgets::Press(f.view, Qt::LeftButton, f.At(lobby));
        TreeWidgets::DoubleClick(f.view, f.At(lobby));
        QVERIFY(f.view.isExpanded(lobby));
        QCOMPARE(doubled.count(), 1);
        QCOMPARE(doubled.at(0).at(0).value<QModelIndex>(), lobby);

        // A press on empty space clears the selection.
        TreeWidgets::Press(f.view, Qt::LeftButton, f.At(f.Channel(1, 11)));
        QCOMPARE(f.SelectedIds(), QList<qint64>({11}));
        TreeWidgets::Press(f.view, Qt::LeftButton, QPoint(20, 390));
        QVERIFY(f.view.selectionModel()->selectedIndexes().isEmpty());
    }

    void selectionModesAndDoubleClicks_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QList<qint64>>("afterTwo");    // left presses on 11 then 12
        QTest::addColumn<QList<qint64>>("afterAgain");  // then a left press on 12 again
        QTest::newRow("live: several, a press toggles") << 0 << QList<qint64>({11, 12}) << QList<qint64>({11});
        QTest::newRow("playback: one") << 1 << QList<qint64>({12}) << QList<qint64>({12});
        QTest::newRow("alarm: one") << 2 << QList<qint64>({}) << QList<qint64>({});
    }
    void selectionModesAndDoubleClicks()
    {
        QFETCH(int, mode);
        QFETCH(QList<qint64>, afterTwo);
        QFETCH(QList<qint64>, afterAgain);
        ViewFixture f(mode);
        f.view.expandAll();
        // The alarm tree does not list Back door (no alarm right): press Lobby entrance twice.
        const QModelIndex first = f.Channel(1, 11);
        const QModelIndex second = mode == 2 ? first : f.Channel(1, 12);
        QVERIFY(second.isValid());
        TreeWidgets::Press(f.view, Qt::LeftButton, f.At(first));
        TreeWidgets::Press(f.view, Qt::LeftButton, f.At(second));
        QCOMPARE(f.SelectedIds(), mode == 2 ? QList<qint64>({11}) : afterTwo);
        TreeWidgets::Press(f.view, Qt::LeftButton, f.At(second));
        QCOMPARE(f.SelectedIds(), mode == 2 ? QList<qint64>({11}) : afterAgain);

        // A double click on a channel leaves exactly that channel selected and reports it.
        const QModelIndex aisle = f.Channel(2, 21);
        TreeWidgets::Press(f.view, Qt::LeftButton, f.At(first));
        QSignalSpy doubled(&f.view, &QAbstractItemView::doubleClicked);
        TreeWidgets::DoubleClick(f.view, f.At(aisle));
        QCOMPARE(f.SelectedIds(), QList<qint64>({21}));
        QCOMPARE(doubled.count(), 1);
        QCOMPARE(doubled.at(0).at(0).value<QModelIndex>().data(RoleId).toLongLong(), 21);

        // The click signal carries the row and the button, for channels and departments.
        QSignalSpy clicked(&f.view, &KTGUI::KTBaseView::SignalClicked);
        TreeWidgets::Press(f.view, Qt::RightButton, f.At(aisle));
        TreeWidgets::Press(f.view, Qt::RightButton, f.At(f.Group(3)));
        QCOMPARE(clicked.count(), 2);
        QCOMPARE(clicked.at(0).at(1).toInt(), 2);
        QCOMPARE(clicked.at(1).at(0).value<QModelIndex>().data(RoleId).toLongLong(), 3);
    }

    void dragThresholdAndPayload_data()
    {
        QTest::addColumn<QPoint>("move");
        QTest::addColumn<int>("drags");
        QTest::newRow("9 right 9 down") << QPoint(9, 9) << 0;
        QTest::newRow("10 right") << QPoint(10, 0) << 1;
        QTest::newRow("10 down") << QPoint(0, 10) << 1;
    }
    void dragThresholdAndPayload()
    {
        QFETCH(QPoint, move);
        QFETCH(int, drags);
        ViewFixture f(GroupTree::kModeLive);
        f.view.expandAll();
        QByteArray payload;
        bool ownDuringDrag = false;
        f.view.onDrag = [&](QDrag* drag) {
            payload = drag->mimeData()->data(GroupTree::kChannelDragFormat);
            ownDuringDrag = f.view.IsOwnDrag();
        };
        // Select Back door, then press on Lobby entrance and pull: the press selects it too.
        TreeWidgets::Press(f.view, Qt::LeftButton, f.At(f.Channel(1, 12)));
        const QPoint from = f.At(f.Channel(1, 11));
        QTest::mousePress(f.view.viewport(), Qt::LeftButton, Qt::NoModifier, from);
        TreeWidgets::Move(f.view, from + move);
        QCOMPARE(f.view.drags, drags);
        QVERIFY(!f.view.IsOwnDrag());
        if (drags == 0)
            return;
        QVERIFY(ownDuringDrag);
        QCOMPARE(GroupTreeDrag::Decode(payload), std::vector<int64_t>({12, 11}));
        QCOMPARE(payload.size(), 16);
    }

    void theCollector()
    {
        ViewFixture f(GroupTree::kModePlayback);
        f.view.setSelectionMode(QAbstractItemView::MultiSelection);
        f.view.expandAll();
        // Warehouse selected with one of its channels: each id once; Aisle 2 has no playback
        // right, so the department contributes only what this tree shows.
        f.view.selectionModel()->select(f.Channel(2, 23), QItemSelectionModel::Select);
        f.view.selectionModel()->select(f.Group(2), QItemSelectionModel::Select);
        f.view.selectionModel()->select(f.Channel(1, 12), QItemSelectionModel::Select);
        std::vector<int64_t> ids;
        QCOMPARE(f.view.CollectDragChannels(ids), 3);
        QCOMPARE(ids, std::vector<int64_t>({23, 21, 12}));

        // Channels 7, 3 and 258 selected in this order give the 24 bytes of their ids.
        TreeWidgets org;
        auto& dm = org.harness.dm;
        dm.AddGroup(9, "Nine");
        for (int64_t id : {258, 3, 7})
            dm.PutChannel(OrgFakeDeviceManager::MakeChannel(id, "S", 1, "C" + std::to_string(id)), 9, "Real");
        org.harness.Load();
        GroupTreeProxyModel proxy(nullptr, GroupTree::kModeLive);
        proxy.SetTreeModel(&org.harness.model);
        DragView view;
        view.SetTreeMode(GroupTree::kModeLive, GroupTree::kKindMain);
        view.setModel(&proxy);
        view.expandAll();
        QByteArray payload;
        view.onDrag = [&](QDrag* drag) { payload = drag->mimeData()->data(GroupTree::kChannelDragFormat); };
        view.resize(260, 300);
        view.show();
        // The drag starts from a pressed channel; then the selection is 7, 3, 258 in this order.
        QTest::mousePress(view.viewport(), Qt::LeftButton, Qt::NoModifier,
                          TreeWidgets::Centre(view, TreeWidgets::Row(proxy, 7, 9)));
        view.selectionModel()->clearSelection();
        for (int64_t id : {7, 3, 258})
            view.selectionModel()->select(TreeWidgets::Row(proxy, id, 9), QItemSelectionModel::Select);
        view.StartDrag();
        QCOMPARE(payload, QByteArray::fromHex("0000000000000007" "0000000000000003" "0000000000000102"));
    }

    void dragOverTheTree()
    {
        ViewFixture f(GroupTree::kModeLive);
        f.view.expandAll();
        const QModelIndex lobby = f.Group(1);
        const QModelIndex warehouse = f.Group(2);
        const QModelIndex door = f.Channel(1, 12);
        QMimeData channels;
        channels.setData(GroupTree::kChannelDragFormat, GroupTreeDrag::Encode({11}));
        QMimeData other;
        other.setData("text/plain", "x");

        // Outside a drag of its own the tree refuses everything.
        bool accepted = true;
        f.DragEvent(QEvent::DragEnter, lobby, &channels, &accepted);
        QVERIFY(!accepted);

        struct Step {
            const char* what;
            QEvent::Type type;
            QModelIndex over;
            QMimeData* mime;
            bool accepted;
        };
        std::vector<std::pair<std::string, bool>> seen;
        f.view.onDrag = [&](QDrag*) {
            const Step steps[] = {
                {"enter with channels", QEvent::DragEnter, lobby, &channels, true},
                {"enter with text", QEvent::DragEnter, lobby, &other, false},
                {"move over a department", QEvent::DragMove, warehouse, &channels, true},
                {"move over a channel", QEvent::DragMove, door, &channels, false},
                {"move with text", QEvent::DragMove, warehouse, &other, false},
                {"drop on a channel", QEvent::Drop, door, &channels, false},
            };
            for (const Step& s : steps) {
                bool ok = false;
                f.DragEvent(s.type, s.over, s.mime, &ok);
                seen.push_back({s.what, ok == s.accepted});
            }
            // Over a department the cursor label names it and the expand timer waits.
            bool ok = false;
            f.DragEvent(QEvent::DragMove, warehouse, &channels, &ok);
            seen.push_back({"label", f.view.CursorLabel().height() == 20 && f.view.IsExpandTimerActive()});
            f.view.OnTimeoutExpandItem();
            seen.push_back({"expand toggles", !f.view.isExpanded(warehouse)});
            QSignalSpy dropped(&f.view, &GroupTreeView::SignalDropEvent);
            f.DragEvent(QEvent::Drop, warehouse, &channels, &ok);
            seen.push_back({"drop on a department", ok && dropped.count() == 1 && dropped.at(0).at(0).toLongLong() == 2 &&
                                                        !f.view.IsExpandTimerActive()});
        };
        TreeWidgets::Press(f.view, Qt::LeftButton, f.At(f.Channel(1, 11)));
        QTest::mousePress(f.view.viewport(), Qt::LeftButton, Qt::NoModifier, f.At(f.Channel(1, 11)));
        TreeWidgets::Move(f.view, f.At(f.Channel(1, 11)) + QPoint(0, 12));
        QCOMPARE(f.view.drags, 1);
        for (const auto& s : seen)
            QVERIFY2(s.second, s.first.c_str());
        QCOMPARE(static_cast<int>(seen.size()), 9);
        const QString label = GroupTreeDrag::MoveToText("Warehouse");
        QCOMPARE(f.view.CursorLabel().width(), QFontMetrics(f.view.font()).horizontalAdvance(label) + 21);
    }

    void edgeScrollingDuringADrag()
    {
        TreeWidgets org;
        for (int g = 10; g < 60; ++g)
            org.harness.dm.AddGroup(g, "Group " + std::to_string(g));
        org.harness.Load();
        GroupTreeProxyModel proxy(nullptr, GroupTree::kModeLive);
        proxy.SetTreeModel(&org.harness.model);
        DragView view;
        view.SetTreeMode(GroupTree::kModeLive, GroupTree::kKindMain);
        view.setModel(&proxy);
        view.setDragDropMode(QAbstractItemView::DropOnly);
        view.resize(260, 300);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QVERIFY(view.verticalScrollBar()->isVisible());
        view.verticalScrollBar()->setValue(200);
        QMimeData channels;
        channels.setData(GroupTree::kChannelDragFormat, GroupTreeDrag::Encode({1}));
        const auto moveTo = [&](int y) {
            QDragMoveEvent e(QPoint(20, y), Qt::MoveAction, &channels, Qt::LeftButton, Qt::NoModifier);
            view.dragMoveEvent(&e);
        };
        // Drag positions as the events give them, against the view's own rectangle.
        moveTo(30);
        QVERIFY(!view.IsScrollTimerActive());
        moveTo(29);
        QVERIFY(view.IsScrollTimerActive());
        QCOMPARE(view.ScrollDirection(), 0);
        view.OnTimeoutScrollItem();
        QVERIFY(view.verticalScrollBar()->value() < 200);
        QVERIFY(!view.IsExpandTimerActive());  // a scroll step stops the expand timer
        moveTo(view.rect().bottom() - 29);
        QCOMPARE(view.ScrollDirection(), 1);
        QDragLeaveEvent leave;
        view.dragLeaveEvent(&leave);
        QVERIFY(!view.IsScrollTimerActive());

        // With the scroll bar showing, the last placeholder row says "No More Content".
        view.verticalScrollBar()->setValue(view.verticalScrollBar()->maximum());
        QModelIndex last;
        for (int row = 0; row < proxy.rowCount(); ++row) {
            const QModelIndex at = proxy.index(row, 0);
            if (at.data(RoleNodeType).toInt() == NodePlaceholder && at.data(RoleId).toLongLong() == 1)
                last = at;
        }
        QVERIFY(last.isValid());
        const QImage shot = view.viewport()->grab().toImage();
        const QRect band = view.visualRect(last);
        QVERIFY(!band.isEmpty());
        int dark = 0;
        for (int y = band.top(); y <= band.bottom(); ++y)
            for (int x = 0; x < shot.width(); ++x)
                dark += qGray(shot.pixel(x, y)) < 128 ? 1 : 0;
        QVERIFY(dark > 0);
    }

    void searchTreeOpensDepartmentsAsChannelsArrive()
    {
        TreeWidgets org;
        GroupTreeCtrl main;
        GroupTreeCtrl search;
        SetUp(main, GroupTree::kModeLive, GroupTree::kKindMain, &org.harness.model);
        SetUp(search, GroupTree::kModeLive, GroupTree::kKindSearch, &org.harness.model);
        search.SetFilterText("a");
        org.harness.dm.AddGroup(4, "Yard");
        org.harness.dm.PutChannel(OrgFakeDeviceManager::MakeChannel(41, "Y", 1, "Yard gate"), 4, "Real");
        org.harness.dm.NotifyGroupAdd(4);
        org.harness.dm.NotifyChannelAdd(4, 41);
        org.harness.Settle();
        const QModelIndex yardSearch = TreeWidgets::Row(*search.Proxy(), 4);
        const QModelIndex yardMain = TreeWidgets::Row(*main.Proxy(), 4);
        QVERIFY(search.View()->isExpanded(yardSearch));
        QVERIFY(!main.View()->isExpanded(yardMain));
    }

    void locateAndSelect()
    {
        TreeWidgets org;
        GroupTreeCtrl live;
        GroupTreeCtrl playback;
        SetUp(live, GroupTree::kModeLive, GroupTree::kKindMain, &org.harness.model);
        SetUp(playback, GroupTree::kModePlayback, GroupTree::kKindMain, &org.harness.model);
        // Aisle 2 has no playback right: the playback tree cannot locate it.
        live.LocateChannel(22);
        playback.LocateChannel(22);
        QCOMPARE(live.View()->GetLocatedId(), 22);
        QCOMPARE(playback.View()->GetLocatedId(), -1);
        live.SetFilterText("door");
        live.LocateChannel(22);
        QCOMPARE(live.View()->GetLocatedId(), -1);
        live.SetFilterText(QString());

        // SelectChannels makes current each selected row with a listed id: the live tree toggles.
        live.View()->expandAll();
        for (qint64 id : {11, 12, 21})
            live.View()->setCurrentIndex(live.FindChannelIndex(QModelIndex(), id));
        QCOMPARE(live.GetSelectedIndexes().size(), 3);
        live.SelectChannels({12, 99});
        QModelIndexList left = live.GetSelectedIndexes();
        QCOMPARE(left.size(), 2);
        for (const QModelIndex& at : left)
            QVERIFY(at.data(RoleId).toLongLong() != 12);
    }

    void renamingWritesOnlyWhatTheUserChanged()
    {
        TreeWidgets org;
        GroupTreeCtrl tree;
        SetUp(tree, GroupTree::kModeLive, GroupTree::kKindMain, &org.harness.model);
        const QModelIndex lobby = TreeWidgets::Row(*tree.Proxy(), 1);
        QSignalSpy finished(&tree, &GroupTreeCtrl::SignalEditFinished);
        std::unique_ptr<QWidget> editor(tree.Delegate()->createEditor(tree.View()->viewport(), QStyleOptionViewItem(), lobby));
        auto* popup = qobject_cast<LineEditPopup*>(editor.get());
        QVERIFY(popup);
        tree.Delegate()->setEditorData(popup, lobby);
        QCOMPARE(popup->GetText(), QString("Lobby"));
        // Closed untouched: nothing is written, nothing reported.
        tree.Delegate()->setModelData(popup, tree.Proxy(), lobby);
        QCOMPARE(finished.count(), 0);
        QVERIFY(lobby.data(RoleEditName).toString().isEmpty());
        // Typed: the new name goes through the proxy into the model and the control reports it.
        QLineEdit* edit = popup->findChild<QLineEdit*>();
        QVERIFY(edit);
        edit->selectAll();
        QTest::keyClicks(edit, "Front hall");
        QVERIFY(popup->IsEdited());
        tree.Delegate()->setModelData(popup, tree.Proxy(), lobby);
        QCOMPARE(lobby.data(RoleEditName).toString(), QString("Front hall"));
        QCOMPARE(finished.count(), 1);
        QCOMPARE(finished.at(0).at(1).toString(), QString("Front hall"));
        QCOMPARE(finished.at(0).at(2).toString(), QString("Lobby"));
        // The editor opens with the edited name next time.
        tree.Delegate()->setEditorData(popup, lobby);
        QCOMPARE(popup->GetText(), QString("Front hall"));
    }

    void batchMarkersFollowTheSource()
    {
        TreeWidgets org;
        TreeHarness other;
        GroupTreeCtrl tree;
        tree.Init(GroupTree::kModeLive, GroupTree::kKindMain);
        tree.SetModel(&org.harness.model);
        tree.SetModel(&other.model);
        QCOMPARE(tree.Proxy()->sourceModel(), &other.model);
        // The old model's marker reaches the control no more; the new one's does.
        QVERIFY(!QObject::disconnect(&org.harness.model, &GroupTreeModel::SignalDelayUpdate, &tree,
                                     &GroupTreeCtrl::OnDelayUpdate));
        QVERIFY(QObject::disconnect(&other.model, &GroupTreeModel::SignalDelayUpdate, &tree,
                                    &GroupTreeCtrl::OnDelayUpdate));
    }

    void noMoreContentAndRowLooks()
    {
        TreeWidgets org;
        org.harness.dm.EditChannel(21, [](ZRLogic::ChannelInfo_t& c) { c.bAlarmNew = true; });
        org.harness.dm.NotifyAlarm(21, true, 1700000000);
        org.harness.Settle();
        org.harness.model.UpdateStatistics();
        GroupTreeCtrl tree;
        tree.Init(GroupTree::kModeAlarm, GroupTree::kKindMain);
        tree.SetModel(&org.harness.model);
        tree.resize(262, 400);
        tree.show();
        QVERIFY(QTest::qWaitForWindowExposed(&tree));
        GroupTreeView* view = tree.View();
        const QModelIndex warehouse = TreeWidgets::Row(*tree.Proxy(), 2);
        view->expand(warehouse);
        const QModelIndex aisle = TreeWidgets::Row(*tree.Proxy(), 21, 2);
        QVERIFY(aisle.isValid());
        QCOMPARE(aisle.data(RoleNewAlarm).toInt(), 1);
        QCoreApplication::processEvents();
        const QImage shot = tree.grab().toImage();
        shot.save(QStringLiteral("group_tree_alarm.png"));
        const QPoint offset = view->viewport()->mapTo(&tree, QPoint(0, 0));
        // The row background, the red dots of the unread channel and its department.
        // The channel's dot sits left of its glyph, in the indentation: the whole row band.
        const QRect aisleItem = view->visualRect(aisle).translated(offset);
        const QRect aisleRect(0, aisleItem.top(), tree.width(), aisleItem.height());
        QCOMPARE(shot.pixelColor(aisleItem.left() + aisleItem.width() / 2, aisleItem.top() + 1).rgb(),
                 QColor(245, 248, 255).rgb());
        const auto hasRed = [&shot](const QRect& r) {
            for (int y = r.top(); y <= r.bottom(); ++y)
                for (int x = r.left(); x <= r.right(); ++x) {
                    const QColor c = shot.pixelColor(x, y);
                    if (c.red() > 200 && c.green() < 60 && c.blue() < 60)
                        return true;
                }
            return false;
        };
        QVERIFY(hasRed(aisleRect));
        QVERIFY(hasRed(view->visualRect(warehouse).translated(offset)));
        QVERIFY(!hasRed(view->visualRect(TreeWidgets::Row(*tree.Proxy(), 1)).translated(offset)));
        // Dark department text somewhere in its row, grey count text after it.
        const auto hasColour = [&shot](const QRect& r, const QColor& want) {
            for (int y = r.top(); y <= r.bottom(); ++y)
                for (int x = r.left(); x <= r.right(); ++x) {
                    const QColor c = shot.pixelColor(x, y);
                    if (qAbs(c.red() - want.red()) < 12 && qAbs(c.green() - want.green()) < 12 &&
                        qAbs(c.blue() - want.blue()) < 12)
                        return true;
                }
            return false;
        };
        QVERIFY(hasColour(view->visualRect(warehouse).translated(offset), QColor(19, 32, 62)));
        QVERIFY(hasColour(view->visualRect(warehouse).translated(offset), QColor(136, 136, 136)));
        // The tree fits: no "No More Content" under the last placeholder.
        QVERIFY(!view->verticalScrollBar()->isVisible());
        QModelIndex last;
        for (int row = 0; row < tree.Proxy()->rowCount(); ++row) {
            const QModelIndex at = tree.Proxy()->index(row, 0);
            if (at.data(RoleNodeType).toInt() == NodePlaceholder && at.data(RoleId).toLongLong() == 1)
                last = at;
        }
        const QRect band = view->visualRect(last).translated(offset);
        QVERIFY(!band.isEmpty());
        for (int y = band.top(); y <= band.bottom(); ++y)
            for (int x = band.left(); x <= band.right(); ++x)
                QVERIFY(qGray(shot.pixel(x, y)) >= 128);
    }

private:
    std::unique_ptr<SettingsSandbox> m_sandbox;
};

QTEST_MAIN(GroupTreeViewTest)
#include "GroupTreeViewTest.moc"
