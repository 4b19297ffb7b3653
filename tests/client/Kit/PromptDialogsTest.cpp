// The message box and the confirm, prompt, password-frame and text dialogs: which buttons a
// run shows and what it answers, the confirmed flags across runs (a close by the window system
// after an earlier consent reports no consent), placement, and the painted prompt texts.
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QLayout>
#include <QScreen>
#include <QRegularExpression>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>

#include "Common/ColorDlgSkin.h"
#include "Common/ConfirmDlg.h"
#include "Common/NPromptDlg.h"
#include "Common/PromptDlg.h"
#include "Common/PwdInputDlg.h"
#include "Common/QGRTMsgBox.h"
#include "Common/TranslucentWindow.h"
#include "CompositingDouble.h"
#include "KitTestSupport.h"

using kit_test::ScriptedPresenter;
using kit_test::SkinSandbox;

namespace {

QWidget* Child(QWidget* dialog, const char* name)
{
    return dialog->findChild<QWidget*>(QString::fromLatin1(name));
}

bool Shown(QWidget* dialog, const char* name)
{
    QWidget* child = Child(dialog, name);
    return child && !child->isHidden();
}

// Pixels of `rect` that differ from `background`.
int InkIn(const QImage& image, const QRect& rect, const QColor& background)
{
    int ink = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            if (QColor(image.pixel(x, y)) != background)
                ++ink;
    return ink;
}

}  // namespace

class PromptDialogsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void messageBoxShowsTheButtonsItIsAskedFor_data()
    {
        QTest::addColumn<int>("buttons");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<bool>("cancel");
        QTest::newRow("none") << 0 << false << false;
        QTest::newRow("OK") << 1 << true << false;
        QTest::newRow("Cancel") << 2 << false << true;
        QTest::newRow("both") << 3 << true << true;
        QTest::newRow("other bits ignored") << 5 << true << false;
    }
    void messageBoxShowsTheButtonsItIsAskedFor()
    {
        QFETCH(int, buttons);
        QFETCH(bool, ok);
        QFETCH(bool, cancel);
        SkinSandbox sandbox;
        ScriptedPresenter prompts;
        QGRTMsgBox box;
        bool okShown = !ok;
        bool cancelShown = !cancel;
        prompts.Then([&](QDialog* d) {
            okShown = Shown(d, "btnOK");
            cancelShown = Shown(d, "btnCancel");
            static_cast<QPushButton*>(Child(d, "btnClose"))->click();
            return d->result();
        });
        QCOMPARE(box.ShowMessage(QStringLiteral("Delete?"), buttons, -1), 0);
        QCOMPARE(okShown, ok);
        QCOMPARE(cancelShown, cancel);
        QCOMPARE(prompts.lastDialog, QStringLiteral("QGRTMsgBox"));
    }

    void messageBoxAnswersOneOnlyForOK()
    {
        SkinSandbox sandbox;
        ScriptedPresenter prompts;
        QGRTMsgBox box;
        prompts.ThenClick("btnOK");
        QCOMPARE(box.ShowMessage(QStringLiteral("Saved."), 1, -1), 1);
        QVERIFY(Child(&box, "wgtBG")->isHidden());
        // The same box runs again: its background is shown again for the run.
        bool backgroundShown = false;
        prompts.Then([&](QDialog* d) {
            backgroundShown = Shown(d, "wgtBG");
            static_cast<QPushButton*>(Child(d, "btnCancel"))->click();
            return d->result();
        });
        QCOMPARE(box.ShowMessage(QStringLiteral("Again?"), 3, -1), 0);
        QVERIFY(backgroundShown);

        // Through the program's one entry: 1 accepted, 2 for every other way out.
        prompts.ThenClick("btnOK");
        QCOMPARE(ModalPrompts::ShowMsgBox(nullptr, QStringLiteral("Go?"), 3, -1), 1);
        prompts.ThenClick("btnClose");
        QCOMPARE(ModalPrompts::ShowMsgBox(nullptr, QStringLiteral("Go?"), 1, -1), 2);
        prompts.ThenClick("btnCancel");
        QCOMPARE(ModalPrompts::ShowMsgBox(nullptr, QStringLiteral("Go?"), 3, 1), 2);
        QCOMPARE(prompts.unexpected, 0);
    }

    void messageBoxSizesItsTextAndKeepsTheCheckBox_data()
    {
        QTest::addColumn<bool>("composited");
        QTest::newRow("composited desktop") << true;
        QTest::newRow("plain X11") << false;
    }

    void messageBoxSizesItsTextAndKeepsTheCheckBox()
    {
        // As the alarm page asks whether to jump to the live view: made with a parent, the text
        // 500 pixels wide. The background is that wide inside the shadow's room where the
        // desktop composites, and fills the box (no band) where nothing does.
        QFETCH(bool, composited);
        SkinSandbox sandbox;
        ScriptedPresenter prompts;
        QWidget page;
        desktop::CompositingDouble compositing(composited);
        desktop::Compositing::Install(&compositing);
        QGRTMsgBox box(&page);
        desktop::Compositing::Install(nullptr);
        QVERIFY(!Shown(&box, "chkNeverNotify"));
        box.SetNoPromptVisible(true);
        box.SetTextSize(500, -1);
        QCOMPARE(box.width(), 520);
        QCOMPARE(box.height(), 270);
        QCOMPARE(Child(&box, "wgtBG")->width(), composited ? 500 : 520);
        const QString longText = QStringLiteral("This alarm has no record. Jump to the live preview of the channel instead?");
        QPoint placed;
        QRect card;
        prompts.Then([&](QDialog* d) {
            placed = d->pos();
            static_cast<QCheckBox*>(Child(d, "chkNeverNotify"))->setChecked(true);
            d->show();
            card = Child(d, "wgtBG")->geometry();
            kit_test::Shot(d, "QGRTMsgBox");
            static_cast<QPushButton*>(Child(d, "btnOK"))->click();
            return d->result();
        });
        QCOMPARE(box.ShowMessage(longText, 3, 1), 1);
        QCOMPARE(card, composited ? box.rect().adjusted(10, 10, -10, -10) : box.rect());
        QVERIFY(box.IsNoPromptChecked());
        auto* label = static_cast<QLabel*>(Child(&box, "lblStr"));
        QVERIFY(label->wordWrap());
        QCOMPARE(label->height(), 60);
        // Centred on the default screen whatever screen it was given.
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        QCOMPARE(placed, QPoint(area.left() + area.width() / 2 - 260, area.top() + area.height() / 2 - 135));
        // The check box keeps its state into the next run.
        prompts.ThenClick("btnCancel");
        box.ShowMessage(QStringLiteral("Next"), 3, -1);
        QVERIFY(box.IsNoPromptChecked());
    }

    // A message box holds its whole message: a reason with a long folder path (the data folder's
    // refusal) grows the box and breaks the path after its slashes, every line within the card;
    // a short message keeps the box's own size, also when the same box ran with a long one.
    void messageBoxShowsALongMessageWhole_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("grows");
        QString deep = QStringLiteral("/home/person");
        while (deep.size() < 300)
            deep += QStringLiteral("/a-rather-long-folder-name");
        const QString refusal =
            QStringLiteral("The program's data folder is not yours alone, so the program does not start: the folder "
                           "%1/VeskPro may be changed by others: other users may change a folder above it (%1): its "
                           "group users may write in it, and other accounts are members of that group or it is not "
                           "the user's.")
                .arg(deep);
        QTest::newRow("the data folder's refusal") << refusal << true;
        QTest::newRow("a short message") << QStringLiteral("Saved.") << false;
    }
    void messageBoxShowsALongMessageWhole()
    {
        QFETCH(QString, text);
        QFETCH(bool, grows);
        SkinSandbox sandbox;
        ScriptedPresenter prompts;
        QGRTMsgBox box;
        auto* label = static_cast<QLabel*>(Child(&box, "lblStr"));
        // A long message first: the short one after it shows in the box's own size again.
        prompts.ThenClick("btnOK");
        QCOMPARE(box.ShowMessage(text + text, 1, -1), 1);
        int labelHeight = 0;
        int neededHeight = 0;
        int widest = 0;
        QString shownText;
        QSize size;
        prompts.Then([&](QDialog* d) {
            d->show();
            labelHeight = label->height();
            neededHeight = label->heightForWidth(label->width());
            shownText = label->text();
            const QFontMetrics metrics(label->font());
            for (const QString& piece : label->text().split(QRegularExpression(QStringLiteral("[ \\x{200B}]"))))
                widest = qMax(widest, metrics.horizontalAdvance(piece));
            widest -= label->width();
            size = d->size();
            kit_test::Shot(d, grows ? QStringLiteral("QGRTMsgBox-long") : QStringLiteral("QGRTMsgBox-short"));
            static_cast<QPushButton*>(Child(d, "btnOK"))->click();
            return d->result();
        });
        QCOMPARE(box.ShowMessage(text, 1, -1), 1);
        QCOMPARE(shownText.remove(QChar(0x200B)), text);
        QVERIFY2(neededHeight <= labelHeight, qPrintable(QStringLiteral("%1 > %2").arg(neededHeight).arg(labelHeight)));
        QVERIFY2(widest <= 0, qPrintable(QString::number(widest)));
        if (grows) {
            QVERIFY(size.height() > 270 || size.width() > 420);
            QVERIFY(size.height() <= QGuiApplication::primaryScreen()->availableGeometry().height());
            QVERIFY(size.width() <= QGuiApplication::primaryScreen()->availableGeometry().width());
        } else {
            QCOMPARE(size, QSize(420, 270));
            QCOMPARE(labelHeight, 60);
        }
    }

    void confirmReportsOnlyOK()
    {
        SkinSandbox sandbox;
        ConfirmDlg confirm;
        confirm.SetTitle(QStringLiteral("Prompt"));
        confirm.SetText(QStringLiteral("Continue the tour?"));
        // A real modal run: the dialog hides itself, so exec answers 0 in every case.
        QTimer::singleShot(0, &confirm, [&confirm] {
            kit_test::Shot(&confirm, "ConfirmDlg");
            static_cast<QPushButton*>(Child(&confirm, "btnOK"))->click();
        });
        QCOMPARE(confirm.ExecOnScreen(-1), 0);
        QVERIFY(confirm.IsConfirmed());
        QTimer::singleShot(0, &confirm, [&confirm] { static_cast<QPushButton*>(Child(&confirm, "btnClose"))->click(); });
        QCOMPARE(confirm.ExecOnScreen(-1), 0);
        QVERIFY(!confirm.IsConfirmed());
        QTimer::singleShot(0, &confirm, [&confirm] { static_cast<QPushButton*>(Child(&confirm, "btnOK"))->click(); });
        confirm.ExecOnScreen(-1);
        QVERIFY(confirm.IsConfirmed());
        // The next run is closed by the window system: not confirmed.
        QTimer::singleShot(0, &confirm, [&confirm] { confirm.close(); });
        QCOMPARE(confirm.ExecOnScreen(-1), 0);
        QVERIFY(!confirm.IsConfirmed());
    }

    void confirmKeepsCancelHidden()
    {
        SkinSandbox sandbox;
        ConfirmDlg confirm;
        QVERIFY(Shown(&confirm, "btnCancel"));
        confirm.HideCancelButton(true);
        confirm.HideCancelButton(false);
        QVERIFY(!Shown(&confirm, "btnCancel"));
        QVERIFY(Shown(&confirm, "btnOK"));
    }

    void shadowMarginFollowsTheCompositor_data()
    {
        QTest::addColumn<bool>("composited");
        QTest::newRow("composited desktop") << true;
        QTest::newRow("plain X11") << false;
    }

    void shadowMarginFollowsTheCompositor()
    {
        // Where translucent windows are composited the 10-pixel band round wgtBG is see-through
        // (only the shadow shows). Elsewhere there is no shadow and no band: wgtBG fills the
        // dialog, which keeps its size, so with the program's style sheet the window's edge and
        // corners are wgtBG's frame, and what lies just inside is wgtBG's face, not a band in
        // the dialog's colour with a second frame inside it.
        QFETCH(bool, composited);
        SkinSandbox sandbox;
        desktop::CompositingDouble compositing(composited);
        desktop::Compositing::Install(&compositing);
        ConfirmDlg confirm;
        QGRTMsgBox box;
        desktop::Compositing::Install(nullptr);
        QVERIFY(compositing.Calls() >= 2);
        QFile sheet(QCoreApplication::applicationDirPath() + QStringLiteral("/Skin/theme1/veskPro.qss"));
        QVERIFY(sheet.open(QIODevice::ReadOnly));
        qApp->setStyleSheet(QString::fromUtf8(sheet.readAll()));
        for (QWidget* dialog : {static_cast<QWidget*>(&confirm), static_cast<QWidget*>(&box)}) {
            QCOMPARE(dialog->testAttribute(Qt::WA_TranslucentBackground), composited);
            QCOMPARE(dialog->property("translucent").toBool(), composited);
            QCOMPARE(dialog->size(), QSize(420, 270));
            auto* card = dialog->findChild<QWidget*>(QStringLiteral("wgtBG"));
            QVERIFY(card);
            QCOMPARE(card->graphicsEffect() != nullptr, composited);
            const QImage image = kit_test::Shot(
                dialog, dialog->objectName() + QLatin1String(composited ? "-composited" : "-opaque"));
            const QColor corner = image.pixelColor(0, 0);
            if (composited) {
                QCOMPARE(card->geometry(), dialog->rect().adjusted(10, 10, -10, -10));
                QCOMPARE(corner.alpha(), 0);
            } else {
                QCOMPARE(dialog->layout()->contentsMargins(), QMargins(0, 0, 0, 0));
                QCOMPARE(card->geometry(), dialog->rect());
                const int middle = dialog->height() / 2;
                const QColor frame = image.pixelColor(0, middle);
                const QColor face = image.pixelColor(12, middle);
                QVERIFY(frame != face);
                for (const QPoint& p : {QPoint(0, 0), QPoint(dialog->width() - 1, 0), QPoint(0, dialog->height() - 1),
                                        QPoint(dialog->width() - 1, dialog->height() - 1)})
                    QCOMPARE(image.pixelColor(p), frame);
                for (int x = 1; x < 12; ++x)
                    QCOMPARE(image.pixelColor(x, middle), face);
            }
        }
        qApp->setStyleSheet(QString());
    }

    void confirmMadeWithAParentShowsOneFrame_data()
    {
        QTest::addColumn<bool>("composited");
        QTest::newRow("composited desktop") << true;
        QTest::newRow("plain X11") << false;
    }

    void confirmMadeWithAParentShowsOneFrame()
    {
        // The confirm dialog as the live page, the application object and the forced logout
        // make it: with a parent (so a child of it until it marks itself a dialog, after asking
        // for its shadow). Shown, it has the look of one made without a parent: without a
        // compositor no band, wgtBG filling the dialog; the parent's window keeps its layout
        // and its whole shape.
        QFETCH(bool, composited);
        SkinSandbox sandbox;
        QWidget page;
        auto* pageLayout = new QVBoxLayout(&page);
        pageLayout->setContentsMargins(3, 3, 3, 3);
        pageLayout->addWidget(new QWidget(&page));
        page.resize(800, 600);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        desktop::CompositingDouble compositing(composited);
        desktop::Compositing::Install(&compositing);
        ConfirmDlg confirm(&page);
        desktop::Compositing::Install(nullptr);
        auto* card = confirm.findChild<QWidget*>(QStringLiteral("wgtBG"));
        QVERIFY(card);
        QRect shown;
        QMargins room;
        QTimer::singleShot(0, &confirm, [&] {
            shown = card->geometry();
            room = confirm.layout()->contentsMargins();
            static_cast<QPushButton*>(Child(&confirm, "btnOK"))->click();
        });
        confirm.ExecOnScreen(-1);
        QVERIFY(confirm.IsConfirmed());
        QVERIFY(confirm.isWindow());
        QCOMPARE(card->graphicsEffect() != nullptr, composited);
        if (composited) {
            QCOMPARE(room, QMargins(10, 10, 10, 10));
            QCOMPARE(shown, confirm.rect().adjusted(10, 10, -10, -10));
        } else {
            QCOMPARE(room, QMargins(0, 0, 0, 0));
            QCOMPARE(shown, confirm.rect());
        }
        QCOMPARE(pageLayout->contentsMargins(), QMargins(3, 3, 3, 3));
        QCOMPARE(page.mask(), QRegion());
    }

    void keptRoomShowsNothingWithoutACompositor_data()
    {
        QTest::addColumn<bool>("composited");
        QTest::newRow("composited desktop") << true;
        QTest::newRow("plain X11") << false;
    }

    void keptRoomShowsNothingWithoutACompositor()
    {
        // A window that keeps the room round its background (its parts stand at fixed points):
        // without a compositor it is shaped to the background, wherever that moves, so the room
        // shows no opaque band; with one, the room is see-through and the window unshaped.
        QFETCH(bool, composited);
        desktop::CompositingDouble compositing(composited);
        desktop::Compositing::Install(&compositing);
        QWidget window(nullptr, Qt::FramelessWindowHint);
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(6, 6, 6, 6);
        auto* background = new QWidget(&window);
        layout->addWidget(background);
        window.resize(300, 200);
        TranslucentWindow::Apply(&window);
        TranslucentWindow::GiveShadow(background, 6, TranslucentWindow::Room::kKeep);
        desktop::Compositing::Install(nullptr);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(layout->contentsMargins(), QMargins(6, 6, 6, 6));
        QCOMPARE(background->graphicsEffect() != nullptr, composited);
        const QRegion expected = composited ? QRegion() : QRegion(QRect(6, 6, 288, 188));
        QCOMPARE(window.mask(), expected);
        window.resize(400, 250);
        QTRY_COMPARE(background->size(), QSize(388, 238));
        QCOMPARE(window.mask(), composited ? QRegion() : QRegion(QRect(6, 6, 388, 238)));
    }

    void compatiblePromptResetsConsentOnEveryShow()
    {
        SkinSandbox sandbox;
        NPromptDlg prompt;
        QCOMPARE(static_cast<QPushButton*>(Child(&prompt, "btnOK"))->text(), QStringLiteral("To Compatible"));
        QCOMPARE(static_cast<QPushButton*>(Child(&prompt, "btnCancel"))->text(), QStringLiteral("Cancel"));
        QCOMPARE(Child(&prompt, "btnClose")->toolTip(), QStringLiteral("Close"));
        QTimer::singleShot(0, &prompt, [&prompt] { static_cast<QPushButton*>(Child(&prompt, "btnOK"))->click(); });
        prompt.ExecOnScreen(-1);
        QVERIFY(prompt.IsConfirmed());
        // Closed by the window system after the earlier "To Compatible": no consent.
        QTimer::singleShot(0, &prompt, [&prompt] { prompt.close(); });
        QCOMPARE(prompt.ExecOnScreen(-1), 0);
        QVERIFY(!prompt.IsConfirmed());
        QTimer::singleShot(0, &prompt, [&prompt] { static_cast<QPushButton*>(Child(&prompt, "btnOK"))->click(); });
        prompt.ExecOnScreen(-1);
        QTimer::singleShot(0, &prompt, [&prompt] { static_cast<QPushButton*>(Child(&prompt, "btnClose"))->click(); });
        prompt.ExecOnScreen(-1);
        QVERIFY(!prompt.IsConfirmed());
    }

    void compatiblePromptPaintsItsTexts()
    {
        SkinSandbox sandbox;
        const QColor band(0x33, 0x66, 0xcc);
        NPromptDlg prompt;
        prompt.resize(360, 250);
        const QImage empty = prompt.grab().toImage();
        const QColor background(empty.pixel(180, 120));
        QCOMPARE(QColor(empty.pixel(5, 5)), band);
        QCOMPARE(QColor(empty.pixel(354, 60)), band);
        // The title band, left of the close button.
        QCOMPARE(InkIn(empty, QRect(1, 20, 299, 26), band), 0);
        QCOMPARE(InkIn(empty, QRect(20, 85, 320, 65), background), 0);

        prompt.SetPromptText(QStringLiteral("Prompt"),
                             QStringLiteral("Device version is too low, suggest upgrade version or switch to compatible mode."));
        const QImage painted = kit_test::Shot(&prompt, "NPromptDlg");
        QVERIFY(InkIn(painted, QRect(1, 20, 299, 26), band) > 20);
        QVERIFY(InkIn(painted, QRect(20, 85, 320, 65), background) > 50);
        // Nothing is painted outside the two text areas and the band.
        QCOMPARE(InkIn(painted, QRect(20, 160, 320, 20), background), 0);
        // Both text lines stay inside the text area: the wrapped text spans more than one line.
        int firstRow = -1;
        int lastRow = -1;
        for (int y = 85; y < 150; ++y) {
            if (InkIn(painted, QRect(20, y, 320, 1), background) > 0) {
                if (firstRow < 0)
                    firstRow = y;
                lastRow = y;
            }
        }
        QVERIFY(lastRow - firstRow > QFontMetrics(prompt.font()).height());

        // Without the band picture the texts are still painted.
        sandbox.Remove("Skin/theme1/common/titleBg.png");
        NPromptDlg bare;
        bare.resize(360, 250);
        bare.SetPromptText(QStringLiteral("Prompt"), QStringLiteral("Text"));
        const QImage bareImage = bare.grab().toImage();
        const QColor bareBackground(bareImage.pixel(180, 200));
        QVERIFY(InkIn(bareImage, QRect(0, 20, 360, 26), bareBackground) > 0);
        QCOMPARE(QColor(bareImage.pixel(5, 5)), bareBackground);
    }

    void promptWithNoPromptBox()
    {
        SkinSandbox sandbox;
        PromptDlg prompt;
        auto* check = static_cast<QCheckBox*>(Child(&prompt, "chkNoPrompt"));
        check->setChecked(true);
        QTimer::singleShot(0, &prompt, [&prompt] {
            static_cast<QCheckBox*>(Child(&prompt, "chkNoPrompt"))->setChecked(true);
            static_cast<QPushButton*>(Child(&prompt, "btnOK"))->click();
        });
        prompt.ExecOnScreen(-1);
        QVERIFY(prompt.IsConfirmed());
        QVERIFY(prompt.IsNoPrompt());
        // Every show unchecks the box.
        prompt.show();
        QVERIFY(!check->isChecked());
        static_cast<QPushButton*>(Child(&prompt, "btnCancel"))->click();
        QVERIFY(!prompt.IsConfirmed());
        QVERIFY(prompt.isHidden());
    }

    void passwordFrameCentresOverItsWidget()
    {
        SkinSandbox sandbox;
        QWidget video;
        video.setGeometry(100, 200, 640, 360);
        video.show();
        QVERIFY(QTest::qWaitForWindowExposed(&video));
        QCOMPARE(video.mapToGlobal(QPoint(0, 0)), QPoint(100, 200));
        PwdInputDlg dialog;
        QCOMPARE(dialog.objectName(), QStringLiteral("PwdInputDlg"));
        dialog.resize(400, 300);
        dialog.SetCenterWidget(&video);
        dialog.show();
        QCOMPARE(dialog.pos(), QPoint(220, 230));
        dialog.hide();
        video.move(300, 300);
        QApplication::processEvents();
        dialog.show();
        QCOMPARE(dialog.pos(), video.mapToGlobal(QPoint(0, 0)) + QPoint(120, 30));
        dialog.hide();
        dialog.SetCenterWidget(nullptr);
        dialog.move(5, 6);
        dialog.show();
        QCOMPARE(dialog.pos(), QPoint(5, 6));
    }

    void textDialogShowsItsContent()
    {
        SkinSandbox sandbox;
        ColorDlgSkin dialog;
        QCOMPARE(dialog.size(), QSize(600, 550));
        QVERIFY(dialog.isModal());
        dialog.SetContent(QStringLiteral("Licence"), QStringLiteral("Line one\nLine two"));
        QCOMPARE(static_cast<QLabel*>(Child(&dialog, "labelTitle"))->text(), QStringLiteral("Licence"));
        auto* text = static_cast<QTextEdit*>(Child(&dialog, "textEdit"));
        QCOMPARE(text->toPlainText(), QStringLiteral("Line one\nLine two"));
        QVERIFY(text->isReadOnly());
        dialog.show();
        kit_test::Shot(&dialog, "ColorDlgSkin");
        static_cast<QPushButton*>(Child(&dialog, "btnClose"))->click();
        QVERIFY(dialog.isHidden());
    }
};

QTEST_MAIN(PromptDialogsTest)
#include "PromptDialogsTest.moc"
