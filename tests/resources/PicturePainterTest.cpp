// Drawing the picture kinds: a fixture table with every kind is drawn into a temporary program
// folder and each file is read back as the program would read it.
#include <QBitmap>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>
#include <QTemporaryDir>
#include <QTest>

#include "PicturePainter.h"
#include "PictureTable.h"
#include "ResourcePaths.h"
#include "ShapeLibrary.h"

using resgen::PictureEntry;

namespace {

using testpaths::ReadAll;

// Frames lie side by side from the left, with index 0 first. In a strip with frames 20 pixels
// wide, frame 4 starts at x = 80. The result is a copy of its own, so two frames can be compared
// as whole images.
QImage Frame(const QImage& strip, int width, int index) {
    return strip.copy(index * width, 0, width, strip.height());
}

// Counts the different pixel values, alpha included. A result of 1 means a uniform picture,
// whether filled with one colour or fully transparent, so the tests take "more than 1" as proof
// that something was drawn.
int DistinctColours(const QImage& image) {
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            colours.insert(image.pixel(x, y));
    return colours.size();
}

}  // namespace

// Qt Test calls initTestCase before the other slots. It parses the fixture and draws it once into
// m_out; the later tests read those files and the parsed entries and compare the two. Tests that
// draw again use a temporary folder of their own, so m_out stays as it was first written.
class PicturePainterTest : public QObject {
    Q_OBJECT
    resgen::ShapeLibrary m_shapes;
    // Filled once by initTestCase and not changed after that. Entry hands out references into this
    // vector, and these would dangle if it grew later.
    QVector<PictureEntry> m_entries;
    QTemporaryDir m_out;

    // Finds an entry by its path as written in the table, so a sequence is asked for with its '#'
    // signs. A name missing from the fixture is a mistake in the test itself and ends the program;
    // qFatal does not return, hence no value after the loop.
    const PictureEntry& Entry(const QString& path) const {
        for (const PictureEntry& e : m_entries) {
            if (e.path == path)
                return e;
        }
        qFatal("no fixture entry %s", qPrintable(path));
    }

    // Takes a file name relative to the output folder. For a sequence this is one of the numbered
    // names from OutputFiles, not the pattern with '#'. A file that cannot be read gives a null
    // image.
    QImage Read(const QString& path) const {
        QImageReader reader(m_out.filePath(path));
        return reader.read();
    }

private Q_SLOTS:
    // When a check fails here, Qt Test skips the remaining tests, so they do not fail one after
    // another for lack of files.
    void initTestCase() {
        QString error;
        QVERIFY2(m_shapes.Load(testpaths::ShapesFont(), testpaths::ShapesIndex(), &error), qPrintable(error));
        QStringList errors;
        QVERIFY2(resgen::ParsePictureTable(ReadAll(testpaths::Fixtures() + "/every-kind.json"),
                                           "every-kind.json", &m_entries, &errors),
                 qPrintable(errors.join('\n')));
        const resgen::PicturePainter painter(m_shapes);
        for (const PictureEntry& e : m_entries)
            QVERIFY2(painter.Write(e, m_out.path(), &error), qPrintable(error));
    }

    void everyFileHasItsSizeFramesAndAlpha() {
        QStringList kinds;
        for (const PictureEntry& e : m_entries) {
            kinds << e.kind;
            // A sequence yields a name for each of its numbered files, other kinds just one, so
            // the same loop covers both.
            for (const QString& file : resgen::OutputFiles(e)) {
                QVERIFY2(QFile::exists(m_out.filePath(file)), qPrintable(file));
                if (file.endsWith(QLatin1String(".svg"))) {
                    QSvgRenderer svg(m_out.filePath(file));
                    QVERIFY2(svg.isValid(), qPrintable(file));
                    QCOMPARE(svg.defaultSize(), QSize(e.width, e.height));
                    // An SVG has no pixels to inspect, so it is rendered at its own size first.
                    // The image must be cleared beforehand, as leftover memory would count as
                    // colours and hide an empty drawing.
                    QImage drawn(e.width, e.height, QImage::Format_ARGB32);
                    drawn.fill(Qt::transparent);
                    QPainter p(&drawn);
                    svg.render(&p);
                    p.end();
                    QVERIFY2(DistinctColours(drawn) > 1, qPrintable(file + " draws nothing"));
                    continue;
                }
                QImageReader reader(m_out.filePath(file));
                // The table gives the size of one frame. A strip of 4 frames with width 20 must
                // therefore be a file 80 pixels wide, while the height stays the same.
                QCOMPARE(reader.size(), QSize(e.width * e.frames, e.height));
                const QImage image = reader.read();
                QVERIFY2(!image.isNull(), qPrintable(file + ": " + reader.errorString()));
                QCOMPARE(image.hasAlphaChannel(), e.alpha);
                QVERIFY2(DistinctColours(image) > 1, qPrintable(file + " is blank"));
            }
        }
        // Sorting makes the comparison independent of the order in the fixture. A new kind needs
        // both an entry in the fixture and its name in this list.
        kinds.removeDuplicates();
        kinds.sort();
        QCOMPARE(kinds,
                 (QStringList{"icon", "illustration", "logo", "mask", "panel", "sequence", "skin", "strip"}));
    }

    // Samples the skin at positions computed from the entry's own width, height, radius and title,
    // so the fixture can change its measures without a change here.
    void skinShapesTheWindowAndStretchesByNinePatches() {
        const PictureEntry& e = Entry("Skin/theme1/main/maindlg.png");
        const QImage skin = Read(e.path);
        QCOMPARE(qAlpha(skin.pixel(0, 0)), 0);
        QCOMPARE(qAlpha(skin.pixel(e.width - 1, e.height - 1)), 0);
        QCOMPARE(qAlpha(skin.pixel(e.width / 2, e.height / 2)), 255);
        // The window mask the dialog takes from it: corners cut away, the rest kept.
        const QBitmap mask = QPixmap::fromImage(skin).mask();
        const QImage bits = mask.toImage();
        // The two mask bits are compared with each other and not with 0 or 1, so the test does not
        // depend on which index stands for the covered part.
        QVERIFY(bits.pixelIndex(0, 0) != bits.pixelIndex(e.width / 2, e.height / 2));
        QCOMPARE(bits.pixelIndex(e.width / 2, 0), bits.pixelIndex(e.width / 2, e.height / 2));
        // Title band and body, and one colour along the centre row and column between the corners,
        // so that stretching them keeps the look.
        QCOMPARE(QColor(skin.pixel(e.width / 2, e.title / 2)), e.color2);
        QCOMPARE(QColor(skin.pixel(e.width / 2, e.height * 3 / 4)), e.color);
        const QRgb middle = skin.pixel(e.width / 2, e.height / 2);
        // The corners and one more pixel on each side are left out. With a width of 90 and a
        // radius of 6, x runs from 7 to 82, and this whole stretch of the middle row must have one
        // colour.
        for (int x = e.radius + 1; x < e.width - e.radius - 1; ++x)
            QCOMPARE(skin.pixel(x, e.height / 2), middle);
        // Starts below the title band, which has a colour of its own. The middle row belongs to
        // the body, because the table format keeps the band above it.
        for (int y = e.title + 1; y < e.height - e.radius - 1; ++y)
            QCOMPARE(skin.pixel(e.width / 2, y), middle);
        // The border line is there.
        QCOMPARE(QColor(skin.pixel(0, e.height / 2)).rgb(), e.border.rgb());
    }

    // A button strip is useful only when its states can be told apart, so the frames are compared
    // in pairs as well as checked for content.
    void stripFramesShowEveryState() {
        for (const QString& path : {QStringLiteral("Skin/theme1/localresource/prev.png"),
                                    QStringLiteral("Skin/theme1/realplay/btnRecord.png")}) {
            const PictureEntry& e = Entry(path);
            const QImage strip = Read(path);
            for (int a = 0; a < e.frames; ++a) {
                QVERIFY2(DistinctColours(Frame(strip, e.width, a)) > 1,
                         qPrintable(QString("%1 frame %2 is blank").arg(path).arg(a)));
                // Starting at a + 1 compares each pair once: 4 frames give 6 comparisons, 5 frames
                // give 10.
                for (int b = a + 1; b < e.frames; ++b)
                    QVERIFY2(
                        Frame(strip, e.width, a) != Frame(strip, e.width, b),
                        qPrintable(QString("%1: frames %2 and %3 look the same").arg(path).arg(a).arg(b)));
            }
        }
        // A filled strip: the centre of the checked frame (5th) shows the glyph's colour, its
        // corner the checked colour; the normal frame's corner the normal colour.
        const PictureEntry& zoom = Entry("Skin/theme1/realplay/btnRecord.png");
        const QImage strip = Read(zoom.path);
        // Skipping four frame widths leads to the fifth frame. With frames 24 pixels wide, its
        // centre is at x = 4 * 24 + 12 = 108. This entry must keep five frames in the fixture, or
        // the position lies outside the picture.
        QCOMPARE(QColor(strip.pixel(4 * zoom.width + zoom.width / 2, zoom.height / 2)).rgb(),
                 zoom.textColor.rgb());
        QCOMPARE(QColor(strip.pixel(4 * zoom.width + 2, 2)).rgb(), zoom.color2.rgb());
        QCOMPARE(QColor(strip.pixel(2, 2)).rgb(), zoom.color.rgb());
    }

    // The three patterns differ in the length of their '#' run, which sets the number of digits in
    // the file names.
    void sequenceFilesAnimate() {
        for (const QString& path : {QStringLiteral("Skin/theme1/common/sosAlarm/SOS####.png"),
                                    QStringLiteral("Skin/theme1/realplay/loading/video_loading_###.png"),
                                    QStringLiteral("Skin/theme1/realplay/reddot_##.png")}) {
            const QStringList files = resgen::OutputFiles(Entry(path));
            QCOMPARE(files.size(), Entry(path).count);
            for (int i = 0; i < files.size(); ++i) {
                const QImage a = Read(files.at(i));
                // The modulo compares the last file with the first, since a running animation
                // returns there and would seem to stall on two equal pictures.
                const QImage b = Read(files.at((i + 1) % files.size()));
                QVERIFY2(a != b, qPrintable(files.at(i) + " and the next file look the same"));
            }
        }
        QVERIFY(QFile::exists(m_out.filePath("Skin/theme1/common/sosAlarm/SOS0017.png")));
        QVERIFY(QFile::exists(m_out.filePath("Skin/theme1/realplay/reddot_00.png")));
        // With reddot_00 present and reddot_04 absent, the numbering starts at zero and does not
        // run past 03.
        QVERIFY(!QFile::exists(m_out.filePath("Skin/theme1/realplay/reddot_04.png")));
    }

    // A mask covers where its alpha is 255. The first one covers its middle and leaves the corner
    // clear; the second does the reverse and lays opaque white around a clear middle.
    void masksCoverInsideOrOutside() {
        const QImage inside = Read("Skin/theme1/common/userInfo_mask.png");
        QCOMPARE(qAlpha(inside.pixel(30, 30)), 255);
        QCOMPARE(qAlpha(inside.pixel(1, 1)), 0);
        const QImage outside = Read("Skin/theme1/common/mask.png");
        QCOMPARE(qAlpha(outside.pixel(15, 15)), 0);
        // rgba() includes the alpha, so this one comparison demands both the colour and full
        // cover.
        QCOMPARE(outside.pixel(0, 0), QColor(Qt::white).rgba());
        const QImage rounded = Read("Skin/theme1/common/modify_mask.png");
        QCOMPARE(qAlpha(rounded.pixel(0, 0)), 0);
        QCOMPARE(rounded.pixel(0, 30), QColor(Qt::black).rgba());  // the straight edge is covered
    }

    // Checks one telling pixel or more per picture. Several positions are fixed numbers that suit
    // the sizes in the fixture and must be adapted when those sizes change.
    void panelsIconsAndIllustrationsShowTheirColours() {
        const PictureEntry& toast = Entry("Skin/theme1/common/toastSuccess.png");
        const QImage t = Read(toast.path);
        QCOMPARE(qAlpha(t.pixel(0, 0)), 0);  // rounded corner
        QCOMPARE(QColor(t.pixel(toast.width - 10, toast.height / 2)).rgb(), toast.color.rgb());
        // At least one pixel must have a hue, which a toast drawn without its colours would lack.
        QVERIFY(t.allGray() == false);

        const QImage bg = Read("Skin/theme1/login/bg_login.png");
        QVERIFY(bg.pixel(0, 0) != bg.pixel(0, bg.height() - 1));  // a gradient, opaque everywhere
        QCOMPARE(qAlpha(bg.pixel(0, 0)), 255);

        const PictureEntry& icon = Entry("Skin/theme1/common/iconSuccess.png");
        const QImage i = Read(icon.path);
        QCOMPARE(qAlpha(i.pixel(0, 0)), 0);  // outside the disc
        QCOMPARE(QColor(i.pixel(4, 12)).rgb(), icon.background.rgb());

        const PictureEntry& empty = Entry("Skin/theme1/common/nullpic/novideo.png");
        const QImage n = Read(empty.path);
        QCOMPARE(QColor(n.pixel(empty.width / 2, 12)).rgb(), empty.color2.rgb());  // the disc
        bool text = false;
        // Searches the lowest quarter, rows 75 to 99 for a height of 100, and stops at the first
        // pixel that is more than half opaque. It shows that a caption is there, not that it reads
        // correctly.
        for (int y = empty.height * 3 / 4; y < empty.height && !text; ++y)
            for (int x = 0; x < empty.width && !text; ++x)
                text = qAlpha(n.pixel(x, y)) > 128;
        QVERIFY2(text, "the caption under the disc is missing");

        const QImage logo = Read("Skin/theme1/login/logo.png");
        QCOMPARE(QColor(logo.pixel(3, 13)).rgb(), QColor("#2454ff").rgb());  // the badge at the left
    }

    // Draws the whole fixture a second time and compares complete files, not decoded pixels. A
    // time stamp or an unstable order in the written data would therefore fail as well.
    void samePictureTwiceGivesTheSameBytes() {
        QTemporaryDir again;
        const resgen::PicturePainter painter(m_shapes);
        QString error;
        for (const PictureEntry& e : m_entries) {
            QVERIFY2(painter.Write(e, again.path(), &error), qPrintable(error));
            for (const QString& file : resgen::OutputFiles(e))
                QVERIFY2(ReadAll(again.filePath(file)) == ReadAll(m_out.filePath(file)), qPrintable(file));
        }
    }

    void unknownShapeAndUnwritableFolderFailWithTheirReason() {
        // Taken by value on purpose: the shape is changed below, and a reference would not allow
        // that or would spoil the shared fixture.
        PictureEntry e = Entry("Skin/theme1/common/iconSuccess.png");
        e.shape = QStringLiteral("blob");
        const resgen::PicturePainter painter(m_shapes);
        QString error;
        QTemporaryDir dir;
        QVERIFY(!painter.Write(e, dir.path(), &error));
        // The message names the table, the index counted from 0 and the path. The [5] ties this
        // check to the order of the fixture: this icon must stay its sixth entry.
        QVERIFY2(
            error.contains("every-kind.json[5] (Skin/theme1/common/iconSuccess.png): unknown shape \"blob\""),
            qPrintable(error));
        QVERIFY(QDir(dir.path()).isEmpty());  // nothing made for a picture that fails

        // A file where the folder belongs (root can write anywhere else).
        QTemporaryDir blocked;
        // Opening for writing creates an empty file named "Skin", so the folder of that name
        // cannot be made. The entry drawn here is a good one, which leaves the folder as the sole
        // reason to fail.
        QFile blocker(blocked.filePath("Skin"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        QVERIFY(!painter.Write(Entry("Skin/theme1/common/mask.png"), blocked.path(), &error));
        QVERIFY2(error.contains("cannot create the folder"), qPrintable(error));
    }
};

// QPixmap, used for the window mask, needs a GUI application object, and this main provides one.
QTEST_MAIN(PicturePainterTest)
#include "PicturePainterTest.moc"
