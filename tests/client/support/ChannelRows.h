#pragma once
// Finding a channel's row by its name in one of the program's device trees (any model with the
// tree's roles: the shared model or a tree's proxy), and clicking it as a person does. GUI
// thread only.
#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QCursor>
#include <QModelIndex>
#include <QPoint>
#include <QString>
#include <QTest>

#include "Common/DeviceListPanel/GroupTreeCtrl/GroupTreeDefine.h"

// The row of the channel named `name`, depth first; invalid when no row has it.
inline QModelIndex FindChannel(const QAbstractItemModel& model, const QString& name, const QModelIndex& parent = {})
{
    for (int row = 0; row < model.rowCount(parent); ++row) {
        const QModelIndex at = model.index(row, 0, parent);
        if (at.data(RoleNodeType).toInt() != NodeGroup && at.data(RoleName).toString() == name)
            return at;
        const QModelIndex below = FindChannel(model, name, at);
        if (below.isValid())
            return below;
    }
    return {};
}

// Clicks the channel named `name` in `tree` (with `twice`, double-clicks it) as a person's hand
// does, once the tree has it: the row scrolled into view and the pointer over it first (the tree
// finds a double-clicked row under the pointer). False when the tree has no such row within
// `waitMs`.
inline bool ClickChannel(QAbstractItemView* tree, const QString& name, int waitMs, bool twice = false)
{
    QModelIndex row;
    if (!QTest::qWaitFor([&] { return (row = FindChannel(*tree->model(), name)).isValid(); }, waitMs))
        return false;
    tree->scrollTo(row);
    const QPoint at = tree->visualRect(row).center();
    QCursor::setPos(tree->viewport()->mapToGlobal(at));
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    if (twice)
        QTest::mouseDClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    return true;
}
