#pragma once
// The workbench's tile grid: a GraphicsGridView whose left press goes to the tiles under the
// pointer (each is told where, in its own coordinates) and selects nothing. GUI thread only.
#include "Common/GraphicsGridView.h"

class AppListView : public GraphicsGridView {
    Q_OBJECT
public:
    explicit AppListView(QWidget* parent = nullptr);

protected:
    void mousePressEvent(QMouseEvent* event) override;
};
