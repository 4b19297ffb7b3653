#pragma once
// Fixtures of the widget-kit tests:
//  - SkinSandbox: the settings sandbox of the core's fixtures, whose program folder holds
//    synthetic skin pictures of known colours below ./Skin/theme1/; the settings object is
//    loaded, so the program folder is the current folder for the test's life;
//  - ScriptedPresenter: answers modal runs through ModalPrompts with scripted actions (click a
//    button by object name, or inspect the dialog) and records toasts, so no test waits on a
//    person; message boxes go through the real skinned presenter;
//  - KitMainWindow: a main window with its live-view page for the kit, recording what the
//    dialogs ask of them; installed as the application object's main window while it exists;
//  - Shot: saves a widget's grab() as a PNG when VESK_SHOTS_DIR is set (to look at it).
#include <QColor>
#include <QDialog>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QVector>
#include <deque>
#include <functional>

#include "Common/ModalPrompts.h"
#include "Common/SkinnedPrompts.h"
#include "MainFrame/ILiveView.h"
#include "MainFrame/IMainWindow.h"
#include "MainFrame/QGRTClientApp.h"
#include "SettingsSandbox.h"
#include "System/QSystem.h"

namespace kit_test {

// A picture of `frames` equal frames side by side, frame i filled with colours[i].
inline QImage Strip(const QSize& frameSize, const QVector<QColor>& colours)
{
    QImage image(frameSize.width() * colours.size(), frameSize.height(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    for (int i = 0; i < colours.size(); ++i)
        painter.fillRect(QRect(i * frameSize.width(), 0, frameSize.width(), frameSize.height()), colours[i]);
    return image;
}

class SkinSandbox {
public:
    SkinSandbox()
    {
        // The dialog skin: 40 x 40, opaque grey with fully transparent 3 x 3 corners.
        QImage skin(40, 40, QImage::Format_ARGB32);
        skin.fill(QColor(200, 200, 200));
        for (int y = 0; y < 3; ++y) {
            for (int x = 0; x < 3; ++x) {
                skin.setPixel(x, y, 0);
                skin.setPixel(39 - x, y, 0);
                skin.setPixel(x, 39 - y, 0);
                skin.setPixel(39 - x, 39 - y, 0);
            }
        }
        Write("Skin/theme1/main/maindlg.png", skin);
        Write("Skin/theme1/common/titleBg.png", Strip(QSize(10, 10), {QColor(0x33, 0x66, 0xcc)}));
        Write("Skin/theme1/common/toastSuccess.png", Strip(QSize(380, 48), {QColor(0xe1, 0xf3, 0xd8)}));
        Write("Skin/theme1/common/toastFailed.png", Strip(QSize(380, 48), {QColor(0xfe, 0xf0, 0xf0)}));
        Write("Skin/theme1/common/iconSuccess.png", Strip(QSize(17, 17), {QColor(0, 160, 0)}));
        Write("Skin/theme1/common/iconFailed.png", Strip(QSize(17, 17), {QColor(200, 0, 0)}));
        Write("Skin/theme1/common/loading/loading.png", Strip(QSize(26, 26), {QColor(255, 0, 0)}));
        const char* const nullpics[] = {"choosedevice", "nonetwork", "novideo", "noright",
                                        "noSDCard",     "nomessage", "delete",  "deviceoffline"};
        int shade = 10;
        for (const char* name : nullpics) {
            Write(QStringLiteral("Skin/theme1/common/nullpic/%1.png").arg(QLatin1String(name)),
                  Strip(QSize(260, 260), {QColor(shade, 100, 100)}));
            shade += 20;
        }
        Write("Skin/theme1/realplay/PlayBtnsBar/list_bianbei.png", Strip(QSize(50, 125), {QColor(40, 40, 40)}));
        Write("Skin/theme1/realplay/roundBackground.png", Strip(QSize(40, 60), {QColor(30, 30, 30)}));
        const QVector<QColor> fourStates{QColor(0, 0, 255), QColor(0, 255, 0), QColor(255, 255, 0), QColor(128, 128, 128)};
        Write("Skin/theme1/realplay/sliderPos.png", Strip(QSize(24, 24), fourStates));
        Write("Skin/theme1/realplay/zoomUp.png", Strip(QSize(24, 24), fourStates));
        Write("Skin/theme1/realplay/zoomDown.png", Strip(QSize(24, 24), fourStates));
        for (int i = 1; i <= 17; ++i)
            Write(QStringLiteral("Skin/theme1/common/sosAlarm/SOS%1.png").arg(i, 4, 10, QLatin1Char('0')),
                  Strip(QSize(150, 150), {QColor(200, i * 10, 0)}));
        Write("Skin/theme1/common/sos_bg.png", Strip(QSize(600, 200), {QColor(250, 230, 230)}));
        Write("Skin/theme1/common/ring.png", Strip(QSize(104, 104), {QColor(0, 120, 200)}));
        QSystem::Instance();  // makes the program folder the current folder
    }
    SkinSandbox(const SkinSandbox&) = delete;
    SkinSandbox& operator=(const SkinSandbox&) = delete;

    // Writes `image` at `relative` below the sandbox (folders made as needed).
    void Write(const QString& relative, const QImage& image)
    {
        const QString path = m_settings.ProgramDir() + QLatin1Char('/') + relative;
        QDir().mkpath(QFileInfo(path).path());
        QVERIFY2(image.save(path), qPrintable(path));
    }
    void Write(const char* relative, const QImage& image) { Write(QString::fromLatin1(relative), image); }
    void Remove(const char* relative)
    {
        QFile::remove(m_settings.ProgramDir() + QLatin1Char('/') + QString::fromLatin1(relative));
    }
    QString Path() const { return m_settings.ProgramDir(); }
    SettingsSandbox& Settings() { return m_settings; }

private:
    SettingsSandbox m_settings;
};

// Answers modal runs with scripted actions, oldest first; a run without an action left is
// answered 0 and counted as unexpected.
class ScriptedPresenter : public ModalPrompts::Presenter {
public:
    using Action = std::function<int(QDialog*)>;

    ScriptedPresenter() { m_previous = ModalPrompts::Install(this); }
    ~ScriptedPresenter() override { ModalPrompts::Install(m_previous); }
    ScriptedPresenter(const ScriptedPresenter&) = delete;
    ScriptedPresenter& operator=(const ScriptedPresenter&) = delete;

    void Then(Action action) { m_actions.push_back(std::move(action)); }
    // Clicks the button of that object name, then answers what exec would.
    void ThenClick(const char* buttonName)
    {
        const QString name = QString::fromLatin1(buttonName);
        Then([name](QDialog* dialog) {
            auto* button = dialog->findChild<QPushButton*>(name);
            if (!button)
                return -100;
            button->click();
            return dialog->result();
        });
    }

    int ShowMsgBox(QWidget* parent, const QString& text, int buttons, int screen) override
    {
        return m_skinned.ShowMsgBox(parent, text, buttons, screen);
    }
    void ShowToast(const ToastParam_t& param) override { toasts.append(param); }
    int Exec(QDialog* dialog) override
    {
        ++runs;
        lastDialog = dialog ? dialog->objectName() : QString();
        if (dialog)
            dialog->setResult(0);  // as exec starts
        if (m_actions.empty()) {
            ++unexpected;
            return 0;
        }
        Action action = std::move(m_actions.front());
        m_actions.pop_front();
        return action(dialog);
    }
    QString ChooseOpenFile(QWidget*, const QString&, const QString&, const QString&) override { return {}; }
    QString ChooseFolder(QWidget*, const QString&, const QString&) override { return {}; }

    int runs = 0;
    int unexpected = 0;
    QString lastDialog;
    QVector<ToastParam_t> toasts;

private:
    ModalPrompts::Presenter* m_previous = nullptr;
    SkinnedPrompts m_skinned;
    std::deque<Action> m_actions;
};

class KitMainWindow : public IMainWindow, public ILiveView {
public:
    struct Play {
        int64_t uid;
        int window;
        bool selectNext;
        bool operator==(const Play& o) const { return uid == o.uid && window == o.window && selectNext == o.selectNext; }
    };

    KitMainWindow()
        : m_widget(new QWidget)
        , m_previous(theClientApp.m_pMainFrame)
    {
        m_widget->setObjectName(QStringLiteral("MainFrame"));
        theClientApp.m_pMainFrame = this;
    }
    ~KitMainWindow() override
    {
        theClientApp.m_pMainFrame = m_previous;
        delete m_widget.data();
    }
    KitMainWindow(const KitMainWindow&) = delete;
    KitMainWindow& operator=(const KitMainWindow&) = delete;

    QWidget* Widget() override { return m_widget.data(); }
    void OnLogout() override { ++logouts; }
    void OnQuit() override { ++quits; }
    ILiveView* GetRealMonitor() override { return hasLiveView ? this : nullptr; }
    bool IsTitleBarEnabled() const override { return titleBarEnabled; }
    void SetTitleBarEnabled(bool enabled) override
    {
        titleBarEnabled = enabled;
        ++titleBarSets;
    }
    bool IsTourMode() const override { return tour; }
    void ExitTourMode() override
    {
        ++tourExits;
        tour = false;
    }
    void StopTour() override
    {
        ++tourStops;
        tour = false;
    }
    void PlayChannelInWnd(int64_t uid, int window, bool selectNext) override { plays.append(Play{uid, window, selectNext}); }
    void PlayAndTalk(int64_t uid) override { talks.append(uid); }

    bool hasLiveView = true;
    bool titleBarEnabled = true;
    int titleBarSets = 0;
    bool tour = false;
    int tourStops = 0;
    int tourExits = 0;
    int logouts = 0;
    int quits = 0;
    QVector<Play> plays;
    QVector<int64_t> talks;

private:
    QPointer<QWidget> m_widget;
    IMainWindow* m_previous;
};

// Saves the widget's picture as <VESK_SHOTS_DIR>/<name>.png when that variable is set.
inline QImage Shot(QWidget* widget, const QString& name)
{
    const QImage image = widget->grab().toImage();
    const QByteArray dir = qgetenv("VESK_SHOTS_DIR");
    if (!dir.isEmpty()) {
        QDir().mkpath(QString::fromLocal8Bit(dir));
        image.save(QString::fromLocal8Bit(dir) + QLatin1Char('/') + name + QStringLiteral(".png"));
    }
    return image;
}

}  // namespace kit_test
