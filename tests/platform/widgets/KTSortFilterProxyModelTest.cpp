// KTSortFilterProxyModel: a subclass's filter and order follow the source as rows are inserted,
// removed and changed, at the top level and below a parent, without being asked again.
#include <QStandardItem>
#include <QTest>

#include "KTGui/KTSortFilterProxyModel.h"
#include "KTGui/KTStandardItemModel.h"

namespace {

constexpr int kShownRole = Qt::UserRole + 1;
constexpr int kRankRole = Qt::UserRole + 2;

// Shows the rows flagged shown, ordered by rank (then by name), as the device tree's proxy
// does with its rights and names.
class RankProxy : public KTGUI::KTSortFilterProxyModel {
public:
    using KTGUI::KTSortFilterProxyModel::KTSortFilterProxyModel;

protected:
    // row and parent are in source coordinates. An item without the flag gives an invalid
    // QVariant, which toBool() turns into false, so it stays hidden.
    bool filterAcceptsRow(int row, const QModelIndex& parent) const override
    {
        return sourceModel()->index(row, 0, parent).data(kShownRole).toBool();
    }
    // Ranks decide first; equal ranks fall back to the name, so "a" and "c", both rank 1, have a
    // fixed order whatever their source rows.
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override
    {
        const int l = left.data(kRankRole).toInt();
        const int r = right.data(kRankRole).toInt();
        if (l != r)
            return l < r;
        return left.data().toString() < right.data().toString();
    }
};

// The new item has no owner until appendRow() takes it. Flag and rank are set before that, so the
// proxy sees a finished row at insertion.
QStandardItem* Item(const QString& name, bool shown, int rank)
{
    auto* item = new QStandardItem(name);
    item->setData(shown, kShownRole);
    item->setData(rank, kRankRole);
    return item;
}

// The names the proxy shows below `parent`, in its order.
QStringList Names(const QAbstractItemModel& model, const QModelIndex& parent = QModelIndex())
{
    QStringList names;
    // Direct children in column 0 only; deeper levels need a call with their own parent.
    for (int row = 0; row < model.rowCount(parent); ++row)
        names << model.index(row, 0, parent).data().toString();
    return names;
}

// The proxy is declared after the source, so it is destroyed before the model it reads. group
// belongs to the source.
struct Fixture {
    KTGUI::KTStandardItemModel source;
    RankProxy proxy;
    QStandardItem* group = nullptr;

    Fixture()
    {
        source.appendRow(Item(QStringLiteral("c"), true, 1));
        source.appendRow(Item(QStringLiteral("hidden"), false, 0));
        source.appendRow(Item(QStringLiteral("a"), true, 1));
        group = Item(QStringLiteral("group"), true, 9);
        group->appendRow(Item(QStringLiteral("g2"), true, 2));
        group->appendRow(Item(QStringLiteral("g1"), true, 1));
        source.appendRow(group);
        proxy.setSourceModel(&source);
        // The only sort() call: whatever order holds after a later change comes from the proxy
        // following its source.
        proxy.sort(0, Qt::AscendingOrder);
    }
    // Mapped anew on each call, since a plain QModelIndex must not be kept across changes to the
    // model.
    QModelIndex ProxyGroup() const { return proxy.mapFromSource(group->index()); }
};

}  // namespace

class KTSortFilterProxyModelTest : public QObject {
    Q_OBJECT
private slots:
    void sortsAndFiltersTheSource();
    void followsSourceChanges_data();
    void followsSourceChanges();
};

void KTSortFilterProxyModelTest::sortsAndFiltersTheSource()
{
    Fixture f;
    // Source order is c, hidden, a, group with ranks 1, 0, 1, 9: hidden drops out, the tie puts a
    // before c, and group comes last.
    QCOMPARE(Names(f.proxy), (QStringList{"a", "c", "group"}));
    QCOMPARE(Names(f.proxy, f.ProxyGroup()), (QStringList{"g1", "g2"}));
    // The source model hands out the item's values by role.
    QCOMPARE(f.source.data(f.source.index(2, 0), kRankRole).toInt(), 1);
    QCOMPARE(f.source.data(f.source.index(0, 0)).toString(), QStringLiteral("c"));
}

void KTSortFilterProxyModelTest::followsSourceChanges_data()
{
    // change is a small command: append or child with name, flag and rank; rank or rename with
    // name and new value; show, hide or remove with a name.
    QTest::addColumn<QString>("change");
    QTest::addColumn<QStringList>("top");
    QTest::addColumn<QStringList>("children");

    const QStringList children{"g1", "g2"};
    // Rank 2 falls between the 1 of a and c and the 9 of group.
    QTest::newRow("shown row appended") << "append b shown 2" << QStringList{"a", "c", "b", "group"}
                                        << children;
    QTest::newRow("hidden row appended") << "append x hidden 0"
                                         << QStringList{"a", "c", "group"} << children;
    // Its rank of 0 puts it ahead of the rest once it shows.
    QTest::newRow("hidden row becomes shown") << "show hidden"
                                              << QStringList{"hidden", "a", "c", "group"}
                                              << children;
    QTest::newRow("shown row becomes hidden") << "hide c" << QStringList{"a", "group"}
                                              << children;
    QTest::newRow("rank changes") << "rank a 5" << QStringList{"c", "a", "group"} << children;
    // Both have rank 1, so the new name alone moves the row from before c to after it.
    QTest::newRow("name changes") << "rename a z" << QStringList{"c", "z", "group"} << children;
    QTest::newRow("row removed") << "remove c" << QStringList{"a", "group"} << children;
    // g0 is appended last in the source; rank 0 brings it to the front in the proxy.
    QTest::newRow("child inserted first") << "child g0 shown 0" << QStringList{"a", "c", "group"}
                                          << QStringList{"g0", "g1", "g2"};
    QTest::newRow("hidden child inserted") << "child gx hidden 0"
                                           << QStringList{"a", "c", "group"} << children;
    QTest::newRow("child becomes hidden") << "hide g1" << QStringList{"a", "c", "group"}
                                          << QStringList{"g2"};
    QTest::newRow("child rank changes") << "rank g1 7" << QStringList{"a", "c", "group"}
                                        << QStringList{"g2", "g1"};
}

void KTSortFilterProxyModelTest::followsSourceChanges()
{
    QFETCH(QString, change);
    QFETCH(QStringList, top);
    QFETCH(QStringList, children);

    Fixture f;
    const QStringList words = change.split(QLatin1Char(' '));
    const auto find = [&](const QString& name) {
        // Searches the source, not the proxy, so hidden rows are found too; the first match wins,
        // at any depth.
        const QModelIndexList found = f.source.match(f.source.index(0, 0), Qt::DisplayRole, name,
                                                     1, Qt::MatchExactly | Qt::MatchRecursive);
        QStandardItem* item = found.isEmpty() ? nullptr : f.source.itemFromIndex(found.first());
        return item;
    };
    const QString verb = words.at(0);
    if (verb == QLatin1String("append") || verb == QLatin1String("child")) {
        QStandardItem* item = Item(words.at(1), words.at(2) == QLatin1String("shown"),
                                   words.at(3).toInt());
        if (verb == QLatin1String("append"))
            f.source.appendRow(item);
        else
            f.group->appendRow(item);
    } else if (verb == QLatin1String("show") || verb == QLatin1String("hide")) {
        QVERIFY(find(words.at(1)));
        find(words.at(1))->setData(verb == QLatin1String("show"), kShownRole);
    } else if (verb == QLatin1String("rank")) {
        QVERIFY(find(words.at(1)));
        find(words.at(1))->setData(words.at(2).toInt(), kRankRole);
    } else if (verb == QLatin1String("rename")) {
        QVERIFY(find(words.at(1)));
        find(words.at(1))->setText(words.at(2));
    } else if (verb == QLatin1String("remove")) {
        QVERIFY(find(words.at(1)));
        // row() counts within the item's own parent, while removeRow() here acts on the top level,
        // so remove suits top-level names only.
        f.source.removeRow(find(words.at(1))->row());
    } else {
        QFAIL("unknown change");
    }

    // Read straight after the change, with no invalidate or new sort in between.
    QCOMPARE(Names(f.proxy), top);
    QCOMPARE(Names(f.proxy, f.ProxyGroup()), children);
}

QTEST_MAIN(KTSortFilterProxyModelTest)
#include "KTSortFilterProxyModelTest.moc"
