// playback_widgets_gallery RESOURCES OUT: draws the playback page's own widgets (the time axis
// with records, the bottom bar playing and paused, the date edit with its calendar, the week
// strip, record tiles in their states) with the program's built pictures, icon font and style
// sheet, into OUT/playback_<name>.png. RESOURCES is a program folder made by the build (bin/).
// Not a test: a way to look.
//
//     QT_QPA_PLATFORM=offscreen bin/playback_widgets_gallery bin /tmp/playback-gallery
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QPainter>
#include <QStyleOptionGraphicsItem>
#include <QVBoxLayout>
#include <cstdio>

#include "Common/SingleCalendarWidget.h"
#include "FakeLogic.h"
#include "KTGui/KTTimeAxis.h"
#include "MainFrame/QGRTClientApp.h"
#include "MainFrame/UiFontFamily.h"
#include "Monitor/Playback/PlaybackBottomBar.h"
#include "Monitor/Playback/PlaybackDateEditWidget.h"
#include "Monitor/Playback/PlaybackDateSelectWidget.h"
#include "Monitor/Playback/VideoItem.h"

namespace {

// grab() renders the widget as it is at the moment of the call, so each state has to be set before
// its own Save(). The name "bar_paused" ends up as OUT/playback_bar_paused.png.
void Save(QWidget& w, const QString& out, const char* name)
{
    w.grab().save(out + QStringLiteral("/playback_%1.png").arg(QLatin1String(name)));
}

// Fills only the begin and end texts of a record. addSecs() carries over hours and midnight: 13:30
// with 20 minutes gives an end of T135000, and a late begin would run into the next day.
ZRLogic::CloudRecordInfo_t Cloud(const QDate& day, const QTime& begin, int minutes)
{
    ZRLogic::CloudRecordInfo_t r;
    const QDateTime b(day, begin);
    r.strBeginTime = b.toString(QStringLiteral("yyyyMMddTHHmmss")).toStdString();
    r.strEndTime = b.addSecs(minutes * 60).toString(QStringLiteral("yyyyMMddTHHmmss")).toStdString();
    return r;
}

}  // namespace

int main(int argc, char** argv)
{
    // The application object comes before any widget, font or pixmap. It also takes Qt's own
    // options, such as -platform, out of argc and argv, so the count below sees only RESOURCES and
    // OUT.
    QApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: playback_widgets_gallery RESOURCES OUT\n");
        return 2;
    }
    // Both paths become absolute before the current folder changes below. A relative OUT resolved
    // later would land inside RESOURCES.
    const QString resources = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
    const QString out = QDir(QString::fromLocal8Bit(argv[2])).absolutePath();
    QDir().mkpath(out);
    QDir::setCurrent(resources);
    QFontDatabase::addApplicationFont(resources + QStringLiteral("/iconfont.ttf"));
    QFile sheet(resources + QStringLiteral("/Skin/theme1/veskPro.qss"));
    if (sheet.open(QIODevice::ReadOnly))
        app.setStyleSheet(QString::fromUtf8(sheet.readAll()));

    // The list of families is read after iconfont.ttf has been registered, so the choice is made
    // among the machine's fonts and that one together.
    theClientApp.m_strFontFamily = UiFontFamily::Choose(QFontDatabase().families());
    FakeLogic logic;
    ZRLogic::ChannelInfo_t channel;
    channel.iUniqueID = 1;
    logic.Device().AddChannel(channel);
    // The global only borrows a pointer into the local FakeLogic, so logic has to outlive its use
    // by the widgets.
    theClientApp.m_pDeviceManager = &logic.Device();

    // Read once, so that all pictures show the same day even if the run crosses midnight.
    const QDate today = QDate::currentDate();
    // The bar, playing, with cloud records on its axis and the indicator at 10:30.
    QWidget barHost;
    barHost.resize(1088, 60);
    // The host is the parent and deletes the bar; the same holds for the date edit and its host
    // further down.
    auto* bar = new PlaybackBottomBar(&barHost);
    bar->setGeometry(0, 0, 1088, 60);
    // The records run 01:00-01:50, 08:00-10:30, 13:30-13:50 and 18:00-21:20. The second ends
    // exactly where the indicator is put below.
    bar->SetCloudRecords(0, {Cloud(today, QTime(1, 0), 50), Cloud(today, QTime(8, 0), 150),
                             Cloud(today, QTime(13, 30), 20), Cloud(today, QTime(18, 0), 200)});
    bar->SetLocalRecords(0, {});
    PlaybackWndInfo_t record;
    // The channel id equals the iUniqueID of the one channel added to the device manager above.
    record.llChannelId = 1;
    record.iPlayState = PlaybackWndInfo_t::kPlaying;
    bar->UpdatePlayState(record);
    // This call takes seconds since the epoch, while the bare axis below is fed milliseconds.
    bar->SetPlayTime(0, QDateTime(today, QTime(10, 30)).toSecsSinceEpoch());
    barHost.show();
    Save(barHost, out, "bar_playing");
    // Only the play state changes in the reused record, so the two bar pictures can be compared
    // directly.
    record.iPlayState = PlaybackWndInfo_t::kPaused;
    bar->UpdatePlayState(record);
    Save(barHost, out, "bar_paused");

    // One axis alone, larger, with both levels.
    KTGUI::KTTimeAxis axis;
    axis.resize(900, 50);
    // Both level colours are translucent, at alpha 102 and 114 of 255. The lists below overlap
    // from 04:00 to 05:00, which lets the picture show how the two levels mix.
    axis.InsertLevelColor(0, QColor(0, 102, 245, 102));
    axis.InsertLevelColor(1, QColor(229, 124, 0, 114));
    const qint64 day = QDateTime(today, QTime(0, 0)).toMSecsSinceEpoch();
    const qint64 hour = 3600 * 1000;
    axis.InsertTimeList(0, {{day + 2 * hour, day + 5 * hour}, {day + 14 * hour, day + 16 * hour}});
    axis.InsertTimeList(1, {{day + 4 * hour, day + 7 * hour}, {day + 20 * hour, day + 22 * hour}});
    // 15:20, which falls inside the 14:00-16:00 stretch of level 0.
    axis.UpdatePlayIndicator(day + 15 * hour + 20 * 60 * 1000);
    axis.show();
    Save(axis, out, "axis");

    // The date edit with its calendar open, and the week strip.
    QWidget editHost;
    editHost.resize(420, 420);
    auto* edit = new PlaybackDateEditWidget(&editHost);
    edit->setGeometry(10, 10, 240, 32);
    edit->SetDate(today);
    // The key is the month as yyyyMM and the value has 31 digits, enough for the longest month.
    edit->UpdateRecordDate({{today.toString(QStringLiteral("yyyyMM")).toStdString(), "1101100111011001110110011101100"}});
    editHost.show();
    Save(editHost, out, "date_edit");
    edit->GetCalendar()->show();
    Save(*edit->GetCalendar(), out, "date_edit_calendar");
    edit->GetCalendar()->hide();

    PlaybackDateSelectWidget strip;
    strip.resize(734, 47);
    strip.SetDate(today);
    // Two months are given because a week near the start of a month reaches back into the previous
    // one. addMonths(-1) also handles the year and short months: January gives December of the
    // year before, and 31 March gives a day in February.
    strip.UpdateRecordDate({{today.toString(QStringLiteral("yyyyMM")).toStdString(), "1101100111011001110110011101100"},
                            {today.addMonths(-1).toString(QStringLiteral("yyyyMM")).toStdString(),
                             "1111111111111111111111111111111"}});
    strip.show();
    Save(strip, out, "week_strip");

    // Tiles: plain, selected and downloading, locked, queued, without a size, failed.
    QImage tiles(4 * 200, 2 * 116, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so it is filled before anything is drawn. The sheet has
    // 4 by 2 cells of 200 by 116, which leaves a 4 pixel margin around each 192 by 108 tile.
    tiles.fill(QColor(244, 246, 250));
    QPainter painter(&tiles);
    QStyleOptionGraphicsItem option;
    // Paints a tile directly, without a scene or a view. Tile 5 goes to column 1, row 1, so its
    // origin is (204, 120). save() and restore() keep that shift, and whatever paint() sets on the
    // painter, away from the next tile.
    const auto draw = [&](int i, VideoItem& item) {
        painter.save();
        painter.translate((i % 4) * 200 + 4, (i / 4) * 116 + 4);
        item.paint(&painter, &option, nullptr);
        painter.restore();
    };
    RecordItemInfo_t info{QStringLiteral("1"), QStringLiteral("10:00:00"), 59};
    VideoItem plain(192, 108);
    plain.SetInfo(info);
    draw(0, plain);
    // 3725 seconds is 1 h 2 min 5 s, past the hour, so the tiles from here on get the widest time
    // strip. The plain tile at 59 seconds has the narrowest.
    info.iDuration = 3725;
    VideoItem selected(192, 108);
    selected.SetInfo(info);
    selected.setSelected(true);
    selected.SetDownloadState(VideoItem::kDownloading);
    selected.SetDownloadSize(1000);
    // 420 of 1000 bytes shows as 42%.
    selected.AddDownloadedBytes(420);
    draw(1, selected);
    VideoItem locked(192, 108);
    locked.SetInfo(info);
    locked.setData(VideoItem::kLockedRole, true);
    draw(2, locked);
    VideoItem queued(192, 108);
    queued.SetInfo(info);
    queued.SetDownloadState(VideoItem::kQueued);
    draw(3, queued);
    VideoItem sizeless(192, 108);
    sizeless.SetInfo(info);
    sizeless.SetDownloadState(VideoItem::kDownloading);
    // With no size set, the tile shows megabytes: 3 MiB and 600 KiB is about 3.59, shown as 3.6
    // MB.
    sizeless.AddDownloadedBytes(3 * 1024 * 1024 + 600 * 1024);
    draw(4, sizeless);
    VideoItem failed(192, 108);
    failed.SetInfo(info);
    failed.SetDownloadState(VideoItem::kFailed);
    draw(5, failed);
    VideoItem refused(192, 108);
    refused.SetInfo(info);
    refused.setData(VideoItem::kLockedRole, true);
    refused.SetDownloadState(VideoItem::kKeyRefused);
    draw(6, refused);
    // Ten minutes selects the middle strip width, the one of the three not drawn so far.
    info.iDuration = 600;
    VideoItem full(192, 108);
    full.SetInfo(info);
    full.SetDownloadState(VideoItem::kDownloading);
    full.SetDownloadSize(1000);
    // More bytes than the stated size: 120% draws a full bar, while the text stays at 99%.
    full.AddDownloadedBytes(1200);
    draw(7, full);
    // The painter has to let go of the image before it is saved.
    painter.end();
    tiles.save(out + QStringLiteral("/playback_tiles.png"));

    // The global outlives main's locals, so it is cleared before logic is destroyed and its
    // pointer would dangle.
    theClientApp.m_pDeviceManager = nullptr;
    std::printf("%s\n", qPrintable(out));
    return 0;
}
