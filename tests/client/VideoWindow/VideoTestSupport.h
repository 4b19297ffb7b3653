#pragma once
// Shared pieces of the video-window and player tests: a settings sandbox whose program folder
// holds plain skin pictures (each a solid colour, so that a test can tell them apart by pixels),
// a fixed time zone, and pixel counting.
#include <QBuffer>
#include <QColor>
#include <QImage>
#include <QRect>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <time.h>

#include "SettingsSandbox.h"
#include "System/QSystem.h"

namespace VideoTest {

// Colours of the pictures the sandbox writes.
inline QColor LogoColour() { return QColor(0, 120, 255); }
inline QColor BigBarColour() { return QColor(20, 30, 90); }
inline QColor SmallBarColour() { return QColor(90, 30, 20); }
inline QColor RedDotColour() { return QColor(255, 0, 0); }
inline QColor LoadingColour(int frame) { return QColor(frame * 10, 200, 100); }
inline QColor BadgeColour(bool chinese, bool near) { return QColor(chinese ? 200 : 100, near ? 50 : 150, 7); }
inline QColor StripColour(int frame) { return QColor(40 + frame * 60, 250 - frame * 60, 128); }
inline QColor TitleBandColour() { return QColor(60, 180, 60); }

inline QByteArray Png(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

inline QByteArray SolidPng(const QSize& size, const QColor& colour)
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(colour);
    return Png(image);
}

// A strip of `frames` square frames side by side, frame i in StripColour(i).
inline QByteArray StripPng(int side, int frames)
{
    QImage image(side * frames, side, QImage::Format_ARGB32);
    for (int i = 0; i < frames; ++i)
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x)
                image.setPixelColor(i * side + x, y, StripColour(i));
    return Png(image);
}

// Fixes the local time zone (UTC+8, no daylight saving) for the process.
inline void FixTimeZone()
{
    qputenv("TZ", "CST-8");
    tzset();
}

// A sandbox with the skin pictures of the video windows and player dialogs. Keep one for the
// whole test program: the shared picture cache keeps a picture once loaded.
inline std::unique_ptr<SettingsSandbox> MakeSkinSandbox()
{
    auto sandbox = std::make_unique<SettingsSandbox>();
    const QString skin = QStringLiteral("Skin/theme1/");
    sandbox->WriteProgramFile(skin + "main/LOGO.png", SolidPng(QSize(160, 60), LogoColour()));
    sandbox->WriteProgramFile(skin + "realplay/videoBar.png", SolidPng(QSize(64, 90), BigBarColour()));
    sandbox->WriteProgramFile(skin + "realplay/videoBarSmall.png", SolidPng(QSize(64, 50), SmallBarColour()));
    sandbox->WriteProgramFile(skin + "realplay/reddot.png", SolidPng(QSize(12, 12), RedDotColour()));
    for (int i = 1; i <= 16; ++i)
        sandbox->WriteProgramFile(skin + QStringLiteral("realplay/loading/video_loading_%1.png").arg(i, 3, 10, QChar('0')),
                                  SolidPng(QSize(40, 40), LoadingColour(i)));
    for (bool chinese : {true, false}) {
        const QString folder = chinese ? skin + "realplay/" : skin + "realplay/en/";
        sandbox->WriteProgramFile(folder + "unlimitedTime1.png", SolidPng(QSize(70, 22), BadgeColour(chinese, false)));
        sandbox->WriteProgramFile(folder + "unlimitedTime2.png", SolidPng(QSize(70, 22), BadgeColour(chinese, true)));
    }
    for (const char* name : {"video_offline", "video_error", "video_refresh", "video_lock", "rtspLock", "video_replay",
                             "cover"})
        sandbox->WriteProgramFile(skin + "realplay/" + name + ".png", StripPng(50, 4));
    sandbox->WriteProgramFile(skin + "common/titleBg.png", SolidPng(QSize(900, 66), TitleBandColour()));
    sandbox->WriteProgramFile(skin + "localresource/prev.png", StripPng(30, 4));
    sandbox->WriteProgramFile(skin + "localresource/next.png", StripPng(30, 4));
    QSystem::Instance();  // loads the sandbox's settings and makes its program folder current
    return sandbox;
}

// Pixels of `image` inside `rect` for which `match` holds.
inline int CountPixels(const QImage& image, const QRect& rect, const std::function<bool(const QColor&)>& match)
{
    int count = 0;
    const QRect r = rect.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (match(image.pixelColor(x, y)))
                ++count;
    return count;
}

// Saves what the widget shows as <name>.png in the folder $VESK_SHOTS names (nothing when unset),
// for a person to look at the windows the tests build.
inline void SaveShot(QWidget* widget, const QString& name)
{
    const QString folder = qEnvironmentVariable("VESK_SHOTS");
    if (!folder.isEmpty())
        widget->grab().save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
}

inline bool IsWhitish(const QColor& c) { return c.red() > 180 && c.green() > 180 && c.blue() > 180; }
inline bool IsReddish(const QColor& c) { return c.red() > 150 && c.green() < 80 && c.blue() < 80; }
inline bool IsOrange(const QColor& c) { return c.red() > 200 && c.green() > 90 && c.green() < 190 && c.blue() < 80; }

}  // namespace VideoTest
