// kit_gallery RESOURCES OUT: draws every window and widget of the kit as a person sees it, with
// the program's built pictures, icon font and style sheet, into OUT/<class>.png. RESOURCES is a
// program folder made by the build (bin/: Skin/, iconfont.ttf). Not a test: a way to look.
//
//     QT_QPA_PLATFORM=offscreen bin/kit_gallery bin /tmp/kit-gallery
#include <QApplication>
#include <QDirIterator>
#include <QFile>
#include <QFontDatabase>
#include <QGraphicsRectItem>
#include <QGraphicsSimpleTextItem>
#include <QTextStream>
#include <cstdio>

#include "Common/AppClock.h"
#include "Common/CallEventDlg.h"
#include "Common/CenterTipWidget.h"
#include "Common/ColorDlgSkin.h"
#include "Common/ConfirmDlg.h"
#include "Common/EditTextBox.h"
#include "Common/GraphicsGridView.h"
#include "Common/ImageTextButton.h"
#include "Common/LineEditPopup.h"
#include "Common/LoadingLayer.h"
#include "Common/MessageTip.h"
#include "Common/NPromptDlg.h"
#include "Common/PixmapButtonEx.h"
#include "Common/PlayBackSpeed.h"
#include "Common/PromptDlg.h"
#include "Common/QGRTMsgBox.h"
#include "Common/QSkinCombox.h"
#include "Common/SingleCalendarWidget.h"
#include "Common/SliderLabel.h"
#include "Common/SosAlarmDlg.h"
#include "Common/TopToastWidget.h"
#include "Common/WidgetTip.h"
#include "Common/WndSplitDlg.h"
#include "FakeLogic.h"
#include "KitTestSupport.h"

namespace {

// Builds the kit's dialogs and widgets one after another with sample content and writes a picture
// of each into the folder held in g_out. main sets g_out before the first Save, copies the skin
// into a sandbox, loads the font and style sheet, and points theClientApp at a fake device
// manager. Only then are the widgets built, as they take their look and data from that setup. Save
// is the common end of each step, and the widgets live on the stack of main until it returns.
QString g_out;

// Leaves the widget shown, so a caller that wants it gone hides it afterwards. An existing picture
// of the same name is replaced, and one that cannot be written is reported on stderr while the run
// goes on.
void Save(QWidget* widget, const QString& name)
{
    widget->show();
    // Handles the events queued by show, such as layout and painting, before the picture is taken.
    QApplication::processEvents();
    const QString path = g_out + QLatin1Char('/') + name + QStringLiteral(".png");
    if (!widget->grab().save(path))
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
}

// Copies the files below one folder to the same relative places below another. Empty and hidden
// folders are not carried over, and a source that does not exist copies nothing.
void CopyTree(const QString& from, const QString& to)
{
    QDirIterator it(from, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        // Keeps the part of the path after the source folder: with /a/Skin copied to /b/Skin,
        // /a/Skin/theme1/x.png gives /theme1/x.png and so /b/Skin/theme1/x.png. This needs a
        // source path without a slash at its end.
        const QString target = to + file.mid(from.size());
        // QFile::copy does not create folders, so the target's folder has to exist first.
        QDir().mkpath(QFileInfo(target).path());
        // QFile::copy refuses to overwrite, so an older file is removed before.
        QFile::remove(target);
        QFile::copy(file, target);
    }
}

// Sample message for the alarm and call dialogs; only the channel name differs between them.
MessageInfo_t Notice(const QString& channel)
{
    MessageInfo_t msg;
    msg.strDeviceId = QStringLiteral("SN1");
    msg.strChannelName = channel;
    msg.iChannelNo = 1;
    // The clock counts milliseconds and the message seconds, hence the division.
    msg.iMsgTime = AppClock::Instance().NowMs() / 1000;
    msg.iRecvTime = msg.iMsgTime;
    msg.vecRelated.resize(1);
    return msg;
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: kit_gallery RESOURCES OUT\n");
        return 2;
    }
    // Both paths are made absolute before the sandbox is created, so they stay right if the
    // working directory changes later.
    const QString resources = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
    g_out = QDir(QString::fromLocal8Bit(argv[2])).absolutePath();
    QDir().mkpath(g_out);

    kit_test::SkinSandbox sandbox;
    // Widgets below name their pictures relative to the working directory, as in ./Skin/theme1, so
    // the skin has to be in place before the first of them is built.
    CopyTree(resources + QStringLiteral("/Skin"), sandbox.Path() + QStringLiteral("/Skin"));
    QFontDatabase::addApplicationFont(resources + QStringLiteral("/iconfont.ttf"));
    QFile sheet(resources + QStringLiteral("/Skin/theme1/veskPro.qss"));
    // Without the style sheet the gallery still runs and draws the widgets unstyled.
    if (sheet.open(QIODevice::ReadOnly))
        app.setStyleSheet(QString::fromUtf8(sheet.readAll()));

    // Declared before the widgets and so destroyed after them, because theClientApp keeps a bare
    // pointer to its device manager.
    FakeLogic logic;
    theClientApp.m_pDeviceManager = &logic.Device();
    kit_test::KitMainWindow main;
    kit_test::ScriptedPresenter prompts;

    // The message box is saved inside this callback, not after ShowMessage, so it has to be
    // registered before the box is shown.
    prompts.Then([](QDialog* dialog) {
        Save(dialog, QStringLiteral("QGRTMsgBox"));
        return 0;
    });
    QGRTMsgBox box;
    box.SetNoPromptVisible(true);
    box.ShowMessage(QStringLiteral("The device is offline. Jump to the live preview anyway?"), 3, -1);

    ConfirmDlg confirm;
    confirm.SetTitle(QStringLiteral("Prompt"));
    confirm.SetText(QStringLiteral("Current account is login on the other place, prepare to logout..."));
    Save(&confirm, QStringLiteral("ConfirmDlg"));

    NPromptDlg nprompt;
    nprompt.SetPromptText(QStringLiteral("Prompt"), QStringLiteral("The device version is too low for this mode."));
    Save(&nprompt, QStringLiteral("NPromptDlg"));

    PromptDlg prompt;
    prompt.SetPromptText(QStringLiteral("Prompt"), QStringLiteral("Leave the tour?"));
    Save(&prompt, QStringLiteral("PromptDlg"));

    ColorDlgSkin text;
    text.SetContent(QStringLiteral("Licences"), QStringLiteral("Read-only text of the dialog."));
    Save(&text, QStringLiteral("ColorDlgSkin"));

    // Parent of the toasts and of the message tip. It is saved first, while it is still empty.
    QWidget page;
    page.resize(640, 400);
    page.setStyleSheet(QStringLiteral("background: #f4f6fa;"));
    Save(&page, QStringLiteral("page"));
    for (bool success : {true, false}) {
        // Owned and deleted by the page.
        auto* toast = new TopToastWidget(&page);
        ToastParam_t param;
        param.parent = &page;
        param.text = success ? QStringLiteral("Saved") : QStringLiteral("Accept failed");
        param.success = success;
        toast->ShowToast(param);
        Save(toast, success ? QStringLiteral("TopToastWidget-success") : QStringLiteral("TopToastWidget-failure"));
        toast->hide();
    }

    // On the stack although it has a parent: declared after the page, it is destroyed first and
    // leaves the page's list of children. In the other order the page would try to delete it.
    MessageTip tip(&page);
    tip.SetText(QStringLiteral("Press ESC or exit full screen button to escape full screen mode."));
    Save(&tip, QStringLiteral("MessageTip"));

    WidgetTip widgetTip;
    widgetTip.SetTip(QRect(0, 0, 320, 100), QStringLiteral("./Skin/theme1/common/iconFailed.png"),
                     QStringLiteral("The device is offline. Check its power and network, then try again."));
    Save(&widgetTip, QStringLiteral("WidgetTip"));

    QWidget covered;
    covered.resize(300, 200);
    LoadingLayer loading(nullptr, true, true);
    // The layer is created without a parent and made a child here, so that a picture of the
    // covered widget includes it. It too must be declared after its parent.
    loading.setParent(&covered);
    loading.setGeometry(covered.rect());
    loading.Start();
    // Called directly, so the picture does not wait for a timer.
    loading.OnTimeOut();
    Save(&covered, QStringLiteral("LoadingLayer"));

    // One widget gives two pictures, with the tip type changed in between.
    CenterTipWidget empty;
    empty.resize(576, 500);
    empty.SetTipType(9);
    Save(&empty, QStringLiteral("CenterTipWidget-network"));
    empty.SetTipType(1);
    Save(&empty, QStringLiteral("CenterTipWidget-nocloud"));

    SingleCalendarWidget calendar;
    // The calendar follows today's date, so its picture changes from day to day.
    calendar.SetDate(QDate::currentDate());
    calendar.SetDayMark(QDate::currentDate().year(), QDate::currentDate().month(), 3, true);
    Save(&calendar, QStringLiteral("SingleCalendarWidget"));

    QWidget editors;
    // The editors are created before their parent is shown and appear with it; a child added to a
    // visible parent would stay hidden until shown itself.
    auto* popup = new LineEditPopup(&editors);
    popup->SetText(QStringLiteral("Front door camera"));
    auto* box2 = new EditTextBox(&editors);
    // Moved down to keep it clear of the popup, which stays at the top left corner.
    box2->move(0, 80);
    box2->SetText(QStringLiteral("Nickname"));
    editors.resize(260, 140);
    Save(&editors, QStringLiteral("NameEditors"));

    WndSplitDlg split;
    split.SetCurrentSplit(9);
    Save(&split, QStringLiteral("WndSplitDlg"));

    PlayBackSpeed speed;
    speed.SetSpeed(8);
    Save(&speed, QStringLiteral("PlayBackSpeed"));

    SosAlarmDlg sos;
    sos.AddSosAlarm(Notice(QStringLiteral("Gate")));
    Save(&sos, QStringLiteral("SosAlarmDlg"));
    // Save leaves the dialog open, so it is closed before the next one is built.
    sos.hide();

    CallEventDlg call;
    call.AddCallEvent(Notice(QStringLiteral("Door bell")));
    Save(&call, QStringLiteral("CallEventDlg"));
    call.hide();

    GraphicsGridView grid;
    grid.resize(360, 260);
    // Shown before it is filled, because AddItem places each card as it comes and the view should
    // have its size by then.
    grid.show();
    for (int i = 0; i < 7; ++i) {
        auto* card = new QGraphicsRectItem(0, 0, 100, 70);
        card->setBrush(QColor(QStringLiteral("#ffffff")));
        card->setPen(QColor(QStringLiteral("#dddddd")));
        // The text is a child of the card, which owns it and takes it along when the grid moves
        // the card.
        new QGraphicsSimpleTextItem(QStringLiteral("Card %1").arg(i + 1), card);
        card->setData(99, QString::number(i));
        grid.AddItem(card);
    }
    Save(&grid, QStringLiteral("GraphicsGridView"));

    QWidget video;
    video.resize(120, 300);
    video.setStyleSheet(QStringLiteral("background: #202020;"));
    auto* slider = new SliderLabel(&video);
    slider->setGeometry(40, 10, 40, 280);
    slider->SetValue(0.6f);
    Save(&video, QStringLiteral("SliderLabel"));

    QWidget buttons;
    buttons.resize(320, 100);
    // A dark ground, as the button's light text would hardly show on a pale one.
    buttons.setStyleSheet(QStringLiteral("background: #13203e;"));
    auto* storage = new ImageTextButton(&buttons);
    storage->setGeometry(10, 10, 200, 30);
    storage->SetNormalTextColor(QColor(238, 238, 238));
    storage->SetHoverTextColor(Qt::white);
    storage->SetTextAndImage(QStringLiteral("Cloud Storage Service"), QStringLiteral("./Skin/theme1/main/buyStorage.png"));
    auto* prev = new PixmapButtonEx(QStringLiteral("./Skin/theme1/localresource/prev.png"), QString(), &buttons);
    prev->SetPixmaps(QStringLiteral("./Skin/theme1/localresource/prev.png"), 4);
    prev->setGeometry(230, 10, 30, 76);
    auto* combo = new QSkinCombox(&buttons);
    combo->addItems({QStringLiteral("1 hour"), QStringLiteral("1 day")});
    // Only the top left 96 x 24 pixels of the picture are used; their height equals that of the
    // combo box.
    combo->SetArrowPixmaps(QPixmap(QStringLiteral("./Skin/theme1/realplay/zoomDown.png")).copy(0, 0, 96, 24));
    combo->setGeometry(10, 55, 150, 24);
    Save(&buttons, QStringLiteral("Buttons"));

    // Cleared while the fake logic still exists. The widgets are destroyed after this, when main
    // returns, so their destructors find a null device manager.
    theClientApp.m_pDeviceManager = nullptr;
    std::printf("%s\n", qPrintable(g_out));
    return 0;
}
