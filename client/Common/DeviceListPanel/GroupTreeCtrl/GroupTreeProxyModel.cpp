/*
 * Sorts and filters a two-level device tree for the views: the root rows of the source stay
 * listed, and the channels below them are cut down by right and search text. Each root row has a
 * Node; m_bySource owns the Nodes in source order, and m_rows points to them in shown order. In a
 * Node the data runs from `order` through the text match to `rows` and its inverse `proxyOf`,
 * which the mapping methods read. While active, a department not yet worked out is worked out when
 * first asked for; while inactive, repeated calls of Prepare list the departments step by step.
 * Signals of the source become insertions, removals, layout changes or resets here, and a change
 * of source row numbers also drops the listings remembered in m_earlier.
 */
#include "Common/DeviceListPanel/GroupTreeCtrl/GroupTreeProxyModel.h"

#include <algorithm>
#include <climits>
#include <numeric>

#include "Common/DeviceListPanel/GroupTreeCtrl/GroupTreeDefine.h"
#include "Common/DeviceListPanel/GroupTreeCtrl/GroupTreeModel.h"
#include "Common/DeviceListPanel/GroupTreeCtrl/GroupTreeRules.h"
#include "Common/ParallelSlices.h"
#include "vtl/DPrintLog.h"

namespace {

// Whether every element of `part` appears in `whole`, in the same order.
template <typename T>
bool IsSubsequence(const std::vector<T>& part, const std::vector<T>& whole)
{
    // One greedy pass: {1,3} in {1,2,3} advances i at 1 and at 3 and succeeds, {3,1} stops with i
    // at 1 and fails. An empty `part` succeeds at once.
    size_t i = 0;
    for (size_t j = 0; i < part.size() && j < whole.size(); ++j) {
        if (part[i] == whole[j])
            ++i;
    }
    return i == part.size();
}

// Reads the comparison key through the index's data roles, for lessThan. The listing itself is
// sorted by RootLess and ChannelLess, which ask the source model directly.
GroupTreeRowKey KeyOf(const QModelIndex& index)
{
    GroupTreeRowKey key;
    key.nodeType = index.data(RoleNodeType).toInt();
    key.id = index.data(RoleId).toLongLong();
    key.name = index.data(RoleName).toString();
    key.lastAlarmTime = index.data(RoleLastAlarmTime).toLongLong();
    return key;
}

}  // namespace

// One root row of the source (a department or a placeholder).
struct GroupTreeProxyModel::Node {
    // Equals the Node's position in m_bySource; the row handlers shift it whenever source rows
    // come or go above it.
    int sourceRow = -1;
    // Position in m_rows, or -1 while the Node is not listed, for which ProxyIndexOf gives an
    // invalid index.
    int proxyRow = -1;
    bool mapped = false;        // the channel rows below are worked out
    std::vector<int> order;     // source rows of the channels with the mode's right, in tree order
    std::vector<int> rows;      // listed channels: proxy row -> source row
    // For five channels with order {4,0,2} and a text that matches 0 and 2, rows is {0,2} and
    // proxyOf is {0,-1,1,-1,-1}. The size is the source's channel count, so channels without the
    // right have an entry too.
    std::vector<int> proxyOf;   // source row -> proxy row, -1 when not listed
};

GroupTreeProxyModel::GroupTreeProxyModel(QObject* parent, int iTreeMode)
    : QAbstractProxyModel(parent)
    , m_iTreeMode(iTreeMode)
{
}

GroupTreeProxyModel::~GroupTreeProxyModel()
{
    // QObject would cut these only in its own destructor, after the members of this class are
    // gone, while the handlers touch those members.
    for (const QMetaObject::Connection& connection : m_connections)
        disconnect(connection);
}

void GroupTreeProxyModel::SetTreeModel(QAbstractItemModel* pSource)
{
    setSourceModel(pSource);
}

void GroupTreeProxyModel::setSourceModel(QAbstractItemModel* pSource)
{
    beginResetModel();
    // With the preparation ended, BuildNodes below fills the lists only for an active proxy; an
    // inactive one stays empty until Prepare is called.
    m_bPreparing = false;
    for (const QMetaObject::Connection& connection : m_connections)
        disconnect(connection);
    m_connections.clear();
    m_bySource.clear();
    m_rows.clear();
    QAbstractProxyModel::setSourceModel(pSource);
    // Any other kind of model leaves m_pTreeModel null, and the proxy then lists no rows, since
    // BuildNodes returns early.
    m_pTreeModel = qobject_cast<GroupTreeModel*>(pSource);
    if (pSource && !m_pTreeModel)
        VTL_LOG("GroupTreeProxyModel::SetTreeModel", 6, "%s", "not a device-tree model");
    if (m_pTreeModel) {
        GroupTreeModel* m = m_pTreeModel;
        m_connections = {
            connect(m, &QAbstractItemModel::modelAboutToBeReset, this, &GroupTreeProxyModel::OnSourceAboutToBeReset),
            connect(m, &QAbstractItemModel::modelReset, this, &GroupTreeProxyModel::OnSourceReset),
            connect(m, &QAbstractItemModel::rowsInserted, this, &GroupTreeProxyModel::OnRowsInserted),
            connect(m, &QAbstractItemModel::rowsAboutToBeRemoved, this, &GroupTreeProxyModel::OnRowsAboutToBeRemoved),
            connect(m, &QAbstractItemModel::rowsRemoved, this, &GroupTreeProxyModel::OnRowsRemoved),
            connect(m, &QAbstractItemModel::dataChanged, this, &GroupTreeProxyModel::OnDataChanged),
            connect(m, &QAbstractItemModel::layoutAboutToBeChanged, this,
                    &GroupTreeProxyModel::OnLayoutAboutToBeChanged),
            connect(m, &QAbstractItemModel::layoutChanged, this, &GroupTreeProxyModel::OnLayoutChanged),
            connect(m, &QObject::destroyed, this,
                    [this] {
                        // QObject emits destroyed from its own destructor, when the GroupTreeModel
                        // part of the source is already gone. The handler therefore only drops the
                        // proxy's own state and asks the source nothing.
                        beginResetModel();
                        m_bPreparing = false;
                        m_pTreeModel = nullptr;
                        m_earlier.clear();
                        m_bySource.clear();
                        m_rows.clear();
                        endResetModel();
                    }),
        };
    }
    BuildNodes();
    endResetModel();
}

void GroupTreeProxyModel::SetFilterText(const QString& strText)
{
    // Text is kept in lower case, so going from "cam" to "Cam" counts as no change.
    const QString lower = strText.toLower();
    if (lower == m_strFilterText)
        return;
    const QString previous = m_strFilterText;
    m_strFilterText = lower;
    // An inactive proxy lists as for the empty text, whatever text is set. The new text is only
    // stored, and SetActive applies it later.
    if (!m_bActive || !m_pTreeModel) {
        m_earlier.clear();
        return;
    }
    Relist(previous);
}

void GroupTreeProxyModel::Relist(const QString& previous)
{
    // Callers store the new text first, while the departments still list the rows of `previous`.
    // The new listings are worked out completely before the first signal, then applied as one
    // layout change followed by insertions.
    const QString& lower = m_strFilterText;
    // One pass over every department worked out so far; the others follow the new text when
    // they are first asked for. A text that holds the previous one (a character typed at either
    // end) lists a part of what is listed: only the listed rows are matched again. A text that
    // goes back to an earlier one of the search (a character erased) takes that text's listing
    // as it was; one that holds an earlier text matches only what that one listed.
    const bool narrows = GroupTreeRules::Contains(lower, previous);
    const Earlier* base = nullptr;
    bool same = false;  // the base listed this very text
    if (narrows) {
        RememberListing(previous);
    } else {
        // Going from "cam" back to "ca" stops at the remembered "ca" and takes its rows unmatched.
        // Going from "cam" to "cat" also stops at "ca", but only as a base to match within. A text
        // not contained in the new one is dropped, since its listing may lack rows that the new
        // text matches.
        while (!m_earlier.empty()) {
            std::vector<QString>& texts = m_earlier.back().texts;
            while (!texts.empty() && !GroupTreeRules::Contains(lower, texts.back()))
                texts.pop_back();
            if (!texts.empty())
                break;
            m_earlier.pop_back();
        }
        if (!m_earlier.empty()) {
            base = &m_earlier.back();
            same = base->texts.back() == lower;
        }
    }
    // What each department lists for the text: the base's rows as they were, or the channels of
    // `from` that match (many channels are matched in slices on several threads at once).
    struct Listing {
        Node* node;
        const std::vector<int>* from;  // null: rows is the base's
        std::vector<int> rows;
    };
    std::vector<Listing> listings;
    listings.reserve(m_bySource.size());
    std::vector<size_t> weights;  // channels to match, by listing
    weights.reserve(m_bySource.size());
    for (size_t i = 0; i < m_bySource.size(); ++i) {
        Node* node = m_bySource[i].get();
        if (!node->mapped)
            continue;
        // The base is indexed like m_bySource, which holds because m_earlier is cleared when
        // departments come or go. A department worked out after the base was remembered is
        // unmarked there and is matched from its full order.
        const bool inBase = base && i < base->mapped.size() && base->mapped[i];
        if (inBase && same) {
            listings.push_back({node, nullptr, base->rows[i]});
            weights.push_back(0);
        } else {
            // Picks the shortest list known to hold all matches. The pointer leads into the Node
            // or into m_earlier, so neither may be changed until matching is done.
            const std::vector<int>* from = narrows ? &node->rows : inBase ? &base->rows[i] : &node->order;
            listings.push_back({node, from, {}});
            weights.push_back(from->size());
        }
    }
    const QString& text = ListingText();
    const size_t toMatch = std::accumulate(weights.begin(), weights.end(), size_t{0});
    // Counted here for all listings at once, because RowsMatching may run on several threads and
    // must not touch the shared counter. The empty text copies rows without matching, so it adds
    // nothing.
    if (!text.isEmpty())
        m_iMatchedChannels += static_cast<qint64>(toMatch);
    // Each call writes only the listings of its own range, so slices share no data that they
    // write. They do read the source at the same time, so ChannelMatches has to stay fit for
    // concurrent calls.
    const auto match = [this, &listings, &text](size_t begin, size_t end) {
        for (size_t i = begin; i < end; ++i) {
            Listing& listing = listings[i];
            if (listing.from)
                listing.rows = RowsMatching(listing.node->sourceRow, *listing.from, text);
        }
    };
    // Small searches run on the calling thread as a single range. The results are read right
    // below, so Run must have finished all slices when it returns.
    if (toMatch >= m_iSlicedFrom)
        ParallelSlices::Run(weights, match);
    else
        match(0, listings.size());

    std::vector<std::pair<Node*, std::vector<int>>> relisted;  // departments whose listing changes
    std::vector<std::pair<Node*, std::vector<int>>> filled;    // departments that had no listed channel
    // Unchanged departments drop out here, so a character that alters no listing causes no signal.
    // A department that goes from some rows to none belongs to `relisted`; one that goes from none
    // to some belongs to `filled`.
    for (Listing& listing : listings) {
        Node* node = listing.node;
        if (listing.rows == node->rows)
            continue;
        (node->rows.empty() ? filled : relisted).emplace_back(node, std::move(listing.rows));
    }
    // The base's rows were copied or matched above, so its entry may now go; `base` must not be
    // used after this.
    if (same) {  // the text is the current one again, no longer an earlier one
        m_earlier.back().texts.pop_back();
        if (m_earlier.back().texts.empty())
            m_earlier.pop_back();
    }

    // The views lay their rows out again only when a listing changed.
    if (!relisted.empty()) {
        // The signal comes before the persistent indexes are read, because views may create more
        // of them in answer to it.
        emit layoutAboutToBeChanged(QList<QPersistentModelIndex>(), QAbstractItemModel::VerticalSortHint);
        const QModelIndexList before = persistentIndexList();
        QModelIndexList sources;
        sources.reserve(before.size());
        // Has to run while `rows` still holds the old listing, since a proxy row means nothing
        // once the rows are replaced.
        for (const QModelIndex& index : before)
            sources.append(mapToSource(index));
        for (auto& entry : relisted) {
            entry.first->rows = std::move(entry.second);
            // The source has the same channels as before, so the old size of proxyOf is still the
            // right count.
            RenumberChildren(entry.first, static_cast<int>(entry.first->proxyOf.size()));
        }
        QModelIndexList after;
        after.reserve(sources.size());
        // A channel that went from row 3 to row 1 gets its index moved there. One that is no
        // longer listed maps to an invalid index, which ends its persistent index.
        for (const QModelIndex& source : sources)
            after.append(mapFromSource(source));
        changePersistentIndexList(before, after);
        emit layoutChanged(QList<QPersistentModelIndex>(), QAbstractItemModel::VerticalSortHint);
    }

    // During the layout change above these departments still read as empty, so the insertion
    // announces rows that no view has seen yet.
    for (auto& entry : filled) {
        Node* node = entry.first;
        beginInsertRows(ProxyIndexOf(node), 0, static_cast<int>(entry.second.size()) - 1);
        node->rows = std::move(entry.second);
        RenumberChildren(node, static_cast<int>(node->proxyOf.size()));
        endInsertRows();
    }
}

// Switches between the searched listing and the inactive one. Two cases keep the rows the views
// already hold; the rest go through one reset.
void GroupTreeProxyModel::SetActive(bool bActive)
{
    if (m_bActive == bActive)
        return;
    if (bActive && IsPrepared()) {
        // Every department and its channels are listed as the empty text lists them and the
        // views hold their rows: the text's listing comes as one layout change that keeps them.
        m_bActive = true;
        m_bPreparing = false;
        m_earlier.clear();
        // m_bActive is set before this call because ListingText returns the filter text only for
        // an active proxy. The previous text passed is the empty one, which is what a prepared
        // listing stands for.
        if (m_pTreeModel)
            Relist(QString());
        return;
    }
    // False for a tree without departments, which then takes the reset below.
    const auto everyDepartmentListed = [this] {
        return !m_bySource.empty() && std::all_of(m_bySource.begin(), m_bySource.end(),
                                                  [](const std::unique_ptr<Node>& node) { return node->mapped; });
    };
    if (!bActive && m_strFilterText.isEmpty() && m_pTreeModel && everyDepartmentListed()) {
        // The empty text lists every channel, as a finished preparation does (a search that ends
        // passes through it, and its view opened every department): the listing stays, prepared,
        // and the views keep their rows, so the next search starts without a reset.
        m_bActive = false;
        m_bPreparing = true;
        m_earlier.clear();
        // With the position at the end, IsPrepared is true at once and the next activation takes
        // the first branch above.
        m_iPrepareNext = m_rows.size();
        return;
    }
    // Otherwise either way one reset: the views lay every listed row out once, instead of
    // growing their rows department by department.
    beginResetModel();
    m_bActive = bActive;
    m_bPreparing = false;
    m_earlier.clear();
    // Going inactive on this path leaves the proxy without rows until Prepare starts again. Going
    // active works out every department inside the reset, so that the views find complete rows
    // when it ends.
    m_bySource.clear();
    m_rows.clear();
    if (m_bActive && m_pTreeModel) {
        BuildNodes();
        for (const std::unique_ptr<Node>& node : m_bySource)
            EnsureMapped(node.get());
    }
    endResetModel();
}

// Called again and again until it returns true. The first call lists only the departments, and
// each later one adds the channels of some of them. It also returns true when there is nothing to
// prepare, because the proxy is active or has no tree.
bool GroupTreeProxyModel::Prepare(int iChannels)
{
    if (m_bActive || !m_pTreeModel)
        return true;
    if (!m_bPreparing) {
        // First every department, without channels (the views open them).
        beginResetModel();
        m_bPreparing = true;
        BuildNodes();
        endResetModel();
        return IsPrepared();
    }
    // Departments in the order they are shown, so that a view opening them one by one adds
    // their rows next to the end of what it has laid out.
    int looked = 0;
    // The budget is checked between departments, and a department is taken whole. With iChannels
    // 500 and departments of 300 channels each, one call takes two of them and stops at 600.
    // iChannels must be above zero, or a call gets nowhere.
    while (m_iPrepareNext < m_rows.size() && looked < iChannels) {
        Node* node = m_rows[m_iPrepareNext++];
        // Already worked out, as happens when a change of the source has set the position back to
        // 0.
        if (node->mapped)
            continue;
        EnsureMapped(node);
        looked += static_cast<int>(node->proxyOf.size());
        if (node->rows.empty())
            continue;
        // Worked out above, listed to the views as an insertion.
        std::vector<int> rows;
        // EnsureMapped has marked the department as worked out, so rowCount would already give the
        // new number when the insertion is announced. With rows and proxyOf emptied it reads as
        // childless until the insertion is made.
        rows.swap(node->rows);
        std::fill(node->proxyOf.begin(), node->proxyOf.end(), -1);
        beginInsertRows(ProxyIndexOf(node), 0, static_cast<int>(rows.size()) - 1);
        node->rows = std::move(rows);
        RenumberChildren(node, static_cast<int>(node->proxyOf.size()));
        endInsertRows();
    }
    return IsPrepared();
}

bool GroupTreeProxyModel::IsPrepared() const
{
    // True for an empty tree as soon as the preparation has begun, because 0 is not below 0.
    return !m_bActive && m_bPreparing && m_iPrepareNext >= m_rows.size();
}

const QString& GroupTreeProxyModel::ListingText() const
{
    // The result is a reference, so the empty text needs an object that outlives the call.
    static const QString kNone;
    return m_bActive ? m_strFilterText : kNone;
}

// ---- Rules on source indexes ----

bool GroupTreeProxyModel::filterAcceptsRow(int iSourceRow, const QModelIndex& sourceParent) const
{
    // Root rows are accepted whatever the text, so a department without a matching channel stays
    // listed.
    if (!sourceParent.isValid())
        return true;
    const QAbstractItemModel* source = sourceModel();
    const QModelIndex index = source ? source->index(iSourceRow, 0, sourceParent) : QModelIndex();
    if (!index.isValid()) {
        VTL_LOG("GroupTreeProxyModel::filterAcceptsRow", 6, "%s", "");
        return true;
    }
    // A role of 0 stands for a mode without a right to ask for, and the channel then counts as
    // having none.
    const int rightRole = GroupTreeRules::RightRoleOfMode(m_iTreeMode);
    const bool hasRight = rightRole != 0 && index.data(rightRole).toBool();
    // The listing is not built from this answer but from HasModeRight and ChannelMatches. A
    // changed filter rule has to be changed on both paths for them to agree.
    switch (GroupTreeRules::FilterChild(index.data(RoleNodeType).toInt(), hasRight,
                                        index.data(RoleName).toString().toLower(),
                                        index.data(RoleSerial).toString().toLower(), m_strFilterText)) {
    case GroupTreeRules::ChildFilter::kAccept:
        return true;
    case GroupTreeRules::ChildFilter::kReject:
        return false;
    case GroupTreeRules::ChildFilter::kRejectUnknown:
        VTL_LOG("GroupTreeProxyModel::filterAcceptsRow", 6, "%s", "");
        return false;
    }
    return false;
}

bool GroupTreeProxyModel::lessThan(const QModelIndex& left, const QModelIndex& right) const
{
    // RootLess and ChannelLess decide the shown order, so a changed sorting rule concerns them as
    // well as this.
    return GroupTreeRules::LessThan(m_iTreeMode, KeyOf(left), KeyOf(right));
}

// ---- Structure ----

void GroupTreeProxyModel::BuildNodes()
{
    // Emits nothing itself: callers run it between beginResetModel and endResetModel. Nodes start
    // without channel rows, and EnsureMapped adds them later.
    m_earlier.clear();
    m_bySource.clear();
    m_rows.clear();
    m_iPrepareNext = 0;
    // A proxy neither active nor preparing keeps empty lists and so costs nothing while the source
    // changes.
    if (!m_pTreeModel || !(m_bActive || m_bPreparing))
        return;
    const int count = m_pTreeModel->rowCount();
    m_bySource.reserve(static_cast<size_t>(count));
    for (int row = 0; row < count; ++row) {
        auto node = std::make_unique<Node>();
        node->sourceRow = row;
        // m_rows holds plain pointers into what m_bySource owns. Moving a unique_ptr within the
        // vector leaves the Node where it is, so they stay good.
        m_rows.push_back(node.get());
        m_bySource.push_back(std::move(node));
    }
    std::stable_sort(m_rows.begin(), m_rows.end(),
                     [this](const Node* a, const Node* b) { return RootLess(a->sourceRow, b->sourceRow); });
    RenumberRoot();
}

void GroupTreeProxyModel::RenumberRoot()
{
    // Nodes missing from m_rows, such as departments about to be removed, keep -1 and so get no
    // proxy index.
    for (const std::unique_ptr<Node>& node : m_bySource)
        node->proxyRow = -1;
    for (size_t i = 0; i < m_rows.size(); ++i)
        m_rows[i]->proxyRow = static_cast<int>(i);
}

void GroupTreeProxyModel::RenumberChildren(Node* pNode, int iSourceCount)
{
    // Rebuilds the inverse of `rows` from scratch: rows {2,0} with four source channels give
    // proxyOf {1,-1,0,-1}.
    pNode->proxyOf.assign(static_cast<size_t>(std::max(iSourceCount, 0)), -1);
    for (size_t i = 0; i < pNode->rows.size(); ++i) {
        // A negative row becomes a huge unsigned value, so the one comparison below covers both
        // ends of the range.
        const auto row = static_cast<size_t>(pNode->rows[i]);
        if (row < pNode->proxyOf.size())
            pNode->proxyOf[row] = static_cast<int>(i);
    }
}

// Placeholders come after everything else, and among them the higher id first: ids 5 and 9 are
// shown as 9, 5. Other rows go by higher node type, then lower rank, then lower id. It reads the
// source by row, so sourceRow must match the source's present state when it is called.
bool GroupTreeProxyModel::RootLess(int a, int b) const
{
    const int typeA = m_pTreeModel->RootNodeType(a);
    const int typeB = m_pTreeModel->RootNodeType(b);
    const bool placeholderA = typeA == NodePlaceholder;
    const bool placeholderB = typeB == NodePlaceholder;
    if (placeholderA && placeholderB)
        return m_pTreeModel->RootId(a) > m_pTreeModel->RootId(b);
    if (placeholderA)
        return false;
    if (placeholderB)
        return true;
    if (typeA != typeB)
        return typeA > typeB;
    const int rankA = m_pTreeModel->RootRank(a);
    const int rankB = m_pTreeModel->RootRank(b);
    if (rankA != rankB)
        return rankA < rankB;
    return m_pTreeModel->RootId(a) < m_pTreeModel->RootId(b);
}

// In alarm mode the later alarm comes first, so times 100 and 200 are shown as 200, 100. Equal
// times and the other modes go by rank. PlaceInOrder searches with this rule, so it has to agree
// with the order that EnsureMapped builds.
bool GroupTreeProxyModel::ChannelLess(int iGroupRow, int a, int b) const
{
    if (m_iTreeMode == GroupTree::kModeAlarm) {
        const qint64 timeA = m_pTreeModel->ChannelLastAlarmTime(iGroupRow, a);
        const qint64 timeB = m_pTreeModel->ChannelLastAlarmTime(iGroupRow, b);
        if (timeA != timeB)
            return timeA > timeB;
    }
    return m_pTreeModel->ChannelRank(iGroupRow, a) < m_pTreeModel->ChannelRank(iGroupRow, b);
}

bool GroupTreeProxyModel::HasModeRight(int iGroupRow, int iRow) const
{
    return m_pTreeModel->ChannelHasRight(iGroupRow, iRow, m_iTreeMode);
}

void GroupTreeProxyModel::EnsureMapped(Node* pNode) const
{
    // Fills the Node without any signal. This suits rows that a view learns of by asking; Prepare,
    // whose views already hold the department as empty, announces them afterwards.
    if (pNode->mapped || !m_pTreeModel)
        return;
    pNode->mapped = true;
    pNode->order.clear();
    // Placeholders count as worked out too, with no channels, so they are not looked at again.
    if (m_pTreeModel->RootNodeType(pNode->sourceRow) != NodeGroup)
        return;
    const int groupRow = pNode->sourceRow;
    const std::vector<int>& byName = m_pTreeModel->ChannelOrder(groupRow);
    pNode->order.reserve(byName.size());
    for (int row : byName) {
        if (HasModeRight(groupRow, row))
            pNode->order.push_back(row);
    }
    if (m_iTreeMode == GroupTree::kModeAlarm) {
        // Stable, so channels with the same alarm time keep the order they had in ChannelOrder.
        std::stable_sort(pNode->order.begin(), pNode->order.end(), [this, groupRow](int a, int b) {
            return m_pTreeModel->ChannelLastAlarmTime(groupRow, a) > m_pTreeModel->ChannelLastAlarmTime(groupRow, b);
        });
    }
    pNode->rows = ListedRows(pNode);
    // The size of ChannelOrder is taken as the department's number of source channels, whatever
    // their rights.
    RenumberChildren(pNode, static_cast<int>(byName.size()));
}

std::vector<int> GroupTreeProxyModel::ListedRows(const Node* pNode) const
{
    return MatchingRows(pNode, pNode->order);
}

// The counting form of RowsMatching, for use on one thread; Relist does its own counting before it
// runs slices.
std::vector<int> GroupTreeProxyModel::MatchingRows(const Node* pNode, const std::vector<int>& from) const
{
    const QString& text = ListingText();
    if (!text.isEmpty())
        m_iMatchedChannels += static_cast<qint64>(from.size());
    return RowsMatching(pNode->sourceRow, from, text);
}

std::vector<int> GroupTreeProxyModel::RowsMatching(int iGroupRow, const std::vector<int>& from,
                                                   const QString& lowerText) const
{
    // The empty text lists all of `from`. Otherwise the result keeps the order of `from`, so no
    // sorting follows a match.
    if (lowerText.isEmpty())
        return from;
    std::vector<int> rows;
    rows.reserve(from.size());
    for (int row : from) {
        if (m_pTreeModel->ChannelMatches(iGroupRow, row, lowerText))
            rows.push_back(row);
    }
    return rows;
}

// Keeps the present listing under strText, so Relist calls it before any rows are replaced. Entry
// i belongs to m_bySource[i], which is why the handlers that change departments or channel rows
// clear m_earlier.
void GroupTreeProxyModel::RememberListing(const QString& strText)
{
    // Texts that list the same rows share one copy of them.
    if (!m_earlier.empty()) {
        Earlier& top = m_earlier.back();
        // If "c" and "ca" list the same rows, the top entry holds both texts and one copy of the
        // rows. Departments must also agree on being worked out, since an unmarked one holds no
        // usable rows.
        bool sameRows = top.mapped.size() == m_bySource.size();
        for (size_t i = 0; sameRows && i < m_bySource.size(); ++i) {
            const Node& node = *m_bySource[i];
            sameRows = (top.mapped[i] != 0) == node.mapped && (!node.mapped || top.rows[i] == node.rows);
        }
        if (sameRows) {
            top.texts.push_back(strText);
            return;
        }
    }
    // At the limit the oldest listing goes. That costs no correctness, only a wider match if its
    // text comes back.
    if (m_earlier.size() >= kEarlierListings)
        m_earlier.erase(m_earlier.begin());
    Earlier earlier;
    earlier.texts.push_back(strText);
    earlier.rows.resize(m_bySource.size());
    earlier.mapped.resize(m_bySource.size());
    for (size_t i = 0; i < m_bySource.size(); ++i) {
        const Node& node = *m_bySource[i];
        earlier.mapped[i] = node.mapped ? 1 : 0;
        if (node.mapped)
            earlier.rows[i] = node.rows;
    }
    m_earlier.push_back(std::move(earlier));
}

// iRow must not be in `order` yet, and `order` must be sorted by ChannelLess. The row goes behind
// any that compare equal.
void GroupTreeProxyModel::PlaceInOrder(Node* pNode, int iRow)
{
    const int groupRow = pNode->sourceRow;
    auto at = std::upper_bound(pNode->order.begin(), pNode->order.end(), iRow,
                               [this, groupRow](int a, int b) { return ChannelLess(groupRow, a, b); });
    pNode->order.insert(at, iRow);
}

QModelIndex GroupTreeProxyModel::ProxyIndexOf(const Node* pNode) const
{
    // A null internal pointer marks a root row, while channel indexes carry their Node. The
    // mapping methods tell the two levels apart by this.
    return pNode->proxyRow >= 0 ? createIndex(pNode->proxyRow, 0, nullptr) : QModelIndex();
}

// Turns `current` into `target` with the fewest signals: insertions when only rows come,
// removals when only rows go, else one layout change of the parent that moves the persistent
// indexes of its rows (a row no longer listed loses them).
template <typename T, typename Fix, typename RowOf>
void GroupTreeProxyModel::Transform(const QModelIndex& parent, void* pParentData, std::vector<T>& current,
                                    const std::vector<T>& target, Fix fix, RowOf rowOf)
{
    if (current == target)
        return;
    if (IsSubsequence(current, target)) {
        // Each gap becomes one insertion. From {A,D} to {A,B,C,D}, A matches, then i is 1 and end
        // is 3, so rows 1 to 2 are announced and added; D then matches at position 3.
        size_t pos = 0;
        for (size_t i = 0; i < target.size();) {
            if (pos < current.size() && current[pos] == target[i]) {
                ++pos;
                ++i;
                continue;
            }
            size_t end = i;
            while (end < target.size() && !(pos < current.size() && current[pos] == target[end]))
                ++end;
            beginInsertRows(parent, static_cast<int>(pos), static_cast<int>(pos + (end - i)) - 1);
            current.insert(current.begin() + static_cast<std::ptrdiff_t>(pos),
                           target.begin() + static_cast<std::ptrdiff_t>(i),
                           target.begin() + static_cast<std::ptrdiff_t>(end));
            // The reverse numbers have to be right before endInsertRows, because its listeners may
            // map indexes at once.
            fix();
            endInsertRows();
            pos += end - i;
            i = end;
        }
        return;
    }
    if (IsSubsequence(target, current)) {
        std::vector<char> keep(current.size(), 0);
        size_t t = 0;
        for (size_t c = 0; c < current.size(); ++c) {
            if (t < target.size() && current[c] == target[t]) {
                keep[c] = 1;
                ++t;
            }
        }
        // Runs from the end, so that the positions in `keep` still fit the part not yet visited.
        // From {A,B,C,D} to {A,D}, D is kept, then c falls from 2 to 0 and rows 1 to 2 go as one
        // removal.
        for (int c = static_cast<int>(current.size()) - 1; c >= 0;) {
            if (keep[static_cast<size_t>(c)]) {
                --c;
                continue;
            }
            const int last = c;
            while (c >= 0 && !keep[static_cast<size_t>(c)])
                --c;
            beginRemoveRows(parent, c + 1, last);
            current.erase(current.begin() + (c + 1), current.begin() + (last + 1));
            fix();
            endRemoveRows();
        }
        return;
    }
    // For the root level the list stays empty, which Qt takes as a change of the whole model.
    QList<QPersistentModelIndex> parents;
    if (parent.isValid())
        parents.append(QPersistentModelIndex(parent));
    emit layoutAboutToBeChanged(parents, QAbstractItemModel::VerticalSortHint);
    QModelIndexList from;
    std::vector<T> elements;
    for (const QModelIndex& index : persistentIndexList()) {
        // Only indexes of this level are moved. When departments change places, their channel
        // indexes need no change, because they hold the Node and find its new row through
        // proxyRow.
        if (index.internalPointer() != pParentData || static_cast<size_t>(index.row()) >= current.size())
            continue;
        from.append(index);
        // Remembers the element itself, since the row number loses its meaning once `current` is
        // replaced.
        elements.push_back(current[static_cast<size_t>(index.row())]);
    }
    current = target;
    fix();
    QModelIndexList to;
    for (size_t i = 0; i < elements.size(); ++i) {
        // Reads the numbers that fix has just renewed; a negative one means the element is no
        // longer listed.
        const int row = rowOf(elements[i]);
        to.append(row >= 0 ? createIndex(row, 0, pParentData) : QModelIndex());
    }
    changePersistentIndexList(from, to);
    emit layoutChanged(parents, QAbstractItemModel::VerticalSortHint);
}

void GroupTreeProxyModel::ApplyChildren(Node* pNode, const std::vector<int>& target)
{
    // proxyOf must already fit the source's channel count, so OnRowsInserted enlarges it before
    // coming here.
    const int sourceCount = static_cast<int>(pNode->proxyOf.size());
    Transform(
        ProxyIndexOf(pNode), pNode, pNode->rows, target, [pNode, sourceCount] { RenumberChildren(pNode, sourceCount); },
        [pNode](int sourceRow) {
            return static_cast<size_t>(sourceRow) < pNode->proxyOf.size() ? pNode->proxyOf[static_cast<size_t>(sourceRow)]
                                                                          : -1;
        });
}

void GroupTreeProxyModel::ApplyRoot(const std::vector<Node*>& target)
{
    // A target may leave Nodes out. They stay alive in m_bySource, so indexes that still point to
    // them during the signals remain readable.
    Transform(
        QModelIndex(), nullptr, m_rows, target, [this] { RenumberRoot(); }, [](Node* node) { return node->proxyRow; });
}

// ---- Mapping ----

QModelIndex GroupTreeProxyModel::mapToSource(const QModelIndex& proxyIndex) const
{
    if (!proxyIndex.isValid() || proxyIndex.model() != this || !m_pTreeModel)
        return QModelIndex();
    const auto row = static_cast<size_t>(proxyIndex.row());
    // The row is checked against the present listing, so an index whose row is past its end maps
    // to nothing.
    if (!proxyIndex.internalPointer())
        return row < m_rows.size() ? m_pTreeModel->index(m_rows[row]->sourceRow, 0) : QModelIndex();
    const auto* node = static_cast<const Node*>(proxyIndex.internalPointer());
    if (row >= node->rows.size())
        return QModelIndex();
    return m_pTreeModel->index(node->rows[row], 0, m_pTreeModel->index(node->sourceRow, 0));
}

QModelIndex GroupTreeProxyModel::mapFromSource(const QModelIndex& sourceIndex) const
{
    if (!sourceIndex.isValid() || !m_pTreeModel || sourceIndex.model() != m_pTreeModel)
        return QModelIndex();
    const QModelIndex sourceParent = sourceIndex.parent();
    if (!sourceParent.isValid()) {
        const auto row = static_cast<size_t>(sourceIndex.row());
        // Looked up in m_bySource, because the source's row numbers follow that order and not the
        // shown one.
        return row < m_bySource.size() ? ProxyIndexOf(m_bySource[row].get()) : QModelIndex();
    }
    const auto groupRow = static_cast<size_t>(sourceParent.row());
    if (groupRow >= m_bySource.size())
        return QModelIndex();
    Node* node = m_bySource[groupRow].get();
    // While inactive, a department's channels exist for the views only after Prepare has inserted
    // them. Working it out here would add rows that no signal has announced.
    if (!node->mapped && !m_bActive)
        return QModelIndex();
    EnsureMapped(node);
    const auto row = static_cast<size_t>(sourceIndex.row());
    if (row >= node->proxyOf.size() || node->proxyOf[row] < 0)
        return QModelIndex();
    return createIndex(node->proxyOf[row], 0, node);
}

QModelIndex GroupTreeProxyModel::index(int row, int column, const QModelIndex& parent) const
{
    if (row < 0 || column != 0)
        return QModelIndex();
    if (!parent.isValid())
        return static_cast<size_t>(row) < m_rows.size() ? createIndex(row, 0, nullptr) : QModelIndex();
    // A parent with an internal pointer is a channel, and the tree ends there.
    if (parent.model() != this || parent.internalPointer() || static_cast<size_t>(parent.row()) >= m_rows.size())
        return QModelIndex();
    Node* node = m_rows[static_cast<size_t>(parent.row())];
    if (!node->mapped && !m_bActive)
        return QModelIndex();
    EnsureMapped(node);
    return static_cast<size_t>(row) < node->rows.size() ? createIndex(row, 0, node) : QModelIndex();
}

Qt::ItemFlags GroupTreeProxyModel::flags(const QModelIndex& index) const
{
    // A view asks this twice for every row it lays out: a channel row answers without being
    // mapped to the source.
    if (index.isValid() && index.model() == this && index.internalPointer() && m_pTreeModel) {
        const auto* node = static_cast<const Node*>(index.internalPointer());
        return static_cast<size_t>(index.row()) < node->rows.size() ? GroupTreeModel::LeafFlags() : Qt::NoItemFlags;
    }
    return QAbstractProxyModel::flags(index);
}

QModelIndex GroupTreeProxyModel::parent(const QModelIndex& child) const
{
    if (!child.isValid() || !child.internalPointer())
        return QModelIndex();
    // The Node knows its own shown row, so no search is needed even after departments have changed
    // places.
    return ProxyIndexOf(static_cast<const Node*>(child.internalPointer()));
}

QModelIndex GroupTreeProxyModel::sibling(int row, int column, const QModelIndex& idx) const
{
    return index(row, column, parent(idx));
}

int GroupTreeProxyModel::rowCount(const QModelIndex& parent) const
{
    if (!parent.isValid())
        return static_cast<int>(m_rows.size());
    if (parent.model() != this || parent.internalPointer() || static_cast<size_t>(parent.row()) >= m_rows.size())
        return 0;
    Node* node = m_rows[static_cast<size_t>(parent.row())];
    // The same rule as in index and hasChildren: an unprepared department of an inactive proxy
    // reads as empty, so that the later insertion starts from zero rows.
    if (!node->mapped && !m_bActive)
        return 0;
    EnsureMapped(node);
    return static_cast<int>(node->rows.size());
}

int GroupTreeProxyModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() && parent.internalPointer() ? 0 : 1;
}

bool GroupTreeProxyModel::hasChildren(const QModelIndex& parent) const
{
    if (!parent.isValid())
        return !m_rows.empty();
    if (parent.model() != this || parent.internalPointer() || static_cast<size_t>(parent.row()) >= m_rows.size())
        return false;
    Node* node = m_rows[static_cast<size_t>(parent.row())];
    if (!node->mapped && !m_bActive)
        return false;
    // With no search text the source's count of channels with the right answers the question,
    // which spares working out a department that may not be opened.
    if (!node->mapped && m_strFilterText.isEmpty() && m_pTreeModel)
        return m_pTreeModel->ChannelsWithRight(node->sourceRow, m_iTreeMode) > 0;
    EnsureMapped(node);
    return !node->rows.empty();
}

// ---- Following the source ----

void GroupTreeProxyModel::OnSourceAboutToBeReset()
{
    // The reset opened here is closed in OnSourceReset, so the source has to send the two signals
    // as a pair. An inactive proxy comes out of it empty and has to be prepared anew.
    beginResetModel();
    m_bPreparing = false;
}

void GroupTreeProxyModel::OnSourceReset()
{
    BuildNodes();
    endResetModel();
}

void GroupTreeProxyModel::OnLayoutAboutToBeChanged()
{
    // A layout change may renumber source rows in any way, and the Nodes store plain row numbers,
    // so everything is rebuilt as in a reset.
    beginResetModel();
    m_bPreparing = false;
}

void GroupTreeProxyModel::OnLayoutChanged()
{
    BuildNodes();
    endResetModel();
}

void GroupTreeProxyModel::OnRowsInserted(const QModelIndex& parent, int first, int last)
{
    // A preparing proxy follows like an active one: its departments already prepared keep their
    // rows and take the new channels, new departments come unprepared (the preparation goes on
    // from them once the source is quiet).
    if (!(m_bActive || m_bPreparing) || !m_pTreeModel)
        return;
    // Remembered listings hold source row numbers that the new rows may have shifted.
    m_earlier.clear();
    const int count = last - first + 1;
    if (!parent.isValid()) {
        m_iPrepareNext = 0;  // shown order changes: the next step looks again (prepared ones are skipped)
        // The source already holds the new rows. Existing Nodes are shifted before anything is
        // compared, because RootLess reads the source by sourceRow. With rows 2 to 3 inserted, the
        // Node of row 2 becomes that of row 4.
        for (const std::unique_ptr<Node>& node : m_bySource) {
            if (node->sourceRow >= first)
                node->sourceRow += count;
        }
        std::vector<std::unique_ptr<Node>> fresh;
        for (int row = first; row <= last; ++row) {
            auto node = std::make_unique<Node>();
            node->sourceRow = row;
            fresh.push_back(std::move(node));
        }
        std::vector<Node*> target = m_rows;
        const auto less = [this](const Node* a, const Node* b) { return RootLess(a->sourceRow, b->sourceRow); };
        for (const std::unique_ptr<Node>& node : fresh)
            target.insert(std::upper_bound(target.begin(), target.end(), node.get(), less), node.get());
        // Has to come before ApplyRoot: RenumberRoot goes through m_bySource, and listeners of its
        // signals look departments up there by source row.
        m_bySource.insert(m_bySource.begin() + first, std::make_move_iterator(fresh.begin()),
                          std::make_move_iterator(fresh.end()));
        ApplyRoot(target);
        return;
    }
    // A department not yet worked out has nothing to correct and will read the new channels when
    // its turn comes.
    Node* node = MappedDepartment(parent);
    if (!node)
        return;
    // Moves the stored numbers to the source's new ones without changing what is listed, so no
    // signal is needed yet.
    for (std::vector<int>* rows : {&node->order, &node->rows}) {
        for (int& row : *rows) {
            if (row >= first)
                row += count;
        }
    }
    // The new channels start as unlisted here; ApplyChildren then lists those with the right that
    // also match the text.
    RenumberChildren(node, static_cast<int>(node->proxyOf.size()) + count);
    for (int row = first; row <= last; ++row) {
        if (HasModeRight(node->sourceRow, row))
            PlaceInOrder(node, row);
    }
    ApplyChildren(node, ListedRows(node));
}

GroupTreeProxyModel::Node* GroupTreeProxyModel::MappedDepartment(const QModelIndex& sourceParent) const
{
    // Gives null for a parent below the root level, for a row out of range and for a department
    // not worked out; callers have nothing to do in any of these cases.
    if (sourceParent.parent().isValid() || static_cast<size_t>(sourceParent.row()) >= m_bySource.size())
        return nullptr;
    Node* node = m_bySource[static_cast<size_t>(sourceParent.row())].get();
    return node->mapped ? node : nullptr;
}

void GroupTreeProxyModel::OnRowsAboutToBeRemoved(const QModelIndex& parent, int first, int last)
{
    if (!(m_bActive || m_bPreparing) || !m_pTreeModel)
        return;
    m_earlier.clear();
    if (!parent.isValid()) {
        // Removal takes two steps. Here the rows leave the listing while the source still has
        // them, so indexes can be mapped during the signals; OnRowsRemoved then closes the gap in
        // the numbers.
        std::vector<Node*> target;
        for (Node* node : m_rows) {
            if (node->sourceRow < first || node->sourceRow > last)
                target.push_back(node);
        }
        ApplyRoot(target);
        return;
    }
    Node* node = MappedDepartment(parent);
    if (!node)
        return;
    // The remaining entries keep their old numbers, which are still right until the source has
    // removed its rows.
    node->order.erase(std::remove_if(node->order.begin(), node->order.end(),
                                     [first, last](int row) { return row >= first && row <= last; }),
                      node->order.end());
    ApplyChildren(node, ListedRows(node));
}

void GroupTreeProxyModel::OnRowsRemoved(const QModelIndex& parent, int first, int last)
{
    if (!(m_bActive || m_bPreparing) || !m_pTreeModel)
        return;
    m_earlier.clear();
    const int count = last - first + 1;
    if (!parent.isValid()) {
        m_iPrepareNext = 0;  // shown order changes: the next step looks again (prepared ones are skipped)
        // Frees the Nodes that ApplyRoot took out of the listing before the removal.
        if (static_cast<size_t>(last) < m_bySource.size())
            m_bySource.erase(m_bySource.begin() + first, m_bySource.begin() + last + 1);
        for (const std::unique_ptr<Node>& node : m_bySource) {
            // After rows 2 to 3 are gone, the Node of row 5 becomes that of row 3 and again
            // matches its position in m_bySource.
            if (node->sourceRow > last)
                node->sourceRow -= count;
        }
        return;
    }
    Node* node = MappedDepartment(parent);
    if (!node)
        return;
    // Only the source numbers behind the listed rows change, not the listed rows themselves, so
    // nothing is emitted.
    for (std::vector<int>* rows : {&node->order, &node->rows}) {
        for (int& row : *rows) {
            if (row > last)
                row -= count;
        }
    }
    RenumberChildren(node, static_cast<int>(node->proxyOf.size()) - count);
}

void GroupTreeProxyModel::OnDataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                                        const QVector<int>& roles)
{
    // An invalid corner gives no range to follow.
    if (!(m_bActive || m_bPreparing) || !m_pTreeModel || !topLeft.isValid() || !bottomRight.isValid())
        return;
    const QModelIndex sourceParent = topLeft.parent();
    int low = INT_MAX;
    int high = -1;
    if (!sourceParent.isValid()) {
        // An empty role list means in Qt that any role may have changed, so it counts as a
        // possible reorder.
        const bool reorders =
            roles.isEmpty() || roles.contains(RoleName) || roles.contains(RoleId) || roles.contains(RoleNodeType);
        if (reorders) {
            m_iPrepareNext = 0;  // the shown order may change: the next step looks again
            std::vector<Node*> target = m_rows;
            std::stable_sort(target.begin(), target.end(),
                             [this](const Node* a, const Node* b) { return RootLess(a->sourceRow, b->sourceRow); });
            // Done before the range is worked out, so that the rows reported below are the new
            // ones. If the order is the same, Transform returns without a signal.
            ApplyRoot(target);
        }
        for (int row = topLeft.row(); row <= bottomRight.row() && static_cast<size_t>(row) < m_bySource.size(); ++row) {
            // Neighbours in the source may lie apart here: source rows shown at 5 and 2 are
            // reported as the range 2 to 5, including rows between them that did not change.
            const int proxyRow = m_bySource[static_cast<size_t>(row)]->proxyRow;
            low = std::min(low, proxyRow);
            high = std::max(high, proxyRow);
        }
        if (high >= 0)
            emit dataChanged(index(low, 0), index(high, 0), roles);
        return;
    }
    if (sourceParent.parent().isValid() || static_cast<size_t>(sourceParent.row()) >= m_bySource.size())
        return;
    Node* node = m_bySource[static_cast<size_t>(sourceParent.row())].get();
    // No view has seen these channels yet, and EnsureMapped will read their current values.
    if (!node->mapped)
        return;
    const int rightRole = GroupTreeRules::RightRoleOfMode(m_iTreeMode);
    // These roles can change whether a channel is listed or where it stands. Alarm time matters
    // only in the mode that sorts by it; other roles just pass through as changed data.
    const bool relisted = roles.isEmpty() || roles.contains(rightRole) || roles.contains(RoleName) ||
                          roles.contains(RoleSerial) || roles.contains(RoleId) ||
                          (m_iTreeMode == GroupTree::kModeAlarm && roles.contains(RoleLastAlarmTime));
    if (relisted) {
        m_earlier.clear();
        for (int row = topLeft.row(); row <= bottomRight.row(); ++row) {
            // The row is taken out first, whatever its right is now, so it cannot appear twice and
            // disappears if the right is gone.
            node->order.erase(std::remove(node->order.begin(), node->order.end(), row), node->order.end());
            if (HasModeRight(node->sourceRow, row))
                PlaceInOrder(node, row);
        }
        ApplyChildren(node, ListedRows(node));
    }
    // Uses proxyOf as renewed above; channels that are not listed are skipped, and high stays -1
    // if none is left to report.
    for (int row = topLeft.row(); row <= bottomRight.row(); ++row) {
        if (static_cast<size_t>(row) >= node->proxyOf.size() || node->proxyOf[static_cast<size_t>(row)] < 0)
            continue;
        low = std::min(low, node->proxyOf[static_cast<size_t>(row)]);
        high = std::max(high, node->proxyOf[static_cast<size_t>(row)]);
    }
    if (high >= 0) {
        const QModelIndex parent = ProxyIndexOf(node);
        emit dataChanged(index(low, 0, parent), index(high, 0, parent), roles);
    }
}
