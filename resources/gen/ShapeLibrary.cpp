#include "ShapeLibrary.h"

#include <QFile>
#include <QTextStream>
#include <QTransform>

namespace resgen {

namespace {
// The font is drawn at this pixel size and then scaled: one em is one unit of the design square.
constexpr qreal kEm = 1000.0;
}  // namespace

bool ShapeLibrary::Load(const QString& fontPath, const QString& indexPath, QString* error) {
    m_font.loadFromFile(fontPath, kEm, QFont::PreferNoHinting);
    if (!m_font.isValid()) {
        *error = QStringLiteral("cannot load the shape font %1").arg(fontPath);
        return false;
    }
    QFile index(indexPath);
    if (!index.open(QIODevice::ReadOnly | QIODevice::Text)) {
        *error = QStringLiteral("cannot read the shape index %1").arg(indexPath);
        return false;
    }
    QTextStream in(&index);
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        if (line.isEmpty())
            continue;
        bool ok = false;
        const uint cp = line.section(QLatin1Char(' '), 0, 0).toUInt(&ok, 16);
        const QString name = line.section(QLatin1Char(' '), 1);
        if (!ok || name.isEmpty() || !m_font.supportsCharacter(cp)) {
            *error = QStringLiteral("%1: bad line \"%2\"").arg(indexPath, line);
            return false;
        }
        m_codePoints.insert(name, cp);
    }
    return true;
}

QStringList ShapeLibrary::Names() const {
    QStringList names = m_codePoints.keys();
    names.sort();
    return names;
}

QPainterPath ShapeLibrary::Path(const QString& name, const QRectF& box) const {
    const auto it = m_codePoints.constFind(name);
    if (it == m_codePoints.constEnd())
        return {};
    const QVector<quint32> glyphs = m_font.glyphIndexesForString(QString::fromUcs4(&it.value(), 1));
    if (glyphs.size() != 1)
        return {};
    QPainterPath path = m_font.pathForGlyph(glyphs.first());
    path.setFillRule(Qt::WindingFill);
    // Glyph space: x 0..em, y -ascent..descent below the base line (y down). The design
    // square spans exactly one em from the top of the ascent to the bottom of the descent.
    const qreal top = -m_font.ascent();
    const qreal side = m_font.ascent() + m_font.descent();
    const qreal s = qMin(box.width(), box.height()) / side;
    QTransform t;
    t.translate(box.center().x() - s * kEm / 2, box.center().y() - s * side / 2);
    t.scale(s, s);
    t.translate(0, -top);
    return t.map(path);
}

}  // namespace resgen
