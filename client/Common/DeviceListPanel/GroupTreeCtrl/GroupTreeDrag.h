#pragma once
// The device tree's side of channel drag and drop, as pure functions: the payload of the drag
// format "Channel-DragDrop" (one big-endian qint64 per channel id, nothing else; the stream
// version is fixed so that the bytes never depend on the Qt release), the collector that keeps
// each id once in first-appearance order, and the "Move to" cursor label. GUI thread for the
// label (it paints a pixmap); any thread for the rest.
#include <QByteArray>
#include <QPixmap>
#include <QString>
#include <cstdint>
#include <unordered_set>
#include <vector>

class QFont;

namespace GroupTreeDrag {

// 8 bytes per id, most significant byte first.
QByteArray Encode(const std::vector<int64_t>& ids);
// What a reader takes: qint64 values until the end of the bytes (a last partial value is dropped).
std::vector<int64_t> Decode(const QByteArray& bytes);

// Ids in the order they were first added, each once.
class UniqueIds {
public:
    // True when the id was new.
    bool Add(int64_t id);
    const std::vector<int64_t>& Ids() const { return m_ids; }

private:
    std::vector<int64_t> m_ids;
    std::unordered_set<int64_t> m_seen;
};

// The label shown at the cursor over a department: tr("Move to") + ' "' + name + '"' on a
// rounded light panel; (text width + 21) x 20 pixels, the text 10 px from the left.
QPixmap MoveToLabel(const QString& strText, const QFont& font);
// The label's text for a department name.
QString MoveToText(const QString& strDepartment);

}  // namespace GroupTreeDrag
