#pragma once
// GraphicsGridView: the base of the program's card lists: a QGraphicsView with its own scene
// whose cards flow left to right and wrap into rows (GraphicsGridLayout), scrolling vertically.
// Every card carries its key, a string, as item data 99; the view finds cards by key, reports
// double-clicked cards by key and lists the keys of the selected ones. A list filled anew starts
// at its top (GraphicsGridLayout), and hiding and showing the view leaves its scroll position as
// it was. GUI thread only.
#include <QGraphicsView>
#include <QStringList>

class GraphicsGridLayout;
class QGraphicsItem;

class GraphicsGridView : public QGraphicsView {
    Q_OBJECT
public:
    static constexpr int kKeyData = 99;

    explicit GraphicsGridView(QWidget* parent = nullptr);
    ~GraphicsGridView() override;

    void SetMargins(int left, int top, int right, int bottom);
    void SetVerticalSpacing(int spacing);
    int AddItem(QGraphicsItem* item);
    int InsertItem(int index, QGraphicsItem* item);
    // Many cards with one layout (GraphicsGridLayout::AddItems).
    int AddItems(const QList<QGraphicsItem*>& items, bool front);
    QList<QGraphicsItem*> ItemList() const;
    QGraphicsItem* FindItem(const QString& key) const;
    void GetSelectedKeys(QStringList& keys) const;
    // Takes and deletes every card; emits no SignalAllSelected.
    void Clear();
    void SetAllSelected(bool selected);
    bool IsAllSelected() const;
    bool IsKeyVisible(const QString& key) const;
    bool IsItemVisible(QGraphicsItem* item) const;
    QList<QGraphicsItem*> VisibleItems(bool extraRows) const;
    GraphicsGridLayout* Layout() const { return m_pLayout; }

Q_SIGNALS:
    void SignalDoubleClicked(QString strKey);
    void SignalAllSelected(bool bAllSelected);

public Q_SLOTS:
    void OnSelectionChanged();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void ConnectSelection(bool on);

    GraphicsGridLayout* m_pLayout = nullptr;
};
