// The live view's two password prompts. The unlock prompt: OK needs text, the close button and
// OK both end the run with 0 (only IsConfirmed tells them apart), the key of a text per edition,
// the field's limits and Reset. The device password prompt in both modes: accept at once (an
// empty field too), and verify first against the fake device manager: the length
// rule, the request's form, answers right and wrong, answers of other requests, a request that
// cannot be posted, an answer that never comes (by the manual clock), Reset forgetting an
// earlier request, and no log line holding the password or its digest.
#include <QCryptographicHash>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "../Monitor/LogCapture.h"
#include "CompositingDouble.h"
#include "DeviceManagerEvents.h"
#include "FakeLogic.h"
#include "MainFrame/QGRTClientApp.h"
#include "ManualClock.h"
#include "Monitor/RealMonitor/RtspPasswordVerifyDlg.h"
#include "Monitor/RealMonitor/UnlockVideoDlg.h"
#include "PromptAnswerer.h"
#include "SettingsSandbox.h"
#include "System/QSystem.h"
#include "ZRSecurity.h"

namespace {

QString Md5Hex(const QByteArray& bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
}

QPushButton* Button(QWidget* dlg, const char* name)
{
    return dlg->findChild<QPushButton*>(QString::fromLatin1(name));
}

// Answers the device manager's request number `seq` with `result`, as the library does.
void Answer(FakeLogic& logic, int seq, int result, int type = ZRLogic::DeviceManagerDeviceOperatingEvent::kTypeId)
{
    std::unique_ptr<ZRLogic::ZRLogicEvent> event;
    if (type == ZRLogic::DeviceManagerDeviceOperatingEvent::kTypeId)
        event = std::make_unique<ZRLogic::DeviceManagerDeviceOperatingEvent>();
    else
        event = std::make_unique<ZRLogic::DeviceManagerChangeCorpEvent>();
    event->iKind = 1;
    event->iSeq = seq;
    event->iResult = result;
    logic.Core(2)->Deliver(std::move(event));
    logic.Core(2)->WaitDelivered();
    QCoreApplication::processEvents();  // the queued answer reaches the dialog
}

// A prompt in verification mode for channel 0 of "SN9", shown, with `password` typed and OK pressed.
void Verify(RtspPasswordVerifyDlg& dlg, const QString& password)
{
    dlg.SetDevice("SN9", 0, false);
    dlg.Reset();
    dlg.show();
    QTest::keyClicks(dlg.PasswordEdit(), password);
    dlg.OkButton()->click();
}

}  // namespace

class LivePromptsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { m_sandbox = std::make_unique<SettingsSandbox>(); }
    void init()
    {
        m_logic = std::make_unique<FakeLogic>();
        theClientApp.m_pDeviceManager = &m_logic->Device();
    }
    void cleanup()
    {
        theClientApp.m_pDeviceManager = nullptr;
        m_logic.reset();
    }

    // ---- Unlock prompt ----

    void unlockOkNeedsTextAndBothButtonsEndWithZero()
    {
        PromptAnswerer prompts;
        UnlockVideoDlg dlg;
        dlg.Reset();
        dlg.SetDeviceName("Lobby NVR");
        prompts.ExpectExec("UnlockVideoDlg", 0, [](QDialog* d) {
            auto* unlock = static_cast<UnlockVideoDlg*>(d);
            d->show();
            Button(d, "btnOK")->click();  // empty: stays open
            QVERIFY(d->isVisible());
            QVERIFY(!unlock->IsConfirmed());
            QTest::keyClicks(unlock->PasswordEdit(), "k");
            Button(d, "btnOK")->click();
            QVERIFY(!d->isVisible());
            QCOMPARE(d->result(), 0);
        });
        QCOMPARE(dlg.ExecOnScreen(-1), 0);
        QVERIFY(dlg.IsConfirmed());
        QCOMPARE(dlg.GetText(), QString("k"));
        QCOMPARE(dlg.findChild<QLabel*>("labelTitle")->text(), QString("Lobby NVR"));

        // The close button after typing: not confirmed, the text stays until Reset.
        dlg.Reset();
        prompts.ExpectExec("UnlockVideoDlg", 0, [](QDialog* d) {
            d->show();
            QTest::keyClicks(static_cast<UnlockVideoDlg*>(d)->PasswordEdit(), "secret");
            Button(d, "btnClose")->click();
            QVERIFY(!d->isVisible());
        });
        dlg.ExecOnScreen(-1);
        QVERIFY(!dlg.IsConfirmed());
        QCOMPARE(dlg.GetText(), QString("secret"));
        dlg.Reset();
        QCOMPARE(dlg.GetText(), QString());
        QCOMPARE(prompts.Pending(), 0);
    }

    void unlockKeyPerEdition_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("native");
        QTest::newRow("domestic ascii") << "abc123" << true;
        QTest::newRow("domestic cjk") << QString::fromUtf8("密钥") << true;
        QTest::newRow("domestic empty") << "" << true;
        QTest::newRow("international ascii") << "abc123" << false;
        QTest::newRow("international cjk") << QString::fromUtf8("密钥") << false;
    }
    void unlockKeyPerEdition()
    {
        QFETCH(QString, text);
        QFETCH(bool, native);
        QSystem::Instance()->Native = native;
        UnlockVideoDlg dlg;
        QTest::keyClicks(dlg.PasswordEdit(), QString());
        dlg.PasswordEdit()->setText(text);
        const QByteArray utf8 = text.toUtf8();
        const QString expected =
            native ? Md5Hex(utf8)
                   : QString::fromStdString(ZRSecurity::GenerateRecordKey(utf8.constData(), utf8.size()));
        QCOMPARE(dlg.GetKey(), expected);
        QVERIFY(!dlg.IsConfirmed());  // the key does not wait for a confirmation
        if (!native && !text.isEmpty())
            QVERIFY(dlg.GetKey() != Md5Hex(utf8));
        QSystem::Instance()->Native = true;
    }

    void unlockFieldLimitsAndReset()
    {
        UnlockVideoDlg dlg;
        QLineEdit* edit = dlg.PasswordEdit();
        QVERIFY(!edit->testAttribute(Qt::WA_InputMethodEnabled));
        QCOMPARE(edit->contextMenuPolicy(), Qt::NoContextMenu);
        QTest::keyClicks(edit, QString(40, QChar('x')));
        QCOMPARE(edit->text().size(), 32);

        // The clear button shows with text and empties the field.
        QVERIFY(!dlg.ClearButton()->isHidden());
        dlg.ClearButton()->click();
        QCOMPARE(edit->text(), QString());
        QVERIFY(dlg.ClearButton()->isHidden());

        // Showing the key, then Reset hides it again.
        QCOMPARE(dlg.PwdModeButton()->text(), QString(QChar(0xE6D4)));
        dlg.PwdModeButton()->click();
        QCOMPARE(edit->echoMode(), QLineEdit::Normal);
        QCOMPARE(dlg.PwdModeButton()->text(), QString(QChar(0xE6D3)));
        dlg.Reset();
        QVERIFY(!dlg.PwdModeButton()->isChecked());
        QCOMPARE(dlg.PwdModeButton()->text(), QString(QChar(0xE6D4)));
        QCOMPARE(edit->echoMode(), QLineEdit::Password);

        dlg.SetFlagAndUpdate(true);
        QVERIFY(dlg.Flag());
        QCOMPARE(dlg.size(), QSize(420, 270));
        QCOMPARE(Button(&dlg, "btnClose")->text(), QString(QChar(0xE696)));
        QCOMPARE(Button(&dlg, "btnClose")->toolTip(), QString("Close"));
    }

    // ---- Device password prompt: accept at once ----

    // OK accepts whatever was typed, an empty field too, and asks the device manager nothing.
    void acceptAtOnceTakesWhatWasTyped_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::newRow("typed") << "pw";
        QTest::newRow("empty") << "";
    }
    void acceptAtOnceTakesWhatWasTyped()
    {
        QFETCH(QString, typed);
        PromptAnswerer prompts;
        RtspPasswordVerifyDlg dlg;
        dlg.SetDevice("SN1", 2, true);
        dlg.SetDeviceName("Gate camera");
        dlg.Reset();
        prompts.ExpectExec("RtspPasswordVerifyDlg", 1, [typed](QDialog* d) {
            auto* pwd = static_cast<RtspPasswordVerifyDlg*>(d);
            d->show();
            QTest::keyClicks(pwd->PasswordEdit(), typed);
            pwd->OkButton()->click();
            QCOMPARE(d->result(), 1);
            QVERIFY(!d->isVisible());
        });
        QCOMPARE(dlg.ExecOnScreen(-1), 1);
        QCOMPARE(dlg.GetPassword(), typed);
        QCOMPARE(m_logic->Device().Core().CallCount("DeviceOperating"), 0);
    }

    // ---- Device password prompt: verify first ----

    void verifyLengthAndAnswers_data()
    {
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("answer");  // -1: no request expected
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("tip");
        QTest::newRow("7 characters") << 7 << -1 << false
                                      << "Please input a password combined with 8-32 letters, numbers or symbols!";
        QTest::newRow("8 characters, right") << 8 << 0 << true << "";
        QTest::newRow("32 characters, right") << 32 << 0 << true << "";
        QTest::newRow("8 characters, wrong") << 8 << 1 << false << "Please input right device password!";
        QTest::newRow("8 characters, server code") << 8 << 7 << false << "Please input right device password!";
    }
    void verifyLengthAndAnswers()
    {
        QFETCH(int, length);
        QFETCH(int, answer);
        QFETCH(bool, accepted);
        QFETCH(QString, tip);
        RtspPasswordVerifyDlg dlg;
        dlg.SetDevice("SN9", 3, false);
        dlg.Reset();
        dlg.show();
        const QString password(length, QChar('p'));
        QTest::keyClicks(dlg.PasswordEdit(), password);
        dlg.OkButton()->click();
        const auto calls = m_logic->Device().Core().Calls("DeviceOperating");
        if (answer < 0) {
            QCOMPARE(int(calls.size()), 0);
        } else {
            QCOMPARE(int(calls.size()), 1);
            QVERIFY(!dlg.OkButton()->isEnabled());
            QCOMPARE(dlg.ErrorTip()->text(), QString("Verifying device password..."));
            const QString expected = "VERIFY_DEVICE_PASSWORD|SN9|3|{\"password\":\"" + Md5Hex(password.toLocal8Bit()) + "\"}";
            QCOMPARE(QString::fromStdString(calls[0].args), expected);
            Answer(*m_logic, calls[0].seq, answer);
        }
        QCOMPARE(dlg.result() == QDialog::Accepted, accepted);
        QCOMPARE(dlg.isVisible(), !accepted);
        QVERIFY(dlg.OkButton()->isEnabled());
        QCOMPARE(dlg.ErrorTip()->text(), tip);
        QCOMPARE(dlg.ErrorTip()->isVisible(), !tip.isEmpty());
        QCOMPARE(dlg.PendingCount(), 0);
    }

    void verifyIgnoresOtherAnswers()
    {
        RtspPasswordVerifyDlg dlg;
        Verify(dlg, "12345678");
        const int seq = m_logic->Device().Core().Calls("DeviceOperating").at(0).seq;
        Answer(*m_logic, seq + 100, 0);                                      // another window's request
        Answer(*m_logic, seq, 0, ZRLogic::DeviceManagerChangeCorpEvent::kTypeId);  // our number, other kind
        QVERIFY(dlg.isVisible());
        QVERIFY(!dlg.OkButton()->isEnabled());
        QCOMPARE(dlg.ErrorTip()->text(), QString("Verifying device password..."));
        QCOMPARE(dlg.PendingCount(), 0);  // the other kind still took the number off the list
    }

    void verifyFailsWhenNothingIsPosted()
    {
        m_logic->Device().Core().SetAnswer("DeviceOperating", -1);
        RtspPasswordVerifyDlg dlg;
        Verify(dlg, "12345678");
        QCOMPARE(m_logic->Device().Core().CallCount("DeviceOperating"), 1);
        QVERIFY(dlg.OkButton()->isEnabled());
        QVERIFY(!dlg.IsWaiting());
        QCOMPARE(dlg.PendingCount(), 0);
        QCOMPARE(dlg.ErrorTip()->text(), QString("Failed to verify the device password, please try again!"));
        QVERIFY(dlg.isVisible());
    }

    void verifyGivesUpOnALateAnswer()
    {
        ManualClock clock;
        RtspPasswordVerifyDlg dlg;
        Verify(dlg, "12345678");
        const int seq = m_logic->Device().Core().Calls("DeviceOperating").at(0).seq;

        clock.Advance(RtspPasswordVerifyDlg::kAnswerTimeoutMs - 1);
        dlg.OnCheckAnswerTime();
        QVERIFY(!dlg.OkButton()->isEnabled());
        clock.Advance(1);
        dlg.OnCheckAnswerTime();
        QVERIFY(dlg.OkButton()->isEnabled());
        QCOMPARE(dlg.ErrorTip()->text(), QString("Failed to verify the device password, please try again!"));

        // The answer that comes after all accepts nothing.
        Answer(*m_logic, seq, 0);
        QVERIFY(dlg.isVisible());
        QCOMPARE(dlg.result(), 0);
    }

    // The dialog's own time-out runs past the request's: a request that the logic gives up after
    // its own time-out, answered late on a busy machine, still shows the request's answer.
    void verifyLetsTheRequestsOwnTimeOutDecide()
    {
        const qint64 requestTimeoutMs = ZRLogic::DeviceManagerDeviceOperatingEvent().iTimeout * qint64(1000);
        QCOMPARE(RtspPasswordVerifyDlg::kRequestTimeoutMs, requestTimeoutMs);
        ManualClock clock;
        RtspPasswordVerifyDlg dlg;
        Verify(dlg, "12345678");
        const int seq = m_logic->Device().Core().Calls("DeviceOperating").at(0).seq;

        // The request's time-out is over and its failure is still on the way.
        clock.Advance(requestTimeoutMs + 5000);
        dlg.OnCheckAnswerTime();
        QVERIFY(dlg.IsWaiting());
        QVERIFY(!dlg.OkButton()->isEnabled());
        QCOMPARE(dlg.ErrorTip()->text(), QString("Verifying device password..."));

        Answer(*m_logic, seq, 1);
        QVERIFY(!dlg.IsWaiting());
        QVERIFY(dlg.OkButton()->isEnabled());
        QCOMPARE(dlg.ErrorTip()->text(), QString("Please input right device password!"));
        QVERIFY(dlg.isVisible());
    }

    void resetForgetsEarlierRequests()
    {
        RtspPasswordVerifyDlg dlg;
        Verify(dlg, "12345678");
        const int seq = m_logic->Device().Core().Calls("DeviceOperating").at(0).seq;
        QCOMPARE(dlg.PendingCount(), 1);

        // The next prompt: the earlier answer must not accept it.
        dlg.Reset();
        QCOMPARE(dlg.PendingCount(), 0);
        QVERIFY(dlg.OkButton()->isEnabled());
        Answer(*m_logic, seq, 0);
        QVERIFY(dlg.isVisible());
        QCOMPARE(dlg.result(), 0);
    }

    void smallControls()
    {
        RtspPasswordVerifyDlg dlg;
        dlg.SetDevice("SN9", 0, false);
        dlg.Reset();
        dlg.show();
        QVERIFY(dlg.ClearButton()->isHidden());
        QTest::keyClicks(dlg.PasswordEdit(), "1234");
        QVERIFY(!dlg.ClearButton()->isHidden());
        dlg.OkButton()->click();  // too short: an error text
        QVERIFY(dlg.ErrorTip()->isVisible());
        QTest::keyClicks(dlg.PasswordEdit(), QString(40, QChar('9')));
        QCOMPARE(dlg.PasswordEdit()->text().size(), 32);
        dlg.PasswordEdit()->clear();  // deleting everything hides the button and the error
        QVERIFY(dlg.ClearButton()->isHidden());
        QVERIFY(!dlg.ErrorTip()->isVisible());

        dlg.PwdModeButton()->click();
        QCOMPARE(dlg.PasswordEdit()->echoMode(), QLineEdit::Normal);
        QCOMPARE(dlg.PwdModeButton()->text(), QString(QChar(0xE6D3)));
        dlg.Reset();
        QVERIFY(!dlg.PwdModeButton()->isChecked());
        QCOMPARE(dlg.PasswordEdit()->echoMode(), QLineEdit::Password);
        QCOMPARE(dlg.PwdModeButton()->text(), QString(QChar(0xE6D4)));
        QCOMPARE(dlg.ClearButton()->toolTip(), QString("Clear"));
        QCOMPARE(dlg.PasswordEdit()->textMargins(), QMargins(2, 8, 30, 8));
    }

    // Both prompts, with and without the room kept for a shadow (no compositor): the clear button
    // and the show-text toggle lie inside the framed row of the field, level with it and right
    // of the text; with the program's style sheet the row draws the frame (its right edge, right
    // of the toggle) and the line edit none of its own; the title is no band of its own.
    void keyButtonsLieInsideTheField_data()
    {
        QTest::addColumn<bool>("composited");
        QTest::newRow("composited desktop") << true;
        QTest::newRow("plain X11") << false;
    }
    void keyButtonsLieInsideTheField()
    {
        QFETCH(bool, composited);
        desktop::CompositingDouble compositing(composited);
        desktop::Compositing::Install(&compositing);
        UnlockVideoDlg unlock;
        RtspPasswordVerifyDlg verify;
        desktop::Compositing::Install(nullptr);
        QFile sheet(QCoreApplication::applicationDirPath() + QStringLiteral("/Skin/theme1/veskPro.qss"));
        QVERIFY(sheet.open(QIODevice::ReadOnly));
        qApp->setStyleSheet(QString::fromUtf8(sheet.readAll()));
        for (QDialog* dlg : {static_cast<QDialog*>(&unlock), static_cast<QDialog*>(&verify)}) {
            const QString name = dlg->objectName();
            dlg->show();
            QVERIFY(QTest::qWaitForWindowExposed(dlg));
            auto* row = dlg->findChild<QWidget*>(QStringLiteral("wgtEdit"));
            auto* edit = dlg->findChild<QLineEdit*>(QStringLiteral("lePassword"));
            auto* title = dlg->findChild<QWidget*>(QStringLiteral("wgtTitle"));
            auto* card = dlg->findChild<QWidget*>(QStringLiteral("wgtBG"));
            QVERIFY(row && edit && title && card);
            const QRect field(row->mapTo(dlg, QPoint(0, 0)), row->size());
            const QRect text(edit->mapTo(dlg, QPoint(0, 0)), edit->size());
            for (QPushButton* button : {Button(dlg, "m_btnClear"), Button(dlg, "m_pBtnPwdMode")}) {
                const QRect place = button->geometry();
                QVERIFY2(field.contains(place), qPrintable(name));
                QVERIFY2(place.left() > text.right(), qPrintable(name));
                QVERIFY2(qAbs(place.center().y() - field.center().y()) <= 3, qPrintable(name));
            }
            const QImage image = dlg->grab().toImage();
            const int y = field.center().y();
            const QColor inside = image.pixelColor(field.right() - 3, y);
            QVERIFY2(image.pixelColor(field.right(), y) != inside, qPrintable(name));  // the row's frame
            QCOMPARE(image.pixelColor(text.right(), y), inside);                        // no frame of the edit's
            const QColor face = image.pixelColor(card->mapTo(dlg, QPoint(10, card->height() - 10)));
            QCOMPARE(image.pixelColor(title->mapTo(dlg, QPoint(2, title->height() / 2))), face);
            dlg->hide();
        }
        qApp->setStyleSheet(QString());
    }

    void observerLastsTheDialogsLife()
    {
        {
            RtspPasswordVerifyDlg dlg;
            QCOMPARE(int(m_logic->Device().Core().Observers().size()), 1);
        }
        QCOMPARE(int(m_logic->Device().Core().Observers().size()), 0);
    }

    void noLogLineHoldsThePassword()
    {
        LogCapture log;
        const QString password = QStringLiteral("Tr0ub4dor&3x");
        RtspPasswordVerifyDlg dlg;
        Verify(dlg, password);
        Answer(*m_logic, m_logic->Device().Core().Calls("DeviceOperating").at(0).seq, 1);
        QVERIFY(log.With(password.toStdString()).empty());
        QVERIFY(log.With(Md5Hex(password.toUtf8()).toStdString()).empty());
    }

private:
    std::unique_ptr<SettingsSandbox> m_sandbox;
    std::unique_ptr<FakeLogic> m_logic;
};

QTEST_MAIN(LivePromptsTest)
#include "LivePromptsTest.moc"
