#pragma once
// The device tree over a fake device manager, with the clock in the test's hand: events are
// delivered from the manager's thread and handed to the model (Pump), ticks run when the test
// says (Tick), never by a timer (the test runs no event loop while it checks).
// Test thread (the GUI thread) only.
#include <QAbstractItemModel>
#include <QCoreApplication>
#include <QEvent>
#include <QLocale>
#include <QStringList>

#include "Common/DeviceListPanel/GroupTreeCtrl/GroupTreeDefine.h"
#include "Common/DeviceListPanel/GroupTreeCtrl/GroupTreeModel.h"
#include "ManualClock.h"
#include "OrgFakeDeviceManager.h"

class TreeHarness {
public:
    // With the test's own read states, or (false) those of the application object's store.
    explicit TreeHarness(bool ownReadStates = true)
    {
        if (!ownReadStates)
            return;
        model.SetReadStateSource([this] {
            ++readStateQueries;
            return readStates;
        });
    }

    // Hands every delivered notification to the model (its queued calls), without timers.
    void Pump()
    {
        dm.Core().WaitDelivered();
        QCoreApplication::sendPostedEvents(&model, QEvent::MetaCall);
    }
    void Tick() { model.OnRefreshTimeout(); }
    // Delivers, then ticks until nothing is pending, then hands over what the ticks caused.
    void Settle()
    {
        Pump();
        for (int i = 0; i < 10000 && model.PendingTaskCount() > 0; ++i)
            Tick();
        Pump();
    }
    void Load()
    {
        dm.NotifyLoad();
        Settle();
    }

    static QModelIndex Find(const QAbstractItemModel& m, qint64 id, const QModelIndex& parent = QModelIndex())
    {
        for (int row = 0; row < m.rowCount(parent); ++row) {
            const QModelIndex at = m.index(row, 0, parent);
            if (at.data(RoleId).toLongLong() == id && at.data(RoleNodeType).toInt() != NodePlaceholder)
                return at;
        }
        return QModelIndex();
    }
    QModelIndex Group(qint64 id) const { return Find(model, id); }
    QModelIndex Channel(qint64 group, qint64 id) const { return Find(model, id, Group(group)); }
    // Names of the rows below parent ("#0", "#1" for placeholders).
    static QStringList Names(const QAbstractItemModel& m, const QModelIndex& parent = QModelIndex())
    {
        QStringList names;
        for (int row = 0; row < m.rowCount(parent); ++row) {
            const QModelIndex at = m.index(row, 0, parent);
            if (at.data(RoleNodeType).toInt() == NodePlaceholder)
                names << QStringLiteral("#%1").arg(at.data(RoleId).toLongLong());
            else
                names << at.data(RoleName).toString();
        }
        return names;
    }

    OrgFakeDeviceManager dm;
    ManualClock clock;
    GroupTreeReadStates::Map readStates;
    int readStateQueries = 0;
    GroupTreeModel model{&dm};
};
