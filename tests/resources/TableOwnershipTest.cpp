// Which build step makes which file when several areas' tables name it: the configure-time
// reading of the picture and tone tables (resources/cmake/TableOutputs.cmake, run in CMake's
// script mode) and the generator's --skip of a file another table already makes.
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>

#include "ResourcePaths.h"

namespace {

// Runs the build's own tools as child processes on small tables in a temporary folder, then checks
// exit codes, messages and files made. One test has CMake list the outputs of two tables, where an
// entry found in both must go to the first table and be skipped in the second, or be refused if
// the two differ. The other runs the generator with --skip. Both write their tables through
// WriteJson and start programs through Execute, which hands back a Run.
struct Run {
    // Stays -1 when there is no usable exit code. The tests expect 0 or 1, so such a run cannot
    // pass for either a success or a refusal.
    int exitCode = -1;
    QString output;
};

// The tables below are written with single quotes, so that they read easily; the file gets JSON.
QString WriteJson(const QString& dir, const QString& name, QByteArray text) {
    // Replaces every single quote in its own copy of the text, so {'path': 'a.png'} is written as
    // {"path": "a.png"}. A table text therefore cannot contain an apostrophe.
    return testpaths::WriteFile(dir, name, text.replace('\'', '"'));
}

// Runs the program to its end and returns its exit code with everything it printed. Standard error
// is merged in, because the tests look for error messages in the same output.
Run Execute(const QString& program, const QStringList& args) {
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    // As the build runs the generator: headless, without the sanitizer's leak report at exit.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // These go into a copy of the environment given to the child; this process keeps its own
    // settings.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
    p.setProcessEnvironment(env);
    p.start(program, args);
    // Two minutes at most. The wait also fails when the program could not be started, so a wrong
    // path ends here too.
    if (!p.waitForFinished(120000))
        return {-1, QStringLiteral("%1 did not finish").arg(program)};
    // After a crash the exit code means nothing, so it is replaced by -1.
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAll())};
}

// Reads the tables in the given order, as the build does.
Run ListOutputs(const QStringList& tables) {
    // CMake needs the -D definitions before -P, or the script would not see them. The tables
    // travel as one value joined with '|', in the caller's order.
    return Execute(QStringLiteral(VESK_CMAKE_COMMAND),
                   {QStringLiteral("-DMODULE=%1/cmake/TableOutputs.cmake").arg(testpaths::Resources()),
                    QStringLiteral("-DTABLES=%1").arg(tables.join(QLatin1Char('|'))), QStringLiteral("-P"),
                    QStringLiteral(VESK_LIST_TABLE_OUTPUTS)});
}

}  // namespace

// Qt Test runs the slot whose name ends in _data first and then calls its partner once for each
// row, so a new case for the CMake script needs only a new row.
class TableOwnershipTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // `first` becomes a.json and `second` b.json. `expected` holds pieces of output that must all
    // appear: with exit code 0 what each table makes and skips, with 1 the reason for the refusal.
    void sharedEntriesAreMadeOnceAndDifferentOnesRefused_data() {
        QTest::addColumn<QByteArray>("first");
        QTest::addColumn<QByteArray>("second");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QStringList>("expected");

        const QByteArray loading =
            "{'path': 'Skin/loading.png', 'kind': 'icon', 'width': 26, "
            "'height': 26, 'shape': 'spinner', 'color': '#2454ff', 'comment': 'turned by the layer'}";
        QTest::newRow("separate files")
            << QByteArray("[{'path': 'Skin/a.png', 'kind': 'panel', 'width': 1, 'height': 1}]")
            << QByteArray("[{'path': 'Skin/b.png', 'kind': 'panel', 'width': 1, 'height': 1}]") << 0
            << QStringList{"a.json: files Skin/a.png; skipped", "b.json: files Skin/b.png; skipped"};
        // Fields in another order, other spacing and another comment: the same picture.
        QTest::newRow("the same entry in two tables")
            << "[" + loading + "]"
            << QByteArray(
                   "[{'comment': 'loading mark of the tree', 'color': '#2454ff', 'shape': 'spinner', "
                   "'height': 26, 'width': 26, 'kind': 'icon', 'path': 'Skin/loading.png'}, "
                   "{'path': 'Skin/own.png', 'kind': 'panel', 'width': 1, 'height': 1}]")
            << 0
            << QStringList{"a.json: files Skin/loading.png; skipped",
                           "b.json: files Skin/own.png; skipped Skin/loading.png"};
        // With a count of 3, f##.png stands for f01.png to f03.png. The owning table lists the
        // single files, while the other reports the skipped entry by its pattern.
        QTest::newRow("the same sequence in two tables")
            << QByteArray("[{'path': 'S/f##.png', 'kind': 'sequence', 'width': 8, 'height': 8, 'count': 3}]")
            << QByteArray("[{'path': 'S/f##.png', 'kind': 'sequence', 'width': 8, 'height': 8, 'count': 3}]")
            << 0
            << QStringList{"a.json: files S/f01.png,S/f02.png,S/f03.png; skipped",
                           "b.json: files ; skipped S/f##.png"};
        // Only the colour differs in the picture itself, and the output must show both values so
        // that the author of a table can find the difference.
        QTest::newRow("one file, two looks")
            << "[" + loading + "]"
            << QByteArray(
                   "[{'path': 'Skin/loading.png', 'kind': 'icon', 'width': 26, 'height': 26, "
                   "'shape': 'spinner', 'color': '#ffffff'}]")
            << 1
            << QStringList{"Skin/loading.png is drawn by both a.json and b.json[0], differently",
                           "a.json: color=STRING:#2454ff", "b.json: color=STRING:#ffffff"};
        // The clash shows only once the pattern is expanded: f02.png is the second of the
        // sequence's three files.
        QTest::newRow("a sequence over another table's file")
            << QByteArray("[{'path': 'S/f02.png', 'kind': 'panel', 'width': 8, 'height': 8}]")
            << QByteArray("[{'path': 'S/f##.png', 'kind': 'sequence', 'width': 8, 'height': 8, 'count': 3}]")
            << 1 << QStringList{"S/f02.png is drawn by both a.json and b.json[0], differently"};
        // Sharing is allowed between tables, not within one: even an identical second entry is
        // refused, and index 1 points to it.
        QTest::newRow("twice in one table")
            << QByteArray(
                   "[{'path': 'a.png', 'kind': 'panel', 'width': 1, 'height': 1}, "
                   "{'path': 'a.png', 'kind': 'panel', 'width': 1, 'height': 1}]")
            << QByteArray("[]") << 1 << QStringList{"a.json[1]: a.png is drawn twice in this table"};
        // This row and the two after it cover malformed tables. b.json is an empty array there, so
        // the error can only come from a.json.
        QTest::newRow("path missing")
            << QByteArray("[{'kind': 'panel', 'width': 1, 'height': 1}]") << QByteArray("[]") << 1
            << QStringList{"a.json[0]: \"path\" is missing"};
        QTest::newRow("not an array") << QByteArray("{'path': 'a.png'}") << QByteArray("[]") << 1
                                      << QStringList{"a.json: not a JSON array of entries"};
        QTest::newRow("an entry that is no object")
            << QByteArray("[42]") << QByteArray("[]") << 1
            << QStringList{"a.json[0]: an entry must be a JSON object"};
    }

    void sharedEntriesAreMadeOnceAndDifferentOnesRefused() {
        QFETCH(QByteArray, first);
        QFETCH(QByteArray, second);
        QFETCH(int, exitCode);
        QFETCH(QStringList, expected);
        QTemporaryDir dir;
        // A braced list is evaluated from left to right and a.json is listed first, which is what
        // makes it the owner of a shared entry.
        const Run run =
            ListOutputs({WriteJson(dir.path(), "a.json", first), WriteJson(dir.path(), "b.json", second)});
        // The exit code is checked first, with the whole output as the failure text.
        QVERIFY2(run.exitCode == exitCode, qPrintable(run.output));
        // CMake wraps long messages: compare with every run of white space as one space.
        const QString output = run.output.simplified();
        for (const QString& line : expected)
            QVERIFY2(output.contains(line.simplified()),
                     qPrintable(QStringLiteral("no \"%1\" in:\n%2").arg(line, run.output)));
    }

    // The generator checks a skipped entry like any other but leaves its file to the other table.
    void generatorLeavesASkippedEntryToItsOwner() {
        QTemporaryDir dir;
        const QString pictures =
            WriteJson(dir.path(), "p.json",
                      "[ "
                      "{'path': 'Skin/shared.png', 'kind': 'panel', 'width': 4, 'height': 4}, "
                      "{'path': 'Skin/own.png', 'kind': 'panel', 'width': 4, 'height': 4}]");
        // Both picture runs need the shape font and its index; the sounds run below does without
        // them.
        const QStringList shapes{QStringLiteral("--shapes"), testpaths::ShapesFont(),
                                 QStringLiteral("--index"), testpaths::ShapesIndex()};
        Run run =
            Execute(QStringLiteral(VESK_RESGEN),
                    QStringList{QStringLiteral("pictures")} + shapes +
                        QStringList{QStringLiteral("--out"), dir.path() + "/bin", QStringLiteral("--skip"),
                                    QStringLiteral("Skin/shared.png"), pictures});
        QVERIFY2(run.exitCode == 0, qPrintable(run.output));
        // The file that was not skipped proves that the run did its work, so the missing
        // shared.png is due to --skip. The skipped entry comes first in the table, so the
        // generator must also carry on after it.
        QVERIFY(QFile::exists(dir.path() + "/bin/Skin/own.png"));
        QVERIFY(!QFile::exists(dir.path() + "/bin/Skin/shared.png"));

        const QString tones = WriteJson(dir.path(), "s.json",
                                        "[ "
                                        "{'path': 'AlarmSounds/9.wav', 'tones': [{'freq': 440, 'ms': 10}]}, "
                                        "{'path': 'AlarmSounds/8.wav', 'tones': [{'freq': 440, 'ms': 10}]}]");
        // The same check for the sounds command, into the same output folder; the names differ, so
        // the earlier files do not disturb it.
        run = Execute(QStringLiteral(VESK_RESGEN),
                      {QStringLiteral("sounds"), QStringLiteral("--out"), dir.path() + "/bin",
                       QStringLiteral("--skip"), QStringLiteral("AlarmSounds/9.wav"), tones});
        QVERIFY2(run.exitCode == 0, qPrintable(run.output));
        QVERIFY(QFile::exists(dir.path() + "/bin/AlarmSounds/8.wav"));
        QVERIFY(!QFile::exists(dir.path() + "/bin/AlarmSounds/9.wav"));

        // A faulty skipped entry still stops the build.
        const QString faulty =
            WriteJson(dir.path(), "f.json",
                      "[ "
                      "{'path': 'Skin/shared.png', 'kind': 'panel', 'width': 0, 'height': 4}]");
        // The width of 0 is the fault, and the entry is named in --skip, so the run can only fail
        // if skipped entries are checked too.
        run = Execute(QStringLiteral(VESK_RESGEN),
                      QStringList{QStringLiteral("pictures")} + shapes +
                          QStringList{QStringLiteral("--out"), dir.path() + "/bin", QStringLiteral("--skip"),
                                      QStringLiteral("Skin/shared.png"), faulty});
        // Exactly 1, not merely something other than 0: a crash or a timeout would give -1 and
        // must not count as a refusal.
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.output.contains("f.json[0] (Skin/shared.png): \"width\" must be a whole number"),
                 qPrintable(run.output));
    }
};

QTEST_MAIN(TableOwnershipTest)
#include "TableOwnershipTest.moc"
