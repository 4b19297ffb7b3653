// The icon font: every code point of every table is in the built iconfont.ttf with the shape
// its table names; the font registers as "iconfont" and draws visible glyphs; every shape of
// the vocabulary has an outline; the builder refuses faulty tables with a clear message.
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QRawFont>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>

#include "ResourcePaths.h"
#include "ShapeLibrary.h"

namespace {

// One table line. The where text has the form "file:line" and goes into failure messages, so a
// failed check leads straight to the row that caused it.
struct Glyph {
    uint codePoint;
    QString shape;
    QString where;
};

// Collects the lines of the icon tables in file order. Nothing is merged: a code point listed in
// two tables gives two entries, each checked under its own location. An unreadable file or a
// malformed line ends the whole test program through qFatal, because a table read halfway would
// let the later checks pass on too few glyphs.
QVector<Glyph> ReadTables() {
    QVector<Glyph> glyphs;
    for (const QString& path : testpaths::Tables(QStringLiteral("iconfont"), QStringLiteral(".txt"))) {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
            qFatal("cannot read %s", qPrintable(path));
        QTextStream in(&f);
        int number = 0;
        while (!in.atEnd()) {
            ++number;
            // Text from the first '#' on is dropped, so "E002 ring # two" becomes "E002 ring" and
            // a line with just a comment becomes empty. The counter was raised before this, so
            // skipped lines still count and the number matches what an editor shows.
            const QString line = in.readLine().section(QLatin1Char('#'), 0, 0).trimmed();
            if (line.isEmpty())
                continue;
            const QStringList parts = line.split(QRegularExpression(QStringLiteral("\\s+")));
            bool ok = false;
            // The code point is read as hexadecimal: "E001" gives 57345. For a field that is no
            // number, ok turns false and the check below stops the run.
            const uint cp = parts.value(0).toUInt(&ok, 16);
            if (!ok || parts.size() != 2)
                qFatal("%s:%d: malformed line", qPrintable(path), number);
            glyphs.append(
                {cp, parts.at(1), QStringLiteral("%1:%2").arg(QFileInfo(path).fileName()).arg(number)});
        }
    }
    return glyphs;
}

// Glyph index 0 is the font's "missing glyph" box, so it is turned into an empty path here.
// Otherwise a code point that is not in the font would come back with the outline of that box and
// look present.
QPainterPath GlyphPath(const QRawFont& font, uint cp) {
    const QVector<quint32> indexes = font.glyphIndexesForString(QString::fromUcs4(&cp, 1));
    if (indexes.size() != 1 || indexes.first() == 0)
        return {};
    return font.pathForGlyph(indexes.first());
}

// The outcome of one builder run. The -1 stands for a run that did not end normally, which can
// match neither the 0 nor the 1 the tests expect.
struct Run {
    int exitCode = -1;
    QString errors;
};

// Runs the Python builder as a separate process, with its three outputs under dir/out. Callers
// pass a temporary folder, so the built files that the other tests read are not touched.
Run Build(const QString& dir, const QStringList& tables, const QStringList& pictures = {}) {
    QProcess p;
    QStringList args{testpaths::Resources() + QStringLiteral("/iconfont/build_iconfont.py"),
                     QStringLiteral("--font"),
                     dir + QStringLiteral("/out/iconfont.ttf"),
                     QStringLiteral("--shapes-font"),
                     dir + QStringLiteral("/out/shapes.ttf"),
                     QStringLiteral("--shapes-index"),
                     dir + QStringLiteral("/out/shapes.txt"),
                     QStringLiteral("--pictures")};
    // The picture list may be empty or hold several files. The "--" ends it, so that the tables
    // that follow are not taken for pictures.
    args << pictures << QStringLiteral("--") << tables;
    // With -B Python writes no bytecode cache, so a test run leaves nothing behind in the
    // resources folder.
    p.start(testpaths::Python(), QStringList{QStringLiteral("-B")} + args);
    p.waitForFinished(60000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromUtf8(p.readAllStandardError())};
}

}  // namespace

// Two groups of tests. The first four examine the built fonts found through testpaths; the builder
// tests run the script on small tables of their own and look at its exit code, messages and output
// files. No test depends on the result of another.
class IconFontTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Checks that each listed code point is present, is not blank and stays within its line.
    // Presence is tested first, because GlyphPath returns an empty path for a missing glyph as
    // well and the message would then name the wrong fault.
    void everyTableCodePointIsInTheFont() {
        const QVector<Glyph> glyphs = ReadTables();
        QVERIFY(!glyphs.isEmpty());
        QRawFont font(testpaths::Bin() + QStringLiteral("/iconfont.ttf"), 100);
        QVERIFY(font.isValid());
        QCOMPARE(font.familyName(), QStringLiteral("iconfont"));
        // Glyph outlines have their baseline at y = 0 with y growing downwards, so the line
        // reaches from minus the ascent to the descent. The font is loaded at 100 pixels, which
        // makes the box one em wide. The check below allows one pixel more on each side.
        const QRectF line(0, -font.ascent(), 100, font.ascent() + font.descent());
        for (const Glyph& g : glyphs) {
            QVERIFY2(font.supportsCharacter(g.codePoint), qPrintable(g.where));
            const QPainterPath path = GlyphPath(font, g.codePoint);
            QVERIFY2(!path.isEmpty(), qPrintable(g.where + ": empty glyph"));
            QVERIFY2(line.adjusted(-1, -1, 1, 1).contains(path.boundingRect()),
                     qPrintable(g.where + ": the glyph leaves its line"));
        }
    }

    // Compares each icon with the shape font's glyph for the name its table gives. Both fonts are
    // loaded at 100 pixels, since the outlines can agree in size only at the same scale. Element
    // count and bounding box stand in for a point-by-point comparison.
    void eachGlyphIsTheShapeItsTableNames() {
        QRawFont icons(testpaths::Bin() + QStringLiteral("/iconfont.ttf"), 100);
        resgen::ShapeLibrary shapes;
        QString error;
        QVERIFY2(shapes.Load(testpaths::ShapesFont(), testpaths::ShapesIndex(), &error), qPrintable(error));
        QRawFont shapeFont(testpaths::ShapesFont(), 100);
        QHash<QString, uint> shapeCodes;
        QFile index(testpaths::ShapesIndex());
        QVERIFY(index.open(QIODevice::ReadOnly | QIODevice::Text));
        while (!index.atEnd()) {
            const QString line = QString::fromUtf8(index.readLine()).trimmed();
            // An index line holds a hexadecimal code point, a space and the shape name. "E001 dot"
            // therefore stores 0xE001 under "dot"; the name is the key because the icon tables
            // refer to shapes by name.
            shapeCodes.insert(line.section(' ', 1), line.section(' ', 0, 0).toUInt(nullptr, 16));
        }
        for (const Glyph& g : ReadTables()) {
            // This has to come before the lookup: value() returns 0 for an unknown name, and the
            // failure would then appear as a difference in outline.
            QVERIFY2(shapeCodes.contains(g.shape), qPrintable(g.where + ": shape not in the shape font"));
            const QPainterPath a = GlyphPath(icons, g.codePoint);
            const QPainterPath b = GlyphPath(shapeFont, shapeCodes.value(g.shape));
            QCOMPARE(a.elementCount(), b.elementCount());
            QCOMPARE(a.boundingRect(), b.boundingRect());
        }
    }

    // Takes the route of ordinary text drawing: the font is registered with the application,
    // looked up by family name and painted. The raw font used in the other tests bypasses that
    // lookup.
    void registersAsIconfontAndDrawsItsGlyphs() {
        const int id = QFontDatabase::addApplicationFont(testpaths::Bin() + QStringLiteral("/iconfont.ttf"));
        QVERIFY(id >= 0);
        QCOMPARE(QFontDatabase::applicationFontFamilies(id), QStringList{QStringLiteral("iconfont")});
        // The name can be resolved only after addApplicationFont above. Without it Qt would
        // quietly substitute another font.
        QFont font(QStringLiteral("iconfont"));
        font.setPixelSize(32);
        for (const Glyph& g : ReadTables()) {
            QImage image(48, 48, QImage::Format_RGB32);
            // A new QImage has undefined contents, so the white ground must be painted before dark
            // pixels can be counted.
            image.fill(Qt::white);
            QPainter p(&image);
            p.setFont(font);
            p.setPen(Qt::black);
            p.drawText(image.rect(), Qt::AlignCenter, QString::fromUcs4(&g.codePoint, 1));
            p.end();
            // A pixel counts as ink when its grey value is below 128, which leaves out the pale
            // rim of antialiasing. The accepted range is 21 to 1551 of the 2304 pixels.
            int ink = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    ink += qGray(image.pixel(x, y)) < 128 ? 1 : 0;
            // Something a person can see, and not a filled box.
            QVERIFY2(ink > 20 && ink < 48 * 48 / 2 + 400,
                     qPrintable(QStringLiteral("%1: %2 dark pixels").arg(g.where).arg(ink)));
        }
    }

    void everyShapeOfTheVocabularyHasAnOutline() {
        resgen::ShapeLibrary shapes;
        QString error;
        QVERIFY2(shapes.Load(testpaths::ShapesFont(), testpaths::ShapesIndex(), &error), qPrintable(error));
        const QStringList names = shapes.Names();
        // The lower limit and the sample names guard against an index that loads but holds just
        // part of the vocabulary; the loop below would pass on such a list.
        QVERIFY(names.size() > 100);
        for (const char* expected :
             {"close", "chevron-left", "play", "pause", "split-13", "grid-2x2", "text-CDEF", "badge-HD"})
            QVERIFY2(names.contains(QLatin1String(expected)), expected);
        const QRectF box(0, 0, 100, 100);
        for (const QString& name : names) {
            const QPainterPath path = shapes.Path(name, box);
            const QRectF bounds = path.boundingRect();
            QVERIFY2(!path.isEmpty(), qPrintable(name));
            QVERIFY2(box.adjusted(-0.5, -0.5, 0.5, 0.5).contains(bounds), qPrintable(name));
            // The bounding box must cover more than 100 of the 10000 square units, that is over
            // one percent. A flat line has no height and fails, even though its path is not empty.
            QVERIFY2(bounds.width() * bounds.height() > 100, qPrintable(name));
        }
        // An unknown name gives an empty path and not some substitute shape, so callers can detect
        // it.
        QVERIFY(shapes.Path(QStringLiteral("no-such-shape"), box).isEmpty());
    }

    // Each row holds the text of a.txt, the text of b.txt and a part of the expected message. An
    // empty second text means that b.txt is not written at all.
    void builderRefusesFaultyTables_data() {
        QTest::addColumn<QByteArray>("first");
        QTest::addColumn<QByteArray>("second");
        QTest::addColumn<QString>("message");
        QTest::newRow("two shapes for one code point")
            << QByteArray("E696 close\n") << QByteArray("# kit\nE696 cross\n")
            << "b.txt:2: U+E696 is 'cross' here but 'close' in a.txt:1";
        QTest::newRow("outside the private-use area") << QByteArray("0041 circle\n") << QByteArray()
                                                      << "a.txt:1: U+0041 is outside the private-use area";
        QTest::newRow("unknown shape")
            << QByteArray("E001 blob\n") << QByteArray() << "a.txt:1: unknown shape 'blob'";
        // Grids are accepted in certain sizes: 2x2 and 5x4 occur in other tests, while 9x9 counts
        // as an unknown shape.
        QTest::newRow("grid too large")
            << QByteArray("E001 grid-9x9\n") << QByteArray() << "unknown shape 'grid-9x9'";
        QTest::newRow("no shape") << QByteArray("E001\n") << QByteArray()
                                  << "a.txt:1: expected 'E690 shape-name'";
        QTest::newRow("not hexadecimal") << QByteArray("\nE0G1 dot\n") << QByteArray() << "a.txt:2: expected";
    }

    void builderRefusesFaultyTables() {
        QFETCH(QByteArray, first);
        QFETCH(QByteArray, second);
        QFETCH(QString, message);
        QTemporaryDir dir;
        QStringList tables{testpaths::WriteFile(dir.path(), "a.txt", first)};
        if (!second.isEmpty())
            tables << testpaths::WriteFile(dir.path(), "b.txt", second);
        const Run run = Build(dir.path(), tables);
        // Python also exits with 1 after an uncaught exception, so the exit code alone does not
        // prove an orderly refusal. The message check that follows does.
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.errors.contains(message), qPrintable(run.errors));
        // A refused table must not leave a font behind that a later step could take for a good
        // one.
        QVERIFY(!QFile::exists(dir.path() + "/out/iconfont.ttf"));
    }

    // The glyph table is valid here, so the picture table is the sole cause of the refusal. The
    // second run gives a file that is cut off after "[{" and expects its name in the message.
    void builderRefusesAPictureTableAskingForAnUnknownShape() {
        QTemporaryDir dir;
        const QString table = testpaths::WriteFile(dir.path(), "a.txt", "E001 dot\n");
        const QString pictures = testpaths::WriteFile(
            dir.path(), "kit.json", R"([{"path": "a.png", "kind": "icon", "shape": "blob"}])");
        const Run run = Build(dir.path(), {table}, {pictures});
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.errors.contains("kit.json: unknown shape 'blob'"), qPrintable(run.errors));
        const QString broken = testpaths::WriteFile(dir.path(), "broken.json", "[{");
        QVERIFY(Build(dir.path(), {table}, {broken}).errors.contains("broken.json: not valid JSON"));
    }

    // Follows one output folder through three runs: a first build, a repeat with the same input
    // that must not touch the files, and a run with a changed table that must rewrite the font.
    void builderUnitesTablesAndLeavesAnUnchangedFontAlone() {
        QTemporaryDir dir;
        // Both tables give E001 the shape dot, which is accepted because they agree.
        const QStringList tables{testpaths::WriteFile(dir.path(), "a.txt", "E001 dot\nE002 ring # two\n"),
                                 testpaths::WriteFile(dir.path(), "b.txt", "E001 dot\n")};
        const QString pictures = testpaths::WriteFile(
            dir.path(), "p.json", R"([{"path": "a.png", "kind": "icon", "shape": "grid-5x4"},
            {"path": "m.png", "kind": "mask", "shape": "rounded"}])");  // a mask's outline is no glyph
        Run run = Build(dir.path(), tables, {pictures});
        QCOMPARE(run.exitCode, 0);
        QRawFont font(dir.path() + "/out/iconfont.ttf", 20);
        QVERIFY(font.supportsCharacter(0xE001u));
        QVERIFY(font.supportsCharacter(0xE002u));
        // E003 is absent now and is added by the changed table at the end, which proves that the
        // last run really took in the new content.
        QVERIFY(!font.supportsCharacter(0xE003u));
        resgen::ShapeLibrary shapes;
        QString error;
        QVERIFY(shapes.Load(dir.path() + "/out/shapes.ttf", dir.path() + "/out/shapes.txt", &error));
        QVERIFY(shapes.Has(QStringLiteral("grid-5x4")));  // asked for by the picture table

        // Back-date the outputs: a rewrite would give them the present time again.
        const QDateTime old = QDateTime::currentDateTimeUtc().addDays(-1);
        for (const char* name : {"/out/iconfont.ttf", "/out/shapes.ttf", "/out/shapes.txt"}) {
            // Qt can set a file's time only while the file is open. ReadWrite keeps the contents,
            // whereas opening with WriteOnly would empty the file and force a rewrite.
            QFile f(dir.path() + name);
            QVERIFY(f.open(QIODevice::ReadWrite));
            QVERIFY(f.setFileTime(old, QFileDevice::FileModificationTime));
        }
        QCOMPARE(Build(dir.path(), tables, {pictures}).exitCode, 0);
        for (const char* name : {"/out/iconfont.ttf", "/out/shapes.ttf", "/out/shapes.txt"})
            QCOMPARE(QFileInfo(dir.path() + name).lastModified().toUTC(), old);
        // A changed table does rewrite the font.
        testpaths::WriteFile(dir.path(), "b.txt", "E003 star\n");
        // The new b.txt replaces the old one, but E001 stays in the union through a.txt. The
        // font's time must now be later than the back-dated one.
        QCOMPARE(Build(dir.path(), tables, {pictures}).exitCode, 0);
        QVERIFY(QFileInfo(dir.path() + "/out/iconfont.ttf").lastModified().toUTC() > old);
        QVERIFY(QRawFont(dir.path() + "/out/iconfont.ttf", 20).supportsCharacter(0xE003u));
    }
};

// This main creates a GUI application object, which the font database and text painting need
// before the first test runs.
QTEST_MAIN(IconFontTest)
#include "IconFontTest.moc"
