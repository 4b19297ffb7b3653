#pragma once
// The item model the program's trees derive from: a QStandardItemModel. GUI thread (or the
// thread the model lives on).
#include <QStandardItemModel>

namespace KTGUI {

class KTStandardItemModel : public QStandardItemModel {
    Q_OBJECT
public:
    explicit KTStandardItemModel(QObject* parent = nullptr);
    ~KTStandardItemModel() override;

    // The item's value for `role` (what QStandardItemModel holds).
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
};

}  // namespace KTGUI
