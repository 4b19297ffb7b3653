/*
 * Switches dynamic sorting and filtering on; everything else is QSortFilterProxyModel's own
 * behaviour.
 */
#include "KTGui/KTSortFilterProxyModel.h"

namespace KTGUI {

KTSortFilterProxyModel::KTSortFilterProxyModel(QObject* parent) : QSortFilterProxyModel(parent)
{
    setDynamicSortFilter(true);
}

KTSortFilterProxyModel::~KTSortFilterProxyModel() = default;

}  // namespace KTGUI
