// TerminationSignals with real signals: the sign-in window is rejected, a running main loop is
// left, and the earlier dispositions come back; and the double.
#include "TerminationSignalsDouble.h"
#include "desktop/TerminationSignals.h"

#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <pthread.h>
#include <signal.h>

namespace {

// QCoreApplication::exit outside the main loop leaves later event loops returning at once;
// one pass of the main loop clears that again.
void ClearQuitRequest()
{
    QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
    QCoreApplication::exec();
}

void (*Disposition(int signo))(int)
{
    struct sigaction current = {};
    sigaction(signo, nullptr, &current);
    return current.sa_handler;
}

}  // namespace

class TerminationSignalsTest : public QObject {
    Q_OBJECT

private slots:
    void cleanup();
    void signalRejectsTheSignInWindow_data();
    void signalRejectsTheSignInWindow();
    void signalLeavesTheMainLoopAndAnOpenMessageBox();
    void aCaughtSignalIsKnownBeforeAnyEventLoop_data();
    void aCaughtSignalIsKnownBeforeAnyEventLoop();
    void oneInstallAtATimeAndDispositionsComeBack();
    void doubleDeliversWithoutASignal();
};

void TerminationSignalsTest::cleanup()
{
    ClearQuitRequest();
}

void TerminationSignalsTest::signalRejectsTheSignInWindow_data()
{
    QTest::addColumn<int>("signo");
    QTest::newRow("SIGTERM") << SIGTERM;
    QTest::newRow("SIGINT") << SIGINT;
    QTest::newRow("SIGHUP") << SIGHUP;
}

void TerminationSignalsTest::signalRejectsTheSignInWindow()
{
    QFETCH(int, signo);
    desktop::TerminationSignals signals_;
    QVERIFY(signals_.Install());
    QSignalSpy spy(&signals_, &desktop::TerminationSignals::SignalTerminate);
    QDialog login;
    login.setObjectName(QStringLiteral("LoginDlg"));
    QTimer::singleShot(0, &login, [signo] { raise(signo); });
    const int result = login.exec();
    QCOMPARE(result, int(QDialog::Rejected));
    QVERIFY(!login.isVisible());
    QVERIFY(signals_.IsRequested());
    QCOMPARE(spy.size(), 1);
    QCOMPARE(spy.at(0).at(0).toInt(), signo);
}

void TerminationSignalsTest::signalLeavesTheMainLoopAndAnOpenMessageBox()
{
    desktop::TerminationSignals signals_;
    QVERIFY(signals_.Install());
    QSignalSpy spy(&signals_, &desktop::TerminationSignals::SignalTerminate);
    int boxResult = -100;
    QTimer::singleShot(0, qApp, [&] {
        // A message box is open over the main window when the signal comes.
        QMessageBox box(QMessageBox::Information, QStringLiteral("t"), QStringLiteral("open"), QMessageBox::Ok);
        QTimer::singleShot(0, &box, [] { raise(SIGTERM); });
        boxResult = box.exec();
    });
    const int rc = QCoreApplication::exec();
    QCOMPARE(rc, 0);
    QVERIFY(boxResult != QMessageBox::Ok);
    QCOMPARE(spy.size(), 1);
    QVERIFY(signals_.IsRequested());
}

void TerminationSignalsTest::aCaughtSignalIsKnownBeforeAnyEventLoop_data()
{
    QTest::addColumn<int>("signo");
    QTest::addColumn<bool>("blockedBefore");
    // Caught while no event loop runs (a start-up before its main loop, a shutdown after it).
    QTest::newRow("SIGINT") << SIGINT << false;
    QTest::newRow("SIGHUP") << SIGHUP << false;
    // Sent while the signals were still blocked (a program started again), before Install.
    QTest::newRow("SIGINT blocked before") << SIGINT << true;
    QTest::newRow("SIGTERM blocked before") << SIGTERM << true;
}

void TerminationSignalsTest::aCaughtSignalIsKnownBeforeAnyEventLoop()
{
    QFETCH(int, signo);
    QFETCH(bool, blockedBefore);
    sigset_t one;
    sigemptyset(&one);
    sigaddset(&one, signo);
    desktop::TerminationSignals signals_;
    QSignalSpy spy(&signals_, &desktop::TerminationSignals::SignalTerminate);
    if (blockedBefore) {
        QCOMPARE(pthread_sigmask(SIG_BLOCK, &one, nullptr), 0);
        QCOMPARE(raise(signo), 0);  // waits, blocked
        QVERIFY(!signals_.IsRequested());
    }
    QVERIFY(signals_.Install());
    if (!blockedBefore)
        QCOMPARE(raise(signo), 0);
    QVERIFY(signals_.IsRequested());
    sigset_t now;
    QCOMPARE(pthread_sigmask(SIG_SETMASK, nullptr, &now), 0);
    QVERIFY(!sigismember(&now, signo));
    QCOMPARE(spy.size(), 0);  // delivered by the next event loop, once
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, qApp, [] { QCoreApplication::exit(1); });
    deadline.start(60000);
    QCOMPARE(QCoreApplication::exec(), 0);
    QCOMPARE(spy.size(), 1);
    QCOMPARE(spy.at(0).at(0).toInt(), signo);
}

void TerminationSignalsTest::oneInstallAtATimeAndDispositionsComeBack()
{
    // The test framework has handlers of its own in place: those must come back.
    const auto term = Disposition(SIGTERM), intr = Disposition(SIGINT), hup = Disposition(SIGHUP);
    {
        desktop::TerminationSignals first;
        desktop::TerminationSignals second;
        QVERIFY(first.Install());
        QVERIFY(first.Install());  // again: still installed
        QVERIFY(!second.Install());
        QVERIFY(Disposition(SIGTERM) != term);
        QVERIFY(Disposition(SIGINT) != intr);
        QVERIFY(Disposition(SIGHUP) != hup);
    }
    QVERIFY(Disposition(SIGTERM) == term);
    QVERIFY(Disposition(SIGINT) == intr);
    QVERIFY(Disposition(SIGHUP) == hup);
    desktop::TerminationSignals third;
    QVERIFY(third.Install());  // free again
}

void TerminationSignalsTest::doubleDeliversWithoutASignal()
{
    const auto term = Disposition(SIGTERM);
    desktop::TerminationSignalsDouble signals_;
    QVERIFY(signals_.Install());
    QVERIFY(signals_.WasInstalled());
    QVERIFY(Disposition(SIGTERM) == term);  // no handler of its own
    QSignalSpy spy(&signals_, &desktop::TerminationSignals::SignalTerminate);
    QTimer::singleShot(0, qApp, [&] { signals_.Raise(SIGINT); });
    QCOMPARE(QCoreApplication::exec(), 0);
    QCOMPARE(spy.size(), 1);
    QCOMPARE(spy.at(0).at(0).toInt(), SIGINT);
    QVERIFY(signals_.IsRequested());
}

QTEST_MAIN(TerminationSignalsTest)
#include "TerminationSignalsTest.moc"
