#pragma once
// One picture table (resources/pictures/<area>.json): a JSON array of entries, each naming one
// picture file (or one numbered run of files) below the program folder and how to draw it.
// Parsing checks every field; resources/README.md documents the kinds and their fields.
// Pure functions, any thread.
#include <QColor>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QVector>

namespace resgen {

struct PictureEntry {
    QString where;  // "core.json[3]": for messages
    QString path;   // relative to the program folder; "###" runs number a sequence
    QString kind;   // panel, skin, strip, icon, sequence, logo, mask, illustration
    int width = 0;  // of one frame
    int height = 0;
    int frames = 1;  // strip: equal frames side by side
    int count = 1;   // sequence: number of files
    int first = 1;   // sequence: number of the first file
    bool alpha = true;
    QColor color;   // main colour (each kind has its default)
    QColor color2;  // second colour: gradient end, band, checked frame, track, disc
    QColor textColor;
    QColor border;      // invalid: no border
    QColor background;  // icon: disc or square behind the glyph; invalid: none
    QString backgroundShape = QStringLiteral("circle");
    QString text;
    QString shape;     // a name of the shape vocabulary
    QString style;     // sequence: spinner, pulse, blink; strip: fill, glyph
    int radius = -1;   // -1: the kind's default
    int title = 0;     // skin: height of the title band
    int fontSize = 0;  // pixels; 0: the kind's default
    bool bold = false;
    bool invert = false;  // mask: transparent inside, opaque outside
    double padding = -1;  // icon: margin as a fraction of the smaller side; -1: default
    QRect glyphBox;       // icon: the box the glyph is fitted into; invalid: the picture less padding
};

// Parses one table. `tableName` (the file name) prefixes every message. On failure returns
// false with one message per faulty entry in `errors`; `entries` holds the good ones.
bool ParsePictureTable(const QByteArray& json, const QString& tableName, QVector<PictureEntry>* entries,
                       QStringList* errors);

// The files an entry produces, relative to the program folder: the path itself, or for a
// sequence the path with its run of '#' replaced by first .. first + count - 1, zero-padded to
// the run's length.
QStringList OutputFiles(const PictureEntry& entry);

// Whether a relative output path is acceptable: no folder above the program folder, no
// absolute path, no back-slashes, only the characters [A-Za-z0-9_./#-].
bool IsSafeRelativePath(const QString& path);

}  // namespace resgen
