#pragma once
// Finding a channel's row by its name in one of the program's device trees (any model with the
// tree's roles: the shared model or a tree's proxy). GUI thread only.
#include <QAbstractItemModel>
#include <QModelIndex>
#include <QString>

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
