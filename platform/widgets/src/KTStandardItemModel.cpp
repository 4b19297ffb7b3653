/*
 * A QStandardItemModel with nothing added: data() forwards to the base and gives subclasses a
 * level to override.
 */
#include "KTGui/KTStandardItemModel.h"

namespace KTGUI {

KTStandardItemModel::KTStandardItemModel(QObject* parent) : QStandardItemModel(parent) {}

KTStandardItemModel::~KTStandardItemModel() = default;

QVariant KTStandardItemModel::data(const QModelIndex& index, int role) const
{
    return QStandardItemModel::data(index, role);
}

}  // namespace KTGUI
