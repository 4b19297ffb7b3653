#pragma once
// Where the resource tests find the built program folder, the resource sources, the shape font
// and their fixtures (set by tests/resources/CMakeLists.txt); reading and writing their files.
#include <QDir>
#include <QFile>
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
inline QString ClientSources() {
    return QStringLiteral(VESK_CLIENT_DIR);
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

// The file's bytes; empty when it cannot be read.
inline QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Writes `dir`/`name` whole (a test fixture) and returns its path; stops the test program when
// it cannot.
inline QString WriteFile(const QString& dir, const QString& name, const QByteArray& text) {
    const QString path = dir + QLatin1Char('/') + name;
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(text) != text.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

}  // namespace testpaths
