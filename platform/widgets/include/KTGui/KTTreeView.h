#pragma once
// The tree view widget of the program's trees: a KTBaseView (with its click signal) without a
// header, showing the model given to setModel. GUI thread only.
#include "KTGui/KTBaseView.h"

namespace KTGUI {

class KTTreeView : public KTBaseView {
    Q_OBJECT
public:
    explicit KTTreeView(QWidget* parent = nullptr);
    ~KTTreeView() override;

    void setModel(QAbstractItemModel* model) override;
};

}  // namespace KTGUI
