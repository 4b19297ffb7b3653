#pragma once
// A small organisation in the shared model for the widget tests of the device tree, with the
// application object pointing at the fake device manager and the model (what the panels and
// views take from it), and helpers that find rows and press them. GUI thread only.
#include <QAbstractItemView>
#include <QApplication>
#include <QCursor>
#include <QMouseEvent>
#include <QTest>

#include "MainFrame/QGRTClientApp.h"
#include "TreeHarness.h"

struct TreeWidgets {
    // Lobby(1): Lobby entrance(11), Back door(12). Warehouse(2): Aisle 1(21), Aisle 2(22, offline),
    // Aisle 3(23, playback only). Empty(3).
    TreeWidgets()
    {
        auto& dm = harness.dm;
        dm.AddGroup(1, "Lobby");
        dm.AddGroup(2, "Warehouse");
        dm.AddGroup(3, "Empty");
        dm.PutChannel(OrgFakeDeviceManager::MakeChannel(11, "DEMO1", 1, "Lobby entrance"), 1, "Real,RecordReplay,Alarm");
        dm.PutChannel(OrgFakeDeviceManager::MakeChannel(12, "DEMO1", 2, "Back door"), 1, "Real,RecordReplay");
        dm.PutChannel(OrgFakeDeviceManager::MakeChannel(21, "DEMO2", 1, "Aisle 1"), 2, "Real,RecordReplay,Alarm");
        dm.PutChannel(OrgFakeDeviceManager::MakeChannel(22, "DEMO2", 2, "Aisle 2", false), 2, "Real,Alarm");
        dm.PutChannel(OrgFakeDeviceManager::MakeChannel(23, "DEMO2", 3, "Aisle 3"), 2, "RecordReplay");
        theClientApp.m_pDeviceManager = &dm;
        theClientApp.m_pGroupTreeModel = &harness.model;
        harness.Load();
    }
    ~TreeWidgets()
    {
        theClientApp.m_pDeviceManager = nullptr;
        theClientApp.m_pGroupTreeModel = nullptr;
    }

    // The row of a department or (with a group) a channel in a tree.
    static QModelIndex Row(const QAbstractItemModel& tree, qint64 id, qint64 group = -1)
    {
        if (group < 0)
            return TreeHarness::Find(tree, id);
        return TreeHarness::Find(tree, id, TreeHarness::Find(tree, group));
    }
    static QPoint Centre(const QAbstractItemView& view, const QModelIndex& row)
    {
        return view.visualRect(row).center();
    }
    static void Press(QAbstractItemView& view, Qt::MouseButton button, const QPoint& at)
    {
        QCursor::setPos(view.viewport()->mapToGlobal(at));
        QTest::mousePress(view.viewport(), button, Qt::NoModifier, at);
        QTest::mouseRelease(view.viewport(), button, Qt::NoModifier, at);
    }
    // A pointer move with the left button held.
    static void Move(QAbstractItemView& view, const QPoint& at)
    {
        QMouseEvent move(QEvent::MouseMove, at, view.viewport()->mapToGlobal(at), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QCoreApplication::sendEvent(view.viewport(), &move);
    }
    static void DoubleClick(QAbstractItemView& view, const QPoint& at)
    {
        QCursor::setPos(view.viewport()->mapToGlobal(at));
        QTest::mouseDClick(view.viewport(), Qt::LeftButton, Qt::NoModifier, at);
    }

    TreeHarness harness;
};
