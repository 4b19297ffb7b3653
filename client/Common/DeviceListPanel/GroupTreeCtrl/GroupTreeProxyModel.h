#pragma once
// GroupTreeProxyModel: what one device tree shows of the shared GroupTreeModel. It lists every
// department and the two placeholders, below each department only the channels that hold the
// right of the tree's mode and match the search text, and orders the rows by the rules of
// GroupTreeRules (placeholders last, alarm mode newest alarm first, then name, then id).
//
// A department's channel rows are worked out when someone first asks for them (a main tree
// only opens what the user opens); after that they follow the source at once. A search-text
// change works out the channels of every department in one pass (a text that holds the previous
// one matches only the channels listed; a text that goes back to an earlier one of the same
// search, as when a character is erased, takes that text's listing or matches only what the
// nearest earlier text it holds listed) and, when a listing changed, tells the views with one
// layout change, which keeps the department rows, their expansion and the selection of the
// channels still listed; a department that had no listed channel gets its new ones as an
// insertion; a text that lists the same rows tells the views nothing. An inactive proxy (a
// hidden search tree) lists nothing until it is prepared.
//
// Preparing (a hidden search tree, in idle time, slice by slice) lists every department, then
// the channels of a few departments more at each step as the empty text lists them, so the views
// lay those rows out ahead in steps and keep the room for them. A prepared proxy that becomes
// active lists the text's channels as one layout change (the views keep their rows and the
// opened departments) instead of a reset. While preparing, the proxy follows the source like an
// active one (changed data, rows inserted or removed: what it has prepared keeps its rows, a new
// department comes unprepared and the preparation goes on from it); a source reset or reorder
// ends the preparation (it lists nothing again, in the reset the source makes anyway). A proxy
// becoming active before its preparation is complete lists everything at once, as without
// preparation.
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
    // as one reset of the model (a prepared proxy: as one layout change). Becoming inactive with
    // the empty text, which lists everything, leaves the proxy prepared, its rows in place.
    void SetActive(bool bActive);
    bool IsActive() const { return m_bActive; }
    // One step of preparing an inactive proxy: the first lists the departments, each later one
    // the channels of the next departments in shown order until at least iChannels channels were looked at (a
    // department is done in one step). Whether the preparation is complete (an active proxy or one without
    // a source has nothing to prepare).
    bool Prepare(int iChannels);
    // Inactive, every department's channels listed as the empty text lists them.
    bool IsPrepared() const;
    // How many channels were matched against search texts so far (the search's work, for
    // tests and benchmarks).
    qint64 MatchedChannels() const { return m_iMatchedChannels; }
    // From how many channels to match a keystroke's matching is split across threads (the
    // channel names and the model do not change while the GUI thread waits for it). Tests set 1.
    void SetSlicedMatchingFrom(size_t iChannels) { m_iSlicedFrom = iChannels; }
    static constexpr size_t kSlicedMatchingFrom = 20000;

    // The rules on source rows, read through the item data roles.
    bool filterAcceptsRow(int iSourceRow, const QModelIndex& sourceParent) const;
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const;

    // ---- Proxy model ----
    void setSourceModel(QAbstractItemModel* pSource) override;
    QModelIndex mapToSource(const QModelIndex& proxyIndex) const override;
    QModelIndex mapFromSource(const QModelIndex& sourceIndex) const override;
    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    QModelIndex sibling(int row, int column, const QModelIndex& idx) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    bool hasChildren(const QModelIndex& parent = QModelIndex()) const override;

private:
    struct Node;
    // The listing of earlier texts of the search: texts that listed the same rows, each holding
    // the one before it, and those rows.
    struct Earlier {
        std::vector<QString> texts;
        std::vector<std::vector<int>> rows;  // by source root row
        std::vector<char> mapped;            // whether the department was worked out then
    };
    static constexpr size_t kEarlierListings = 16;

    void BuildNodes();
    // Lists the text's rows, telling the views what changed, from the listing of `previous`.
    void Relist(const QString& previous);
    // The text the listing follows: the search text while active, else the empty text.
    const QString& ListingText() const;
    // The node of a source department whose channels are mapped; null otherwise.
    Node* MappedDepartment(const QModelIndex& sourceParent) const;
    void EnsureMapped(Node* pNode) const;
    // The department's listed channels for the text: of all it lists in order, or of `from`
    // (a part of that order, in order).
    std::vector<int> ListedRows(const Node* pNode) const;
    std::vector<int> MatchingRows(const Node* pNode, const std::vector<int>& from) const;
    // The rows of `from` whose channel matches the lower-cased text (all of them for no text).
    // Reads the model only: any thread, while the GUI thread waits.
    std::vector<int> RowsMatching(int iGroupRow, const std::vector<int>& from, const QString& lowerText) const;
    // Keeps what the text lists now as the listing of an earlier text.
    void RememberListing(const QString& strText);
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
    bool m_bPreparing = false;  // inactive, listing the departments prepared so far
    size_t m_iPrepareNext = 0;  // the next shown root row to prepare
    GroupTreeModel* m_pTreeModel = nullptr;
    std::vector<QMetaObject::Connection> m_connections;
    std::vector<std::unique_ptr<Node>> m_bySource;  // by source root row
    std::vector<Node*> m_rows;                      // proxy root rows
    // The listings of the current search's earlier texts, a chain of texts each holding the
    // ones before it, oldest first (at most kEarlierListings); forgotten whenever the source
    // or the departments worked out change.
    std::vector<Earlier> m_earlier;
    mutable qint64 m_iMatchedChannels = 0;
    size_t m_iSlicedFrom = kSlicedMatchingFrom;
};
