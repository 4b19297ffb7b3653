#pragma once
// Where the resource tests find the built program folder, the resource sources, the shape font
// and their fixtures (set by tests/resources/CMakeLists.txt).
#include <QDir>
#include <QString>

namespace testpaths {

inline QString Bin() {
    return QStringLiteral(VESK_BIN_DIR);
}
inline QString Resources() {
    return QStringLiteral(VESK_RESOURCES_DIR);
}
inline QString ShapesFont() {
    return QStringLiteral(VESK_SHAPES_FONT);
}
inline QString ShapesIndex() {
    return QStringLiteral(VESK_SHAPES_INDEX);
}
inline QString Fixtures() {
    return QStringLiteral(VESK_FIXTURES_DIR);
}
inline QString Python() {
    return QStringLiteral(VESK_PYTHON);
}

// The table files of one kind (resources/<folder>/*<suffix>), in name order.
inline QStringList Tables(const QString& folder, const QString& suffix) {
    QStringList files;
    const QDir dir(Resources() + QLatin1Char('/') + folder);
    for (const QString& name : dir.entryList({QLatin1Char('*') + suffix}, QDir::Files, QDir::Name))
        files.append(dir.filePath(name));
    return files;
}

}  // namespace testpaths
