// account_gallery RESOURCES OUT: draws the settings and account dialogs as a person sees them,
// with the program's built pictures, icon font and style sheet, into OUT/<class>.png. RESOURCES
// is a program folder made by the build (bin/). Not a test: a way to look.
//
//     QT_QPA_PLATFORM=offscreen bin/account_gallery bin /tmp/account-gallery
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QLineEdit>
#include <QPushButton>
#include <QTextEdit>
#include <cstdio>
#include <utility>

#include "Common/ModalPrompts.h"
#include "MainFrame/QGRTClientApp.h"
#include "System/CloudDecodeConfirmDlg.h"
#include "System/FeedbackDlg.h"
#include "System/QSystem.h"
#include "System/TestVersionConfigs.h"
#include "userinfo/ImageSelectArea.h"
#include "userinfo/ModifyUserImageDlg.h"
#include "userinfo/ModifyUserPasswordDlg.h"
#include "userinfo/UserInfoDlg.h"

namespace {

// Must be set before the first Save, and absolute, because main changes the current folder.
QString g_out;

// Answers the file chooser with one picture; nothing else is asked here.
class ChooserAnswer : public ModalPrompts::Presenter {
public:
    explicit ChooserAnswer(QString path) : m_path(std::move(path)) {}
    int ShowMsgBox(QWidget*, const QString&, int, int) override { return ModalPrompts::kAccepted; }
    void ShowToast(const ToastParam_t&) override {}
    // Returns at once without showing the dialog, so no nested event loop can wait for a person.
    int Exec(QDialog*) override { return 0; }
    QString ChooseOpenFile(QWidget*, const QString&, const QString&, const QString&) override { return m_path; }
    QString ChooseFolder(QWidget*, const QString&, const QString&) override { return QString(); }

private:
    QString m_path;
};

// Events are processed between show and grab so that pending layout and style work is done before
// the picture is taken. A failed write is only printed; the run goes on and the exit status stays
// 0.
void Save(QWidget* widget, const QString& name)
{
    widget->show();
    QApplication::processEvents();
    const QString path = g_out + QLatin1Char('/') + name + QStringLiteral(".png");
    if (!widget->grab().save(path))
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
}

}  // namespace

int main(int argc, char** argv)
{
    // Qt removes its own options from argc and argv here, so the count below sees only what is
    // left.
    QApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: account_gallery RESOURCES OUT\n");
        return 2;
    }
    // Both arguments are made absolute before setCurrent, since they are relative to the folder
    // the program was started in.
    const QString resources = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
    g_out = QDir(QString::fromLocal8Bit(argv[2])).absolutePath();
    QDir().mkpath(g_out);
    QSystem::SetProgramFolder(resources);
    // Lets the "./Skin/..." paths used below resolve inside the program folder.
    QDir::setCurrent(resources);
    QFontDatabase::addApplicationFont(resources + QStringLiteral("/iconfont.ttf"));
    // When the sheet cannot be opened the dialogs are still drawn, just without its styling.
    QFile sheet(resources + QStringLiteral("/Skin/theme1/veskPro.qss"));
    if (sheet.open(QIODevice::ReadOnly))
        app.setStyleSheet(QString::fromUtf8(sheet.readAll()));
    theClientApp.m_strNickName = QStringLiteral("Evelyn Hargreaves-Montgomery");

    FeedbackDlg feedback(nullptr);
    feedback.findChild<QTextEdit*>(QStringLiteral("edtFeedback"))->setPlainText(QStringLiteral("The playback axis is great."));
    Save(&feedback, QStringLiteral("FeedbackDlg"));

    CloudDecodeConfirmDlg decode(nullptr);
    Save(&decode, QStringLiteral("CloudDecodeConfirmDlg"));

    TestVersionConfigs configs(nullptr);
    Save(&configs, QStringLiteral("TestVersionConfigs"));

    // Declared before the dialog so that it is destroyed after it; a parent destroyed first would
    // delete a child that lives on the stack.
    QWidget owner;
    UserInfoDlg info(&owner, true);
    info.SetUserImage(QStringLiteral("./Skin/theme1/common/avatar60.png"));
    Save(&info, QStringLiteral("UserInfoDlg"));

    ModifyUserPasswordDlg password(nullptr);
    Save(&password, QStringLiteral("ModifyUserPasswordDlg-empty"));
    password.OldEdit()->setText(QStringLiteral("old12"));
    password.NewEdit()->setText(QStringLiteral("abcdefgh"));
    // click() emits its signal before it returns, so directly connected slots have already run
    // when the second picture is saved.
    password.findChild<QPushButton*>(QStringLiteral("btnConfirm"))->click();
    Save(&password, QStringLiteral("ModifyUserPasswordDlg-tips"));

    ModifyUserImageDlg picture(nullptr);
    picture.SetUserImage(QStringLiteral("./Skin/theme1/common/avatar60.png"));
    Save(&picture, QStringLiteral("ModifyUserImageDlg-current"));
    const QString sample = g_out + QStringLiteral("/sample.png");
    QImage wide(680, 300, QImage::Format_RGB32);
    // The colour channels stay in range: red runs from 40 to 209 and green from 90 to 189.
    for (int y = 0; y < wide.height(); ++y)
        for (int x = 0; x < wide.width(); ++x)
            wide.setPixelColor(x, y, QColor(40 + x / 4, 90 + y / 3, 200));
    // Has to be on disk before SelectPicture, which is handed this path by the chooser.
    wide.save(sample);
    ChooserAnswer chooser(sample);
    // The presenter in place before is put back right after the selection, because `chooser` is a
    // local and must not stay installed beyond main.
    ModalPrompts::Presenter* previous = ModalPrompts::Install(&chooser);
    picture.SelectArea()->SelectPicture();
    ModalPrompts::Install(previous);
    Save(&picture, QStringLiteral("ModifyUserImageDlg-framing"));
    return 0;
}
