/*
 * Sets up a tree view with its header hidden and leaves models to KTBaseView.
 */
#include "KTGui/KTTreeView.h"

namespace KTGUI {

KTTreeView::KTTreeView(QWidget* parent) : KTBaseView(parent)
{
    setHeaderHidden(true);
}

KTTreeView::~KTTreeView() = default;

void KTTreeView::setModel(QAbstractItemModel* model)
{
    KTBaseView::setModel(model);
}

}  // namespace KTGUI
