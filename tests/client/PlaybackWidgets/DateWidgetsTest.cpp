// The date widgets of the playback page: the day button's weekday texts and presses, the date
// edit's text, its pop-up placement at the screens' edges and its record marks, the week strip
// laid out across a year's end, with future days disabled, day clicks and month marks.
#include <QDir>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPushButton>
#include <QLabel>
#include <QScreen>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>

#include "Common/SingleCalendarWidget.h"
#include "ManualClock.h"
#include "Monitor/Playback/PlaybackButtonDay.h"
#include "Monitor/Playback/PlaybackDateEditWidget.h"
#include "Monitor/Playback/PlaybackDateSelectWidget.h"

namespace {

qint64 LocalNoon(const QDate& day)
{
    return QDateTime(day, QTime(12, 0), Qt::LocalTime).toMSecsSinceEpoch();
}

// Whether the calendar cell showing a day carries a record mark (false when no cell shows it).
bool CellMarked(SingleCalendarWidget* calendar, const QDate& day)
{
    auto* table = calendar->findChild<QTableWidget*>(QStringLiteral("tabWidgetCalendar"));
    for (int r = 0; table && r < table->rowCount(); ++r) {
        for (int c = 0; c < table->columnCount(); ++c) {
            const QTableWidgetItem* item = table->item(r, c);
            if (item && item->data(SingleCalendarWidget::kYearRole).toInt() == day.year() &&
                item->data(SingleCalendarWidget::kMonthRole).toInt() == day.month() &&
                item->data(Qt::DisplayRole).toInt() == day.day())
                return item->data(Qt::UserRole).toBool();
        }
    }
    return false;
}

void Press(QWidget* w, const QPoint& pos, Qt::MouseButton button)
{
    QMouseEvent event(QEvent::MouseButtonPress, pos, w->mapToGlobal(pos), button, button, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &event);
}

QStringList Texts(const PlaybackDateSelectWidget& strip)
{
    QStringList texts;
    for (PlaybackButtonDay* b : strip.DayButtons())
        texts << b->DayButton()->text() + QLatin1Char(' ') + b->WeekLabel()->text();
    return texts;
}

}  // namespace

class DateWidgetsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The skin pictures (the mark) are read relative to the program folder.
        QDir::setCurrent(QCoreApplication::applicationDirPath());
    }

    void weekText_data()
    {
        QTest::addColumn<QDate>("day");
        QTest::addColumn<QString>("text");
        QTest::newRow("Monday") << QDate(2027, 1, 4) << "MON";
        QTest::newRow("Tuesday") << QDate(2027, 1, 5) << "TUE";
        QTest::newRow("Wednesday") << QDate(2027, 1, 6) << "WED";
        QTest::newRow("Thursday") << QDate(2026, 12, 31) << "THU";
        QTest::newRow("Friday") << QDate(2027, 1, 1) << "FRI";
        QTest::newRow("Saturday") << QDate(2027, 1, 2) << "SAT";
        QTest::newRow("Sunday") << QDate(2027, 1, 3) << "SUN";
        QTest::newRow("invalid") << QDate() << "SUN";
    }
    void weekText()
    {
        QFETCH(QDate, day);
        QFETCH(QString, text);
        PlaybackButtonDay button;
        button.SetDate(day);
        QCOMPARE(button.WeekLabel()->text(), text);
        QCOMPARE(button.DayButton()->text(), day.isValid() ? QString::number(day.day()) : QString::number(0));
        QCOMPARE(button.GetDate(), day);
    }

    void dayButtonPresses()
    {
        PlaybackButtonDay button;
        button.resize(52, 74);
        button.show();
        QVERIFY(QTest::qWaitForWindowExposed(&button));
        QSignalSpy clicked(&button, &PlaybackButtonDay::SignalClicked);
        // A right press does nothing; a left press outside the button checks it and says so.
        Press(&button, QPoint(48, 70), Qt::RightButton);
        QCOMPARE(clicked.count(), 0);
        QVERIFY(!button.IsChecked());
        Press(&button, QPoint(48, 70), Qt::LeftButton);
        QCOMPARE(clicked.count(), 1);
        QVERIFY(button.IsChecked());
        // A click on the button itself toggles it as a checkable button and says so too.
        QTest::mouseClick(button.DayButton(), Qt::LeftButton);
        QCOMPARE(clicked.count(), 2);
        QVERIFY(!button.IsChecked());
    }

    void dateEditText()
    {
        PlaybackDateEditWidget edit;
        edit.SetDate(QDate(2024, 5, 3));
        // The calendar's own range until its time edits change: the whole day.
        QCOMPARE(edit.DateText(), QStringLiteral("2024/05/03 00:00-23:59"));
        QCOMPARE(edit.GetDate(), QDate(2024, 5, 3));
        QDateTime begin;
        QDateTime end;
        edit.GetDateTimeRange(begin, end);
        QCOMPARE(begin, QDateTime(QDate(2024, 5, 3), QTime(0, 0)));
        QCOMPARE(end.date(), QDate(2024, 5, 3));
        int year = 0;
        int month = 0;
        edit.GetShownMonth(year, month);
        QCOMPARE(year, 2024);
        QCOMPARE(month, 5);
    }

    void popupPosition_data()
    {
        QTest::addColumn<QPoint>("bottomLeft");
        QTest::addColumn<QPoint>("topRight");
        QTest::addColumn<QPoint>("expected");
        // A 240 x 32 edit, a 300 x 360 pop-up, screens reaching 1919 x 1079.
        QTest::newRow("room below") << QPoint(100, 132) << QPoint(339, 100) << QPoint(100, 134);
        QTest::newRow("near the bottom") << QPoint(100, 900) << QPoint(339, 868) << QPoint(100, 506);
        QTest::newRow("near the right edge") << QPoint(1700, 132) << QPoint(1939, 100) << QPoint(1639, 134);
        QTest::newRow("bottom-right corner") << QPoint(1700, 1000) << QPoint(1939, 968) << QPoint(1639, 606);
        QTest::newRow("exactly fits below") << QPoint(100, 717) << QPoint(339, 685) << QPoint(100, 719);
        QTest::newRow("one pixel too low") << QPoint(100, 718) << QPoint(339, 686) << QPoint(100, 324);
    }
    void popupPosition()
    {
        QFETCH(QPoint, bottomLeft);
        QFETCH(QPoint, topRight);
        QFETCH(QPoint, expected);
        QCOMPARE(PlaybackDateEditWidget::PopupPosition(bottomLeft, topRight, QSize(300, 360), QPoint(1919, 1079)),
                 expected);
    }

    void popupOpensAtTheScreensEdge()
    {
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        QWidget window;
        window.setGeometry(screen.right() - 260, screen.bottom() - 60, 250, 50);
        auto* edit = new PlaybackDateEditWidget(&window);
        edit->setGeometry(5, 5, 240, 32);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        edit->SetDate(QDate(2024, 5, 3));
        SingleCalendarWidget* calendar = edit->GetCalendar();
        QVERIFY(!calendar->isVisible());
        // The offscreen platform guesses a frame for a window made on first show; made now, the
        // pop-up has none, as over X.
        calendar->winId();
        const QPoint topRight = edit->mapToGlobal(edit->rect().topRight());
        QTest::mouseClick(edit, Qt::LeftButton, Qt::NoModifier, QPoint(20, 10));
        QVERIFY(calendar->isVisible());
        // Above the edit with a 2-pixel gap, its right edge on the edit's right edge.
        QCOMPARE(calendar->pos(), QPoint(topRight.x() - calendar->width(), topRight.y() - calendar->height() - 2));
        // A release while the pop-up shows does nothing (it stays where it is).
        const QPoint shownAt = calendar->pos();
        calendar->move(shownAt + QPoint(-7, -7));
        QTest::mouseClick(edit, Qt::RightButton, Qt::NoModifier, QPoint(20, 10));
        QCOMPARE(calendar->pos(), shownAt + QPoint(-7, -7));
        calendar->hide();
    }

    void recordMarksOnTheCalendar()
    {
        PlaybackDateEditWidget edit;
        edit.SetDate(QDate(2024, 5, 3));
        SingleCalendarWidget* calendar = edit.GetCalendar();
        edit.UpdateRecordDate({{"202405", "0110"}, {"2024xx", "1111"}});
        QVERIFY(!CellMarked(calendar, QDate(2024, 5, 1)));
        QVERIFY(CellMarked(calendar, QDate(2024, 5, 2)));
        QVERIFY(CellMarked(calendar, QDate(2024, 5, 3)));
        QVERIFY(!CellMarked(calendar, QDate(2024, 5, 4)));
        // Days past a short string and an empty map leave the marks as they were.
        edit.UpdateRecordDate({{"202405", "0"}});
        QVERIFY(CellMarked(calendar, QDate(2024, 5, 2)));
        edit.UpdateRecordDate({});
        QVERIFY(CellMarked(calendar, QDate(2024, 5, 3)));
        edit.ClearRecordDate();
        QVERIFY(!CellMarked(calendar, QDate(2024, 5, 3)));
    }

    void weekStripLayout_data()
    {
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QDate>("day");
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QString>("enabled");  // one character per button, btnFirst first
        QTest::newRow("3 January") << QDate(2027, 1, 10) << QDate(2027, 1, 3)
                                   << QStringList{"3 SUN", "2 SAT", "1 FRI", "31 THU", "30 WED", "29 TUE", "28 MON"}
                                   << "1111111";
        QTest::newRow("chosen day in the future") << QDate(2027, 1, 1) << QDate(2027, 1, 3)
                                                  << QStringList{"3 SUN", "2 SAT", "1 FRI", "31 THU", "30 WED",
                                                                 "29 TUE", "28 MON"}
                                                  << "0011111";
        QTest::newRow("1 March of a leap year") << QDate(2028, 3, 1) << QDate(2028, 3, 1)
                                                << QStringList{"1 WED", "29 TUE", "28 MON", "27 SUN", "26 SAT",
                                                               "25 FRI", "24 THU"}
                                                << "1111111";
    }
    void weekStripLayout()
    {
        QFETCH(QDate, today);
        QFETCH(QDate, day);
        QFETCH(QStringList, texts);
        QFETCH(QString, enabled);
        ManualClock clock(LocalNoon(today));
        PlaybackDateSelectWidget strip;
        QSignalSpy selected(&strip, &PlaybackDateSelectWidget::SignalSelectDateChanged);
        strip.SetDate(day);
        QCOMPARE(Texts(strip), texts);
        QString states;
        QString checked;
        for (PlaybackButtonDay* b : strip.DayButtons()) {
            states += b->isEnabled() ? QLatin1Char('1') : QLatin1Char('0');
            checked += b->IsChecked() ? QLatin1Char('1') : QLatin1Char('0');
        }
        QCOMPARE(states, enabled);
        QCOMPARE(checked, QStringLiteral("1000000"));
        QCOMPARE(selected.count(), 1);
        QCOMPARE(selected.at(0).at(0).toDate(), day);
        QCOMPARE(strip.GetDate(), day);
    }

    void weekStripClicksAndMarks()
    {
        ManualClock clock(LocalNoon(QDate(2027, 1, 10)));
        PlaybackDateSelectWidget strip;
        strip.SetDate(QDate(2027, 1, 3));
        QSignalSpy selected(&strip, &PlaybackDateSelectWidget::SignalSelectDateChanged);
        // 1 and 3 January, 30 December marked; 28 December lies past a short string.
        strip.UpdateRecordDate({{"202701", "101"}, {"202612", "00000000000000000000000000000100"}});
        QString marks;
        for (PlaybackButtonDay* b : strip.DayButtons())
            marks += b->IsMarked() ? QLatin1Char('1') : QLatin1Char('0');
        QCOMPARE(marks, QStringLiteral("1010100"));
        QVERIFY(!QImage(QString::fromLatin1(PlaybackDateSelectWidget::kMarkPicture)).isNull());

        PlaybackButtonDay* fifth = strip.DayButtons().at(4);
        QTest::mouseClick(fifth->DayButton(), Qt::LeftButton);
        QCOMPARE(selected.count(), 1);
        QCOMPARE(selected.at(0).at(0).toDate(), QDate(2026, 12, 30));
        QCOMPARE(strip.GetDate(), QDate(2026, 12, 30));
        QString checked;
        for (PlaybackButtonDay* b : strip.DayButtons())
            checked += b->IsChecked() ? QLatin1Char('1') : QLatin1Char('0');
        QCOMPARE(checked, QStringLiteral("0000100"));
        // The strip does not move.
        QCOMPARE(Texts(strip).first(), QStringLiteral("3 SUN"));

        // LoadRecordDate keeps the buttons' marks; ClearRecordDate clears them and the calendar.
        strip.LoadRecordDate({{"202701", "000"}});
        QVERIFY(strip.DayButtons().at(0)->IsMarked());
        QVERIFY(!CellMarked(strip.DateEdit()->GetCalendar(), QDate(2027, 1, 3)));
        strip.UpdateRecordDate({{"202701", "001"}});
        QVERIFY(strip.DayButtons().at(0)->IsMarked());
        QVERIFY(!strip.DayButtons().at(2)->IsMarked());
        strip.ClearCalendarRecordDate();
        QVERIFY(strip.DayButtons().at(0)->IsMarked());
        strip.ClearRecordDate();
        QVERIFY(!strip.DayButtons().at(0)->IsMarked());

        // Today: the strip moves to today without a selection signal.
        QSignalSpy today(&strip, &PlaybackDateSelectWidget::SignalGoToday);
        strip.OnGoToday();
        QCOMPARE(today.count(), 1);
        QCOMPARE(selected.count(), 1);
        QCOMPARE(strip.DayButtons().at(0)->GetDate(), QDate(2027, 1, 10));
    }
};

QTEST_MAIN(DateWidgetsTest)
#include "DateWidgetsTest.moc"
