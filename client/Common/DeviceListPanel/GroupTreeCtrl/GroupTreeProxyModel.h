#pragma once
// GroupTreeProxyModel: what one device tree shows of the shared GroupTreeModel. It lists every
// department and the two placeholders, below each department only the channels that hold the
// right of the tree's mode and match the search text, and orders the rows by the rules of
// GroupTreeRules (placeholders last, alarm mode newest alarm first, then name, then id).
//
// A department's channel rows are worked out when someone first asks for them (a main tree
// only opens what the user opens); after that they follow the source at once. A search-text
// change works out the channels of every department in one pass and tells the views with one
// layout change, which keeps the department rows, their expansion and the selection of the
// channels still listed; a department that had no listed channel gets its new ones as an
// insertion. An inactive proxy (a hidden search tree) lists nothing.
//
// The source must be a GroupTreeModel; the proxy orders rows by the name orders the model
// keeps, so it never compares names itself. GUI thread only.
#include <QAbstractProxyModel>
#include <QString>
#include <memory>
#include <vector>

class GroupTreeModel;

class GroupTreeProxyModel : public QAbstractProxyModel {
    Q_OBJECT
public:
    GroupTreeProxyModel(QObject* parent, int iTreeMode);
    ~GroupTreeProxyModel() override;

    // Shows the source (a GroupTreeModel; anything else shows nothing), sorted.
    void SetTreeModel(QAbstractItemModel* pSource);
    // Stores the text lower-cased and lists again what matches it.
    void SetFilterText(const QString& strText);
    QString FilterText() const { return m_strFilterText; }
    int TreeMode() const { return m_iTreeMode; }
    // An inactive proxy lists nothing; becoming active lists every department with its channels,
    // as one reset of the model.
    void SetActive(bool bActive);
    bool IsActive() const { return m_bActive; }

    // The rules on source rows, read through the item data roles.
    bool filterAcceptsRow(int iSourceRow, const QModelIndex& sourceParent) const;
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const;

    // ---- Proxy model ----
    void setSourceModel(QAbstractItemModel* pSource) override;
    QModelIndex mapToSource(const QModelIndex& proxyIndex) const override;
    QModelIndex mapFromSource(const QModelIndex& sourceIndex) const override;
    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    QModelIndex sibling(int row, int column, const QModelIndex& idx) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    bool hasChildren(const QModelIndex& parent = QModelIndex()) const override;

private:
    struct Node;

    void BuildNodes();
    // The node of a source department whose channels are mapped; null otherwise.
    Node* MappedDepartment(const QModelIndex& sourceParent) const;
    void EnsureMapped(Node* pNode) const;
    std::vector<int> ListedRows(const Node* pNode) const;
    void RenumberRoot();
    static void RenumberChildren(Node* pNode, int iSourceCount);
    bool RootLess(int a, int b) const;
    bool ChannelLess(int iGroupRow, int a, int b) const;
    bool HasModeRight(int iGroupRow, int iRow) const;
    void PlaceInOrder(Node* pNode, int iRow);
    QModelIndex ProxyIndexOf(const Node* pNode) const;
    template <typename T, typename Fix, typename RowOf>
    void Transform(const QModelIndex& parent, void* pParentData, std::vector<T>& current, const std::vector<T>& target,
                   Fix fix, RowOf rowOf);
    void ApplyChildren(Node* pNode, const std::vector<int>& target);
    void ApplyRoot(const std::vector<Node*>& target);

    void OnSourceAboutToBeReset();
    void OnSourceReset();
    void OnRowsInserted(const QModelIndex& parent, int first, int last);
    void OnRowsAboutToBeRemoved(const QModelIndex& parent, int first, int last);
    void OnRowsRemoved(const QModelIndex& parent, int first, int last);
    void OnDataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight, const QVector<int>& roles);
    void OnLayoutAboutToBeChanged();
    void OnLayoutChanged();

    const int m_iTreeMode;
    QString m_strFilterText;
    bool m_bActive = true;
    GroupTreeModel* m_pTreeModel = nullptr;
    std::vector<QMetaObject::Connection> m_connections;
    std::vector<std::unique_ptr<Node>> m_bySource;  // by source root row
    std::vector<Node*> m_rows;                      // proxy root rows
};
