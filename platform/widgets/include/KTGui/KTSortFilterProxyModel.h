#pragma once
// The sort/filter proxy the program's trees derive from: a QSortFilterProxyModel whose sorting
// and filtering stay dynamic, so that inserted, removed and changed source rows are filtered
// and placed at once through the subclass's filterAcceptsRow and lessThan (sorting starts with
// the first sort() call). Lives on the thread of its source model (the GUI thread).
#include <QSortFilterProxyModel>

namespace KTGUI {

class KTSortFilterProxyModel : public QSortFilterProxyModel {
    Q_OBJECT
public:
    explicit KTSortFilterProxyModel(QObject* parent = nullptr);
    ~KTSortFilterProxyModel() override;
};

}  // namespace KTGUI
