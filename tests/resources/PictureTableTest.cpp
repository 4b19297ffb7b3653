// The picture table format: what the generator accepts, what it refuses and why, the kinds'
// defaults, and the file names of numbered sequences.
#include <QTest>

#include "PictureTable.h"

using resgen::PictureEntry;

namespace {

// JSON written with single quotes, so that the tables below read easily.
QByteArray J(const char* text) {
    // Replaces each single quote, so the text cannot hold an apostrophe of its own. {'width': 1}
    // becomes {"width": 1}.
    return QByteArray(text).replace('\'', '"');
}

// Parses one entry by wrapping it in an array under the name area.json, which is why messages
// about it begin with "area.json[0]". The result tells whether the parser accepted the table; out
// is written only on success with exactly one entry and otherwise keeps its old value.
bool ParseOne(const QByteArray& entry, PictureEntry* out, QStringList* errors) {
    QVector<PictureEntry> entries;
    const bool ok =
        resgen::ParsePictureTable("[" + entry + "]", QStringLiteral("area.json"), &entries, errors);
    if (ok && entries.size() == 1)
        *out = entries.first();
    return ok;
}

}  // namespace

// Works on tables held in memory and draws nothing. The tests with a _data slot run once per row,
// and the rest compare the fields of parsed entries or the messages directly. File names in the
// entries need not exist.
class PictureTableTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Each row pairs an entry with a part of its expected message. A new row should hold a single
    // fault, so that the message can be traced to it.
    void refusesFaultyEntries_data() {
        QTest::addColumn<QByteArray>("entry");
        QTest::addColumn<QString>("message");
        // The inner fields of a valid panel, without braces and without a path. Rows add what they
        // need: used alone it lacks the path, and with a path and one extra field that field is
        // the fault.
        const QByteArray base = J("'kind': 'panel', 'width': 10, 'height': 10");
        // The number is valid JSON, so the array parses and the refusal comes from the check of
        // the entry itself.
        QTest::newRow("not an object") << QByteArray("42") << "must be a JSON object";
        QTest::newRow("path missing") << "{" + base + "}"
                                      << "\"path\" is missing";
        QTest::newRow("kind missing")
            << J("{'path': 'a.png', 'width': 1, 'height': 1}") << "\"kind\" is missing";
        QTest::newRow("unknown kind")
            << J("{'path': 'a.png', 'kind': 'button', 'width': 1, 'height': 1}") << "unknown kind \"button\"";
        // Unknown fields are refused and not ignored. A misspelt name would otherwise leave the
        // default in place without a word.
        QTest::newRow("misspelt field")
            << "{" + base + J(", 'path': 'a.png', 'colour': '#fff'}") << "unknown field \"colour\"";
        QTest::newRow("bad colour") << "{" + base + J(", 'path': 'a.png', 'color': 'blueish'}")
                                    << "\"color\" is not a colour";
        QTest::newRow("size zero") << J("{'path': 'a.png', 'kind': 'panel', 'width': 0, 'height': 10}")
                                   << "\"width\" must be a whole number from 1 to 4096";
        // A fraction is refused and not rounded. The next two rows follow the same strict line:
        // "10" as text is no number, and 1 does not count as true.
        QTest::newRow("size fraction") << J("{'path': 'a.png', 'kind': 'panel', 'width': 2.5, 'height': 10}")
                                       << "\"width\" must be a whole number";
        QTest::newRow("size as text") << J("{'path': 'a.png', 'kind': 'panel', 'width': '10', 'height': 10}")
                                      << "\"width\" must be a whole number";
        QTest::newRow("alpha as number")
            << "{" + base + J(", 'path': 'a.png', 'alpha': 1}") << "\"alpha\" must be true or false";
        // This path would climb out of the program folder: one ".." cancels "Skin" and the second
        // leaves the root.
        QTest::newRow("parent folder")
            << "{" + base + J(", 'path': 'Skin/../../etc/x.png'}") << "must stay below the program folder";
        QTest::newRow("absolute path")
            << "{" + base + J(", 'path': '/tmp/x.png'}") << "must stay below the program folder";
        // Four back-slashes in the source are two in the JSON text, and JSON reads these as one,
        // so the parser sees Skin\x.png.
        QTest::newRow("back-slash") << "{" + base + J(", 'path': 'Skin\\\\x.png'}")
                                    << "must stay below the program folder";
        QTest::newRow("space") << "{" + base + J(", 'path': 'Skin/a b.png'}")
                               << "must stay below the program folder";
        QTest::newRow("extension") << "{" + base + J(", 'path': 'Skin/a.bmp'}")
                                   << "must end in .png, .jpg, .ico or .svg";
        // The entry says nothing about alpha, so the panel's default alone is enough to clash with
        // the JPEG extension.
        QTest::newRow("jpeg with alpha")
            << "{" + base + J(", 'path': 'a.jpg'}") << "a JPEG picture has no alpha";
        QTest::newRow("large ico") << J("{'path': 'a.ico', 'kind': 'logo', 'width': 512, 'height': 512}")
                                   << "at most 256 x 256";
        // A single frame lies within the general range of 1 to 5 and is stopped by the strip's own
        // rule. The next row has 6 frames and already fails the range, hence the different
        // message.
        QTest::newRow("one-frame strip")
            << J("{'path': 'a.png', 'kind': 'strip', 'width': 9, 'height': 9, 'frames': 1}")
            << "a strip has 2 to 5 frames";
        QTest::newRow("six frames")
            << J("{'path': 'a.png', 'kind': 'strip', 'width': 9, 'height': 9, 'frames': 6}")
            << "\"frames\" must be a whole number from 1 to 5";
        QTest::newRow("frames on a panel")
            << "{" + base + J(", 'path': 'a.png', 'frames': 2}") << "only a strip has \"frames\"";
        QTest::newRow("svg strip") << J("{'path': 'a.svg', 'kind': 'strip', 'width': 9, 'height': 9}")
                                   << "strips and sequences are PNG pictures";
        // A sequence path needs exactly one run of '#' for its number. This row has none, and the
        // next has two in separate parts of the path.
        QTest::newRow("sequence without number")
            << J("{'path': 'a.png', 'kind': 'sequence', 'width': 9, 'height': 9, 'count': 3}")
            << "one run of '#'";
        QTest::newRow("sequence with two numbers")
            << J("{'path': 'a##/b##.png', 'kind': 'sequence', 'width': 9, 'height': 9, 'count': 3}")
            << "one run of '#'";
        // Numbering starts at 1 by default, so 100 files end at number 100. That takes three
        // digits, while "##" has room for two.
        QTest::newRow("numbers do not fit")
            << J("{'path': 'a##.png', 'kind': 'sequence', 'width': 9, 'height': 9, 'count': 100}")
            << "do not fit the run of '#'";
        QTest::newRow("single-file sequence")
            << J("{'path': 'a##.png', 'kind': 'sequence', 'width': 9, 'height': 9, 'count': 1}")
            << "a \"count\" of 2 or more";
        // The reverse of the rows above: outside a sequence there is no number to put in place of
        // the '#' signs, so they are refused.
        QTest::newRow("number outside a sequence")
            << "{" + base + J(", 'path': 'a##.png'}") << "only a sequence path holds '#'";
        QTest::newRow("count outside a sequence")
            << "{" + base + J(", 'path': 'a.png', 'count': 2}") << "only a sequence has \"count\"";
        QTest::newRow("opaque skin")
            << J("{'path': 'a.png', 'kind': 'skin', 'width': 90, 'height': 90, 'alpha': false}")
            << "a skin needs alpha";
        // The middle row of a height of 90 is 45, and a band of 45 is just too tall. The row below
        // the band has to be one that can be stretched.
        QTest::newRow("band below the middle")
            << J("{'path': 'a.png', 'kind': 'skin', 'width': 90, 'height': 90, 'title': 45}")
            << "title band must stay above the middle row";
        // The smaller side is 40 and its half is 20, so a radius of exactly 20 is refused as well:
        // the limit itself does not count as below.
        QTest::newRow("skin radius too large")
            << J("{'path': 'a.png', 'kind': 'skin', 'width': 90, 'height': 40, 'radius': 20}")
            << "radius must stay below half the smaller side";
        QTest::newRow("title on a panel")
            << "{" + base + J(", 'path': 'a.png', 'title': 2}") << "only a skin has \"title\"";
        QTest::newRow("icon without shape")
            << J("{'path': 'a.png', 'kind': 'icon', 'width': 9, 'height': 9}") << "an icon needs a \"shape\"";
        QTest::newRow("style of a panel") << "{" + base + J(", 'path': 'a.png', 'style': 'pulse'}")
                                          << "only a sequence or a strip has \"style\"";
        // "fill" is a valid style, but for a strip. The list of styles depends on the kind, and
        // the message names those of a sequence.
        QTest::newRow("unknown sequence style") << J("{'path': 'a#.png', 'kind': 'sequence', 'width': 9, "
                                                     "'height': 9, 'count': 2, 'style': 'fill'}")
                                                << "\"style\" is one of: spinner, pulse, blink";
        // Only this style is asked for its shape here; a sequence without a style becomes a
        // spinner and is accepted without one, as the defaults test shows.
        QTest::newRow("blink without shape") << J("{'path': 'a#.png', 'kind': 'sequence', 'width': 9, "
                                                  "'height': 9, 'count': 2, 'style': 'blink'}")
                                             << "a blinking sequence needs a \"shape\"";
        // "star" is a glyph name, yet a mask takes its outline from a list of two. The background
        // shape in the next row is limited in the same way.
        QTest::newRow("mask shape")
            << J("{'path': 'a.png', 'kind': 'mask', 'width': 9, 'height': 9, 'shape': 'star'}")
            << "a mask's \"shape\" is circle or rounded";
        QTest::newRow("background shape") << J("{'path': 'a.png', 'kind': 'icon', 'width': 9, 'height': 9, "
                                               "'shape': 'dot', 'backgroundShape': 'star'}")
                                          << "\"backgroundShape\" is one of";
        // The value 0.5 lies just past the upper limit of 0.45.
        QTest::newRow("padding")
            << J("{'path': 'a.png', 'kind': 'icon', 'width': 9, 'height': 9, 'shape': 'dot', 'padding': 0.5}")
            << "\"padding\" must be a number from 0 to 0.45";
        QTest::newRow("glyph box of a panel") << "{" + base + J(", 'path': 'a.png', 'glyphBox': [0, 0, 4, 4]}")
                                              << "only an icon has \"glyphBox\"";
        // The box starts at x = 5 and is 5 wide, so it ends at 10 in a picture 9 wide. The height
        // fits exactly and is not the fault.
        QTest::newRow("glyph box beyond the picture")
            << J("{'path': 'a.png', 'kind': 'icon', 'width': 9, 'height': 9, 'shape': 'dot', 'glyphBox': [5, 0, 5, 9]}")
            << "the \"glyphBox\" must lie within the picture";
        QTest::newRow("glyph box of three numbers")
            << J("{'path': 'a.png', 'kind': 'icon', 'width': 9, 'height': 9, 'shape': 'dot', 'glyphBox': [0, 0, 4]}")
            << "\"glyphBox\" must be [x, y, width, height]";
        // Four numbers are given, but a width of 0 makes the box empty. The message is the same as
        // for a list of the wrong length.
        QTest::newRow("glyph box without area")
            << J("{'path': 'a.png', 'kind': 'icon', 'width': 9, 'height': 9, 'shape': 'dot', 'glyphBox': [0, 0, 0, 4]}")
            << "\"glyphBox\" must be [x, y, width, height]";
    }

    // Besides the expected text, the first message must begin with the table name and the entry's
    // index, so the reader of a long table can find the faulty entry.
    void refusesFaultyEntries() {
        QFETCH(QByteArray, entry);
        QFETCH(QString, message);
        PictureEntry e;
        QStringList errors;
        QVERIFY(!ParseOne(entry, &e, &errors));
        QVERIFY2(!errors.isEmpty(), "no message");
        QVERIFY2(errors.join('\n').contains(message), qPrintable(errors.join('\n')));
        QVERIFY2(errors.first().startsWith(QLatin1String("area.json[0]")), qPrintable(errors.first()));
    }

    // Faults of the table as a whole: an object where an array belongs, and text that breaks off
    // in the middle. Neither may add an entry.
    void refusesWholeTableFaults() {
        QVector<PictureEntry> entries;
        QStringList errors;
        QVERIFY(!resgen::ParsePictureTable("{\"path\": \"a.png\"}", "t.json", &entries, &errors));
        QVERIFY(errors.join(' ').contains("must be a JSON array"));
        // Emptied so that the message of the first case cannot satisfy the check of the second.
        errors.clear();
        QVERIFY(!resgen::ParsePictureTable("[{\"path\": ", "t.json", &entries, &errors));
        QVERIFY(errors.join(' ').contains("not valid JSON"));
        QVERIFY(entries.isEmpty());
    }

    // A bad entry does not stop the parser. It goes on to the end, keeps what was good and still
    // returns false, so that one run reports the faults of the whole table.
    void keepsTheGoodEntriesAndNamesTheBadOnes() {
        QVector<PictureEntry> entries;
        QStringList errors;
        const QByteArray table = R"([
            {"path": "a.png", "kind": "panel", "width": 4, "height": 4},
            {"path": "b.png", "kind": "pane", "width": 4, "height": 4},
            {"path": "a.png", "kind": "icon", "width": 4, "height": 4, "shape": "dot"}])";
        QVERIFY(!resgen::ParsePictureTable(table, "t.json", &entries, &errors));
        QCOMPARE(entries.size(), 1);
        // Of two entries with the same path the first is kept, although the second has another
        // kind and is valid in itself. The second is reported as drawn twice, because it would
        // overwrite the first one's file.
        QCOMPARE(entries.first().path, QStringLiteral("a.png"));
        QCOMPARE(errors.size(), 2);
        // Messages follow the order of the table, with indexes counted from 0. The path in
        // brackets is given even for an entry that was refused.
        QVERIFY(errors.at(0).startsWith("t.json[1] (b.png): unknown kind"));
        QVERIFY(errors.at(1).startsWith("t.json[2] (a.png):"));
        QVERIFY(errors.at(1).contains("drawn twice"));
    }

    // Gives each kind little more than its required fields and checks what the parser fills in.
    // The same PictureEntry is reused, which works because ParseOne replaces it as a whole and
    // leaves nothing over from the kind before.
    void fillsTheKindsDefaults() {
        PictureEntry e;
        QStringList errors;
        QVERIFY(ParseOne(J("{'path': 's.png', 'kind': 'strip', 'width': 20, 'height': 20}"), &e, &errors));
        QCOMPARE(e.frames, 4);
        QCOMPARE(e.style, QStringLiteral("fill"));
        QCOMPARE(e.color, QColor("#2454ff"));
        // darker(140) divides the brightness by 1.4: the blue has the value 255, and the darker
        // one about 182. The second colour is derived from the first, not fixed on its own.
        QCOMPARE(e.color2, QColor("#2454ff").darker(140));
        QCOMPARE(e.textColor, QColor(Qt::white));
        QVERIFY(e.alpha);

        QVERIFY(ParseOne(J("{'path': 'k.png', 'kind': 'skin', 'width': 8, 'height': 8}"), &e, &errors));
        // Half of the side 8 is 4, and the largest whole number below that is 3.
        QCOMPARE(e.radius, 3);  // 6 at most, always below half the smaller side
        QCOMPARE(e.color2, QColor(Qt::white));

        QVERIFY(ParseOne(J("{'path': 'm.png', 'kind': 'mask', 'width': 50, 'height': 40}"), &e, &errors));
        QCOMPARE(e.shape, QStringLiteral("circle"));
        // The radius is filled in even though the shape is a circle.
        QCOMPARE(e.radius, 8);

        QVERIFY(ParseOne(J("{'path': 'q#.png', 'kind': 'sequence', 'width': 9, 'height': 9, 'count': 3}"), &e,
                         &errors));
        QCOMPARE(e.style, QStringLiteral("spinner"));
        // The second colour is mostly see-through, with an alpha of 60 out of 255.
        QCOMPARE(e.color2.alpha(), 60);

        QVERIFY(ParseOne(J("{'path': 'i.png', 'kind': 'icon', 'width': 9, 'height': 9, 'shape': 'dot', "
                           "'background': '#000'}"),
                         &e, &errors));
        QCOMPARE(e.padding, 0.25);
        // An invalid rectangle means that no box was given. Code that uses the entry has to test
        // for this before it takes the coordinates.
        QVERIFY(!e.glyphBox.isValid());  // the padded picture

        QVERIFY(ParseOne(J("{'path': 'a.png', 'kind': 'icon', 'width': 24, 'height': 90, 'shape': 'dot', "
                           "'glyphBox': [0, 46, 24, 30]}"),
                         &e, &errors));
        // The four numbers go into the rectangle in the order x, y, width, height. The box ends at
        // row 46 + 30 = 76 and so fits into the height of 90.
        QCOMPARE(e.glyphBox, QRect(0, 46, 24, 30));
        // One error list was passed to each call above, so this single check covers them together.
        QVERIFY2(errors.isEmpty(), qPrintable(errors.join('\n')));
    }

    // Expected names are listed in full, since both their order and the leading zeros matter to
    // whoever loads the files by number.
    void namesTheFilesOfASequence_data() {
        QTest::addColumn<QByteArray>("entry");
        QTest::addColumn<QStringList>("files");
        QTest::newRow("single") << J("{'path': 'Skin/a.png', 'kind': 'panel', 'width': 1, 'height': 1}")
                                << QStringList{"Skin/a.png"};
        // Without "first" the numbering begins at 1, and the four '#' signs pad each number to
        // four digits.
        QTest::newRow("from one")
            << J("{'path': 's/SOS####.png', 'kind': 'sequence', 'width': 1, 'height': 1, 'count': 3}")
            << QStringList{"s/SOS0001.png", "s/SOS0002.png", "s/SOS0003.png"};
        QTest::newRow("from zero")
            << J("{'path': 'l_##.png', 'kind': 'sequence', 'width': 1, 'height': 1, 'count': 2, 'first': 0}")
            << QStringList{"l_00.png", "l_01.png"};
        // The last number is 1 + 9 - 1 = 9, the highest that a single '#' can hold. This is the
        // accepted side of the limit tested above with a count of 100.
        QTest::newRow("run fills up")
            << J("{'path': 'f#.png', 'kind': 'sequence', 'width': 1, 'height': 1, 'count': 9, 'first': 1}")
            << QStringList{"f1.png", "f2.png", "f3.png", "f4.png", "f5.png",
                           "f6.png", "f7.png", "f8.png", "f9.png"};
    }

    // The files are compared as a list, so a missing, extra or misplaced name fails. An entry that
    // is not a sequence gives its path unchanged.
    void namesTheFilesOfASequence() {
        QFETCH(QByteArray, entry);
        QFETCH(QStringList, files);
        PictureEntry e;
        QStringList errors;
        QVERIFY2(ParseOne(entry, &e, &errors), qPrintable(errors.join('\n')));
        QCOMPARE(resgen::OutputFiles(e), files);
    }

    // Calls the path check directly, while the refusal rows above reach the same rule through the
    // parser. Here the accepted cases can be shown too, and paths that do not end in a picture
    // extension.
    void judgesRelativePaths_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("safe");
        QTest::newRow("plain") << "Skin/theme1/common/toastSuccess.png" << true;
        // '#' is an allowed character at this level. Whether the kind may use it is decided when
        // the table is parsed.
        QTest::newRow("sequence") << "Skin/l_###.png" << true;
        QTest::newRow("dashes") << "AlarmSounds/tone-1_a.wav" << true;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("absolute") << "/etc/passwd" << false;
        QTest::newRow("parent") << "../x.png" << false;
        QTest::newRow("inner parent") << "Skin/../../x.png" << false;
        // A "." part and the empty part in a double slash lead to the same folder but are refused,
        // so one file cannot be named in several ways and slip past the check for duplicates.
        QTest::newRow("dot folder") << "Skin/./x.png" << false;
        QTest::newRow("double slash") << "Skin//x.png" << false;
        // A path that ends in a slash names a folder and leaves no file name to write.
        QTest::newRow("trailing slash") << "Skin/" << false;
        QTest::newRow("home") << "~/x.png" << false;
        // The path is built from UTF-8 so that the test sees the real character and not separate
        // bytes. Letters beyond ASCII are refused.
        QTest::newRow("non-ASCII") << QString::fromUtf8("Skin/图.png") << false;
    }

    void judgesRelativePaths() {
        QFETCH(QString, path);
        QFETCH(bool, safe);
        QCOMPARE(resgen::IsSafeRelativePath(path), safe);
    }
};

// No window system is needed: QColor and QRect work without a GUI application object, so this test
// also runs where no display exists.
QTEST_GUILESS_MAIN(PictureTableTest)
#include "PictureTableTest.moc"
