// Restarter for real: a program that restarts itself once runs twice, the second time with no
// arguments; and the double.
#include "RestarterDouble.h"
#include "desktop/Restarter.h"

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>

#include <signal.h>

class RestarterTest : public QObject {
    Q_OBJECT

private slots:
    void programStartsAgainWithoutArguments();
    void doubleCountsRestarts();
};

void RestarterTest::programStartsAgainWithoutArguments()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString marker = dir.filePath(QStringLiteral("runs.txt"));
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VESK_RESTART_MARKER"), marker);
    child.setProcessEnvironment(env);
    // Arguments of the first run are not handed on.
    child.start(QStringLiteral(RESTART_CHILD), {QStringLiteral("/M"), QStringLiteral("x")});
    QVERIFY(child.waitForFinished(30000));
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QCOMPARE(child.exitCode(), 0);

    auto lines = [&] {
        QFile f(marker);
        return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)
                                           : QStringList();
    };
    QTRY_COMPARE_WITH_TIMEOUT(lines().size(), 2, 30000);
    const QStringList runs = lines();
    const QStringList first = runs[0].split(QLatin1Char(' '));
    const QStringList second = runs[1].split(QLatin1Char(' '));
    QCOMPARE(first.value(1), QStringLiteral("2"));
    QCOMPARE(second.value(1), QStringLiteral("0"));
    QVERIFY(first.value(0) != second.value(0));  // a new process
    // The new process starts with the termination signals blocked, until its own handling
    // takes them; the first process's own mask is as it was (its exit code above).
    bool read = false;
    const qulonglong blocked = second.value(2).toULongLong(&read, 16);
    QVERIFY2(read, qPrintable(runs[1]));
    for (int signo : {SIGTERM, SIGINT, SIGHUP})
        QVERIFY2(blocked & (1ULL << (signo - 1)), qPrintable(QStringLiteral("%1 in %2").arg(signo).arg(runs[1])));
}

void RestarterTest::doubleCountsRestarts()
{
    desktop::RestarterDouble restarter;
    QVERIFY(restarter.Restart());
    restarter.SetSucceed(false);
    QVERIFY(!restarter.Restart());
    QCOMPARE(restarter.Count(), 2);
}

QTEST_GUILESS_MAIN(RestarterTest)
#include "RestarterTest.moc"
