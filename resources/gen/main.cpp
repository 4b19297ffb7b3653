// vesk_resgen: draws the program's pictures and tones from the resource tables at build time.
//
//   vesk_resgen pictures --shapes SHAPES.ttf --index SHAPES.txt --out BIN [--skip PATH]... TABLE.json
//   vesk_resgen sounds --out BIN [--skip PATH]... TABLE.json
//   vesk_resgen sheet --shapes SHAPES.ttf --index SHAPES.txt --out SHEET.png
//
// --skip names an entry (by its "path") that another table makes the same way: it is checked but
// not drawn. Runs headless (it picks the offscreen platform when none is set). Every error names
// the table entry and ends the program with status 1.
#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QGuiApplication>
#include <QPainter>
#include <QSaveFile>
#include <QTemporaryDir>
#include <cstdio>

#include "PicturePainter.h"
#include "PictureTable.h"
#include "ShapeLibrary.h"
#include "SoundTable.h"

namespace {

int Fail(const QStringList& messages) {
    for (const QString& m : messages)
        std::fprintf(stderr, "vesk_resgen: %s\n", qPrintable(m));
    return 1;
}

// Reads and parses one table with `parse` (ParsePictureTable or ParseSoundTable).
template <typename Entry, typename Parse>
bool LoadTable(const QString& table, Parse parse, QVector<Entry>* entries, QStringList* errors) {
    QFile f(table);
    if (!f.open(QIODevice::ReadOnly)) {
        errors->append(QStringLiteral("cannot read %1: %2").arg(table, f.errorString()));
        return false;
    }
    return parse(f.readAll(), QFileInfo(table).fileName(), entries, errors);
}

int Pictures(const QString& shapesFont, const QString& shapesIndex, const QString& out,
             const QStringList& skip, const QString& table) {
    QString error;
    resgen::ShapeLibrary shapes;
    if (!shapes.Load(shapesFont, shapesIndex, &error))
        return Fail({error});
    QVector<resgen::PictureEntry> entries;
    QStringList errors;
    if (!LoadTable(table, resgen::ParsePictureTable, &entries, &errors))
        return Fail(errors);
    const resgen::PicturePainter painter(shapes);
    for (const resgen::PictureEntry& e : entries) {
        if (skip.contains(e.path))
            continue;
        if (!painter.Write(e, out, &error))
            return Fail({error});
    }
    return 0;
}

int Sounds(const QString& out, const QStringList& skip, const QString& table) {
    QVector<resgen::SoundEntry> entries;
    QStringList errors;
    if (!LoadTable(table, resgen::ParseSoundTable, &entries, &errors))
        return Fail(errors);
    for (const resgen::SoundEntry& e : entries) {
        if (skip.contains(e.path))
            continue;
        const QString path = QDir(out).filePath(e.path);
        if (!QDir().mkpath(QFileInfo(path).absolutePath()))
            return Fail({QStringLiteral("%1: cannot create the folder of %2").arg(e.where, path)});
        const QByteArray wav = resgen::SynthesizeWav(e);
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(wav) != wav.size() || !file.commit())
            return Fail({QStringLiteral("%1: cannot write %2: %3").arg(e.where, path, file.errorString())});
    }
    return 0;
}

// Every shape of the vocabulary with its name: a picture for whoever picks shapes for a table.
int Sheet(const QString& shapesFont, const QString& shapesIndex, const QString& out) {
    QString error;
    resgen::ShapeLibrary shapes;
    if (!shapes.Load(shapesFont, shapesIndex, &error))
        return Fail({error});
    const QStringList names = shapes.Names();
    const int columns = 8, cellW = 120, cellH = 84;
    const int rows = (names.size() + columns - 1) / columns;
    QImage sheet(columns * cellW, rows * cellH, QImage::Format_RGB32);
    sheet.fill(Qt::white);
    QPainter p(&sheet);
    p.setRenderHint(QPainter::Antialiasing);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(11);
    p.setFont(font);
    for (int i = 0; i < names.size(); ++i) {
        const QRect cell((i % columns) * cellW, (i / columns) * cellH, cellW, cellH);
        p.fillPath(shapes.Path(names.at(i), QRectF(cell.center().x() - 24, cell.top() + 6, 48, 48)),
                   QColor(0x13, 0x20, 0x3e));
        p.setPen(QColor(0x88, 0x88, 0x88));
        p.drawText(cell.adjusted(2, 0, -2, -6), Qt::AlignHCenter | Qt::AlignBottom, names.at(i));
    }
    p.end();
    QDir().mkpath(QFileInfo(out).absolutePath());
    if (!sheet.save(out, "PNG"))
        return Fail({QStringLiteral("cannot write %1").arg(out)});
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Build machines often have no session: give Qt a private runtime folder of its own.
    QTemporaryDir runtime;
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR") && runtime.isValid())
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    QGuiApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Draws the program's pictures and tones."));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("command"), QStringLiteral("pictures, sounds or sheet"));
    parser.addPositionalArgument(QStringLiteral("table"), QStringLiteral("the table file"));
    const QCommandLineOption shapesOpt(QStringLiteral("shapes"), QStringLiteral("shape font"),
                                       QStringLiteral("file"));
    const QCommandLineOption indexOpt(QStringLiteral("index"), QStringLiteral("shape index"),
                                      QStringLiteral("file"));
    const QCommandLineOption outOpt(QStringLiteral("out"), QStringLiteral("output folder or file"),
                                    QStringLiteral("path"));
    const QCommandLineOption skipOpt(QStringLiteral("skip"),
                                     QStringLiteral("an entry that another table makes alike"),
                                     QStringLiteral("path"));
    parser.addOptions({shapesOpt, indexOpt, outOpt, skipOpt});
    parser.process(app);
    const QStringList args = parser.positionalArguments();
    const QString command = args.value(0);
    const QString out = parser.value(outOpt);
    if (out.isEmpty())
        return Fail({QStringLiteral("--out is required")});
    if (command == QLatin1String("pictures") && args.size() == 2)
        return Pictures(parser.value(shapesOpt), parser.value(indexOpt), out, parser.values(skipOpt),
                        args.at(1));
    if (command == QLatin1String("sounds") && args.size() == 2)
        return Sounds(out, parser.values(skipOpt), args.at(1));
    if (command == QLatin1String("sheet") && args.size() == 1)
        return Sheet(parser.value(shapesOpt), parser.value(indexOpt), out);
    return Fail({QStringLiteral("usage: vesk_resgen pictures|sounds|sheet ... (see --help)")});
}
