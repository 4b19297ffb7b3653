// The calendar: the month grid as a pure function, the popup's selection, navigation, Today,
// OK and the restore on hide, day marks and future days against the program's clock, and the
// cell colours as painted.
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStandardItemModel>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>
#include <QTimeEdit>
#include <cmath>
#include <memory>

#include "Common/AppClock.h"
#include "Common/CalendarGrid.h"
#include "Common/CalendarItemDelegate.h"
#include "Common/SingleCalendarWidget.h"
#include "KitTestSupport.h"

namespace {

// The program's clock held at noon of one day.
class DayClock : public AppClock {
public:
    // Members are initialised in the order they are declared, so m_now is set before Install makes
    // this clock visible to the program. Swapping the two fields would let a caller read an unset
    // time.
    explicit DayClock(const QDate& day)
        : m_now(QDateTime(day, QTime(12, 0)).toMSecsSinceEpoch())
        , m_previous(AppClock::Install(this))
    {
    }
    // Puts back the clock that was there before. Tests declare the DayClock ahead of the calendar,
    // so the calendar is destroyed first and keeps its fixed day to the end.
    ~DayClock() override { AppClock::Install(m_previous); }
    qint64 NowMs() const override { return m_now; }

private:
    qint64 m_now;
    AppClock* m_previous;
};

// Writes count cells from index from as "month-day" text. The index runs along the rows, row =
// index / 7 and column = index % 7, and from + count may not pass 42. The year is left out, so
// tests that need it ask Build directly.
QString Cells(int year, int month, int from, int count)
{
    const auto cells = CalendarGrid::Build(year, month);
    QStringList out;
    for (int i = from; i < from + count; ++i)
        out << QStringLiteral("%1-%2").arg(cells[i].month).arg(cells[i].day);
    return out.join(QLatin1Char(' '));
}

// Depends on the widget's object name. findChild returns null for a name it doesn't find and
// callers use the result as it is, so renaming the widget means changing this too.
QTableWidget* Grid(SingleCalendarWidget& calendar)
{
    return calendar.findChild<QTableWidget*>(QStringLiteral("tabWidgetCalendar"));
}

QPushButton* Button(SingleCalendarWidget& calendar, const char* name)
{
    return calendar.findChild<QPushButton*>(QString::fromLatin1(name));
}

// Clicks the cell at row, column as a person would.
void ClickCell(SingleCalendarWidget& calendar, int row, int column)
{
    // visualItemRect answers in viewport coordinates, so the click goes to the viewport and not to
    // the table, whose frame and headers would shift it. The calendar must be shown and laid out
    // first.
    QTableWidget* grid = Grid(calendar);
    const QRect cell = grid->visualItemRect(grid->item(row, column));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
}

// Rebuilds each selected cell's date from its year (role 200), its month (role 201) and its text,
// the day. The 27 in the top row of September 2024 thus comes back as 27 August and not 27
// September.
QList<QDate> Highlighted(SingleCalendarWidget& calendar)
{
    QList<QDate> dates;
    for (QTableWidgetItem* item : Grid(calendar)->selectedItems())
        dates << QDate(item->data(200).toInt(), item->data(201).toInt(), item->text().toInt());
    return dates;
}

// Folds year and month into one number, so September 2024 is 202409 and a single comparison covers
// both.
int ShownMonth(SingleCalendarWidget& calendar)
{
    int year = 0;
    int month = 0;
    calendar.GetShownMonth(year, month);
    return year * 100 + month;
}

// The contrast ratio of two colours as the web's accessibility guidelines define it (1 to 21).
double Contrast(const QColor& a, const QColor& b)
{
    // Undoes the gamma curve of each channel before weighting, because the ratio is about light
    // and not about the stored values. Green counts most and blue least.
    const auto luminance = [](const QColor& c) {
        const auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    const double la = luminance(a);
    const double lb = luminance(b);
    // The lighter colour goes on top whichever argument it was, so the order doesn't matter. White
    // against black gives 1.05 / 0.05 = 21, and the added 0.05 also keeps black from dividing by
    // zero.
    return (qMax(la, lb) + 0.05) / (qMin(la, lb) + 0.05);
}

}  // namespace

// Most tests fix the day with a DayClock, build a calendar, and then drive it through its slots or
// through real mouse clicks. What they check is read back from the getters, the signals and the
// table's cells.
class CalendarTest : public QObject {
    Q_OBJECT
    // The header's language comes from the settings: a sandbox keeps whatever settings the
    // machine's own data folder holds out of the test.
    std::unique_ptr<kit_test::SkinSandbox> m_sandbox;

private Q_SLOTS:
    // Runs once before the first test, so each calendar built later finds the sandbox in place.
    void initTestCase() { m_sandbox = std::make_unique<kit_test::SkinSandbox>(); }
    void cleanupTestCase() { m_sandbox.reset(); }

    void buildsTheMonthGrid()
    {
        // September 2024 begins on a Sunday: row 0 is the end of August.
        QCOMPARE(Cells(2024, 9, 0, 8), QStringLiteral("8-25 8-26 8-27 8-28 8-29 8-30 8-31 9-1"));
        // February 2015: 25-31 January, 1-28 February in rows 1 to 4, 1-7 March.
        QCOMPARE(Cells(2015, 2, 0, 7), QStringLiteral("1-25 1-26 1-27 1-28 1-29 1-30 1-31"));
        // February 2015 begins on a Sunday as well, and still gets a full row of the month before:
        // the 1st stands at cell 7, not 0. The 28th follows at 7 + 27 = 34, the last cell of row
        // 4.
        QCOMPARE(Cells(2015, 2, 7, 1), QStringLiteral("2-1"));
        QCOMPARE(Cells(2015, 2, 34, 1), QStringLiteral("2-28"));
        QCOMPARE(Cells(2015, 2, 35, 7), QStringLiteral("3-1 3-2 3-3 3-4 3-5 3-6 3-7"));
        // March 2025 begins on a Saturday: 23-28 February, 31 days up to cell 36, then 1-5 April.
        QCOMPARE(Cells(2025, 3, 0, 7), QStringLiteral("2-23 2-24 2-25 2-26 2-27 2-28 3-1"));
        // The 1st is at cell 6, so the 31st is at 6 + 30 = 36, and five days of April fill cells
        // 37 to 41.
        QCOMPARE(Cells(2025, 3, 36, 6), QStringLiteral("3-31 4-1 4-2 4-3 4-4 4-5"));
        // Across the year's ends.
        QCOMPARE(Cells(2024, 1, 0, 1), QStringLiteral("12-31"));
        QCOMPARE(CalendarGrid::Build(2024, 1)[0].year, 2023);
        // December 2023 begins on a Friday, cell 5, so the 31st is at cell 35 and the last cell is
        // 6 January of the next year.
        QCOMPARE(CalendarGrid::Build(2023, 12)[41].year, 2024);
        // Newest day first, with the given day included. The range crosses the end of a leap
        // February, so 29 February must be in it.
        QCOMPARE(CalendarGrid::SevenDaysUntil(QDate(2024, 3, 3)),
                 (QVector<QDate>{QDate(2024, 3, 3), QDate(2024, 3, 2), QDate(2024, 3, 1), QDate(2024, 2, 29),
                                 QDate(2024, 2, 28), QDate(2024, 2, 27), QDate(2024, 2, 26)}));
    }

    void showsRangesWeeksAndSevenDays()
    {
        DayClock clock(QDate(2024, 9, 20));
        SingleCalendarWidget calendar;
        calendar.SetDate(QDate(2024, 9, 11));
        QDate first;
        QDate last;
        calendar.GetShownRange(first, last);
        // The range is that of the whole grid and not of the month: 7 days of August, 30 of
        // September and 5 of October make the 42 cells.
        QCOMPARE(first, QDate(2024, 8, 25));
        QCOMPARE(last, QDate(2024, 10, 5));
        // Starts with a stray date to show that GetSelectedWeek replaces what the vector held: the
        // size is 7 afterwards, where GetSevenDaysUntil below ends with 8.
        QVector<QDate> week{QDate(2000, 1, 1)};
        calendar.GetSelectedWeek(week);
        QCOMPARE(week.size(), 7);
        // The week runs from Sunday to Saturday, and 11 September 2024 is a Wednesday, hence the
        // 8th to the 14th.
        QCOMPARE(week.first(), QDate(2024, 9, 8));
        QCOMPARE(week.last(), QDate(2024, 9, 14));
        QVector<QDate> days{QDate(2000, 1, 1)};
        calendar.GetSevenDaysUntil(QDate(2024, 3, 3), &days);
        QCOMPARE(days.size(), 8);  // appended, not cleared
        QCOMPARE(days.last(), QDate(2024, 2, 26));
        QDate selected;
        QCOMPARE(calendar.GetSelectedDate(selected), 0);
        QCOMPARE(selected, QDate(2024, 9, 11));
        QCOMPARE(calendar.findChild<QLabel*>(QStringLiteral("lblDate"))->text(), QStringLiteral("Sep 2024"));
    }

    void picksADayOfTheMonthBefore()
    {
        DayClock clock(QDate(2024, 9, 20));
        SingleCalendarWidget calendar;
        // Attached before SetDate, so the count of 0 further down also shows that setting a date
        // from code doesn't announce a range.
        QSignalSpy range(&calendar, &SingleCalendarWidget::SignalDateTimeRangeChanged);
        calendar.SetDate(QDate(2024, 9, 11));
        calendar.show();
        QVERIFY(QTest::qWaitForWindowExposed(&calendar));
        ClickCell(calendar, 0, 2);  // 27 August
        QCOMPARE(Highlighted(calendar), QList<QDate>{QDate(2024, 8, 27)});
        // A click on a day of the month before only selects it. The grid stays on September and
        // nothing is announced until OK commits the day, closes the popup and turns to August.
        QCOMPARE(ShownMonth(calendar), 202409);
        QVERIFY(calendar.isVisible());
        QCOMPARE(range.count(), 0);
        QTest::mouseClick(Button(calendar, "btnOK"), Qt::LeftButton);
        QCOMPARE(range.count(), 1);
        QVERIFY(!calendar.isVisible());
        QCOMPARE(ShownMonth(calendar), 202408);
        QDate date;
        calendar.GetDate(date);
        QCOMPARE(date, QDate(2024, 8, 27));
        QDateTime start;
        QDateTime end;
        calendar.GetDateTimeRange(start, end);
        QCOMPARE(start, QDateTime(QDate(2024, 8, 27), QTime(0, 0)));
        // With the time fields left alone, the range is the whole day, up to its last second.
        QCOMPARE(end, QDateTime(QDate(2024, 8, 27), QTime(23, 59, 59)));
    }

    void navigationKeepsTheCommittedDay()
    {
        DayClock clock(QDate(2025, 6, 1));
        SingleCalendarWidget calendar;
        calendar.SetDate(QDate(2025, 3, 15));
        calendar.OnNextMonth();
        // The April grid begins at 30 March, so 15 March isn't on it and nothing is highlighted.
        // Coming back finds the day again because SetDate committed it.
        QVERIFY(Highlighted(calendar).isEmpty());
        calendar.OnPreviewMonth();
        QCOMPARE(Highlighted(calendar), QList<QDate>{QDate(2025, 3, 15)});

        // A day picked after SetDate: navigating away and back shows no highlight, yet OK
        // commits the picked day.
        calendar.show();
        QVERIFY(QTest::qWaitForWindowExposed(&calendar));
        // Commits the 10th, so that the 15th clicked next is picked but not committed, unlike in
        // the first half.
        calendar.SetDate(QDate(2025, 3, 10));
        ClickCell(calendar, 2, 6);  // 15 March 2025
        QCOMPARE(Highlighted(calendar), QList<QDate>{QDate(2025, 3, 15)});
        calendar.OnNextMonth();
        calendar.OnPreviewMonth();
        // Neither day is highlighted now: the pick of the 15th has replaced the 10th, but isn't
        // committed yet.
        QVERIFY(Highlighted(calendar).isEmpty());
        QTest::mouseClick(Button(calendar, "btnOK"), Qt::LeftButton);
        QDate date;
        calendar.GetDate(date);
        QCOMPARE(date, QDate(2025, 3, 15));
        QDate none(1999, 1, 1);
        // Moves on to April, where no day is selected. GetSelectedDate then returns -1 and leaves
        // its argument alone, and the range comes back as two invalid times.
        calendar.OnNextMonth();
        QCOMPARE(calendar.GetSelectedDate(none), -1);
        QCOMPARE(none, QDate(1999, 1, 1));
        QDateTime start;
        QDateTime end;
        calendar.GetDateTimeRange(start, end);
        QVERIFY(!start.isValid());
        QVERIFY(!end.isValid());
    }

    void hidingReturnsToTheSelectedMonth()
    {
        DayClock clock(QDate(2025, 6, 1));
        SingleCalendarWidget calendar;
        calendar.SetEmitMonthChanged(true);
        QSignalSpy months(&calendar, &SingleCalendarWidget::SignalMonthChanged);
        calendar.SetDate(QDate(2025, 3, 15));
        calendar.show();
        // The first of the two signals counted below. Hiding without OK goes back to March and
        // sends the second; SetDate, called with the spy already attached, sends none.
        calendar.OnPreviewMonth();
        QCOMPARE(ShownMonth(calendar), 202502);
        calendar.hide();
        QCOMPARE(ShownMonth(calendar), 202503);
        QCOMPARE(months.count(), 2);
        QCOMPARE(months.last(), (QList<QVariant>{2025, 3}));
        QDate first;
        QDate last;
        calendar.GetShownRange(first, last);
        // The grid itself must have been rebuilt for March, not just the month that is reported.
        QCOMPARE(first, QDate(2025, 2, 23));

        // Never a day selected: nothing to return to, the grid stays where it was.
        SingleCalendarWidget fresh;
        fresh.show();
        fresh.OnNextMonth();
        fresh.OnNextMonth();
        fresh.hide();
        // It opened on the clock's month, June 2025, and two steps forward make August.
        QCOMPARE(ShownMonth(fresh), 202508);
        QDate empty;
        fresh.GetDate(empty);
        QVERIFY(empty.isNull());
    }

    void navigatesBetween1989And2048()
    {
        DayClock clock(QDate(2025, 6, 1));
        SingleCalendarWidget calendar;
        QSignalSpy months(&calendar, &SingleCalendarWidget::SignalMonthChanged);
        calendar.SetDate(QDate(2048, 12, 1));
        // December 2048 is the last month, so the step is ignored; January 1989 is the first in
        // the same way. The case of December 2047 shows that crossing a year inside the limits
        // still works.
        calendar.OnNextMonth();
        QCOMPARE(ShownMonth(calendar), 204812);
        calendar.SetDate(QDate(1989, 1, 1));
        calendar.OnPreviewMonth();
        QCOMPARE(ShownMonth(calendar), 198901);
        calendar.SetDate(QDate(2047, 12, 1));
        calendar.OnNextMonth();
        QCOMPARE(ShownMonth(calendar), 204801);
        QCOMPARE(months.count(), 0);  // not asked to tell
        calendar.SetEmitMonthChanged(true);
        QVERIFY(calendar.IsEmitMonthChanged());
        calendar.OnPreviewMonth();
        QCOMPARE(months.count(), 1);
        QCOMPARE(months.first(), (QList<QVariant>{2047, 12}));
    }

    void goesToTodayFromTheClock()
    {
        DayClock clock(QDate(2026, 1, 15));
        SingleCalendarWidget calendar;
        calendar.SetEmitMonthChanged(true);
        QSignalSpy months(&calendar, &SingleCalendarWidget::SignalMonthChanged);
        QPushButton* today = Button(calendar, "btnToday");
        QVERIFY(!today->isEnabled());  // the committed day is today
        // SetDate sends no month signal even with signals switched on, so the single one counted
        // below belongs to OnGoToday.
        calendar.SetDate(QDate(2025, 11, 3));
        QVERIFY(today->isEnabled());
        calendar.OnGoToday();
        QCOMPARE(Highlighted(calendar), QList<QDate>{QDate(2026, 1, 15)});
        // The jump from November to January tells the new month once and doesn't report December
        // on the way.
        QCOMPARE(months.count(), 1);
        QCOMPARE(months.first(), (QList<QVariant>{2026, 1}));
        QVERIFY(!today->isEnabled());
        // Called as a slot, since the button is disabled by now and would swallow a click. The
        // month doesn't change, so no second signal may come.
        calendar.OnGoToday();
        QCOMPARE(months.count(), 1);
    }

    void disablesDaysAfterToday()
    {
        DayClock clock(QDate(2026, 1, 15));
        SingleCalendarWidget calendar;
        calendar.SetFutureDateEnabled(false);
        calendar.SetDate(QDate(2026, 1, 10));
        QTableWidget* grid = Grid(calendar);
        // Walks all 42 cells and rebuilds each date from its roles, so the days of December and
        // February are judged by their real month. Today itself stays enabled.
        for (int i = 0; i < 42; ++i) {
            QTableWidgetItem* item = grid->item(i / 7, i % 7);
            const QDate date(item->data(200).toInt(), item->data(201).toInt(), item->text().toInt());
            QCOMPARE(bool(item->flags() & Qt::ItemIsEnabled), date <= QDate(2026, 1, 15));
        }
        QVERIFY(!(grid->item(5, 6)->flags() & Qt::ItemIsEnabled));  // 7 February
        calendar.SetFutureDateEnabled(true);
        calendar.show();
        QVERIFY(grid->item(5, 6)->flags() & Qt::ItemIsEnabled);
    }

    void refusesARangeShorterThanAMinute_data()
    {
        // The limit is one full minute: equal times are refused as well as reversed ones, and
        // 10:00 to 10:01 is the shortest range accepted here.
        QTest::addColumn<QTime>("start");
        QTest::addColumn<QTime>("end");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("equal") << QTime(10, 0) << QTime(10, 0) << false;
        QTest::newRow("end before start") << QTime(10, 0) << QTime(9, 59) << false;
        QTest::newRow("one minute") << QTime(10, 0) << QTime(10, 1) << true;
    }
    void refusesARangeShorterThanAMinute()
    {
        QFETCH(QTime, start);
        QFETCH(QTime, end);
        QFETCH(bool, accepted);
        DayClock clock(QDate(2025, 6, 1));
        // Has to exist before OK is pressed, as it collects the toasts the checks below read.
        kit_test::ScriptedPresenter prompts;
        SingleCalendarWidget calendar;
        QSignalSpy range(&calendar, &SingleCalendarWidget::SignalDateTimeRangeChanged);
        calendar.SetDate(QDate(2025, 5, 20));
        calendar.findChild<QTimeEdit*>(QStringLiteral("teStart"))->setTime(start);
        calendar.findChild<QTimeEdit*>(QStringLiteral("teEnd"))->setTime(end);
        calendar.show();
        calendar.OnBtnOK();
        // Refusal and acceptance are exact opposites: a refused range sends no signal, leaves the
        // popup open and shows one toast, while an accepted one sends the signal, closes and shows
        // none.
        QCOMPARE(range.count(), accepted ? 1 : 0);
        QCOMPARE(calendar.isVisible(), !accepted);
        QCOMPARE(prompts.toasts.size(), accepted ? 0 : 1);
        if (!accepted) {
            QCOMPARE(prompts.toasts.first().text, QStringLiteral("End time must greater than start time"));
            QVERIFY(!prompts.toasts.first().success);
            QCOMPARE(prompts.toasts.first().parent, &calendar);
            QCOMPARE(prompts.toasts.first().startY, -1);
        }
        // Cancel keeps what was typed.
        calendar.show();
        calendar.OnBtnCancel();
        // Holds for refused input too: in the row "end before start" the field still reads 9:59
        // after Cancel.
        QCOMPARE(calendar.findChild<QTimeEdit*>(QStringLiteral("teEnd"))->time(), end);
    }

    void marksDays()
    {
        DayClock clock(QDate(2024, 10, 1));
        SingleCalendarWidget calendar;
        calendar.SetDate(QDate(2024, 9, 11));
        // 26 August is the Monday of row 0, so a mark also reaches a day of the neighbouring month
        // when the grid shows it. It is kept in the cell's Qt::UserRole, the role the delegate
        // test below sets.
        QVERIFY(calendar.SetDayMark(2024, 8, 26, true));
        QTableWidget* grid = Grid(calendar);
        QVERIFY(grid->item(0, 1)->data(Qt::UserRole).toBool());
        QVERIFY(calendar.SetDayMark(2030, 1, 1, true));  // not on the grid: nothing changes
        int marked = 0;
        for (int i = 0; i < 42; ++i)
            marked += grid->item(i / 7, i % 7)->data(Qt::UserRole).toBool() ? 1 : 0;
        QCOMPARE(marked, 1);
        calendar.SetDayMark(2024, 9, 12, true);
        // Clears one day only, at row 2, column 4. The mark of 26 August is still there, which
        // gives ClearDayMarks something to remove.
        calendar.ClearDayMark(2024, 9, 12);
        QVERIFY(!grid->item(2, 4)->data(Qt::UserRole).toBool());
        calendar.ClearDayMarks();
        for (int i = 0; i < 42; ++i)
            QVERIFY(!grid->item(i / 7, i % 7)->data(Qt::UserRole).toBool());
    }

    void paintsTheCellColours_data()
    {
        // Selection outranks the mark: a day that is both gets the white number on the circle and
        // not the blue number of a marked day.
        QTest::addColumn<bool>("selected");
        QTest::addColumn<bool>("marked");
        QTest::addColumn<QColor>("text");
        QTest::addColumn<bool>("circle");
        QTest::newRow("plain") << false << false << QColor(QStringLiteral("#444444")) << false;
        QTest::newRow("marked") << false << true << QColor(QStringLiteral("#2354ff")) << false;
        QTest::newRow("selected") << true << false << QColor(QStringLiteral("#ffffff")) << true;
        QTest::newRow("selected and marked") << true << true << QColor(QStringLiteral("#ffffff")) << true;
    }
    void paintsTheCellColours()
    {
        QFETCH(bool, selected);
        QFETCH(bool, marked);
        QFETCH(QColor, text);
        QFETCH(bool, circle);
        // A model of one cell stands in for the calendar, so the delegate is tested alone. The
        // mark reaches it through the model and the selection through the option's state.
        QStandardItemModel model(1, 1);
        model.setData(model.index(0, 0), 27, Qt::DisplayRole);
        model.setData(model.index(0, 0), marked, Qt::UserRole);
        CalendarItemDelegate delegate;
        QStyleOptionViewItem option;
        option.rect = QRect(0, 0, 36, 30);
        option.state = QStyle::State_Enabled | (selected ? QStyle::State_Selected : QStyle::State_None);
        // Large and bold, so the strokes are wide enough to have pixels wholly in the text colour;
        // thin ones could be nothing but blended edges.
        QFont bold;
        bold.setPixelSize(20);
        bold.setBold(true);
        option.font = bold;
        QImage image(36, 30, QImage::Format_ARGB32);
        // Starting transparent lets the corner check below tell an unpainted pixel from one
        // painted white.
        image.fill(Qt::transparent);
        QPainter painter(&image);
        delegate.paint(&painter, option, model.index(0, 0));
        painter.end();
        // Counts pixels by colour with the alpha forced to opaque, because QColor::rgb() used for
        // the look-up is opaque too and would otherwise miss softened edges.
        QHash<QRgb, int> colours;
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 36; ++x)
                ++colours[image.pixel(x, y) | 0xff000000u];
        // The text's solid pixels are in its colour; the circle fills the cell's middle.
        QVERIFY2(colours.value(text.rgb()) > 5, qPrintable(text.name()));
        // Sampled halfway across the 36 pixels and near the top, where the circle reaches but the
        // corner at (1, 1) stays free. A fill of the whole cell would pass here and fail the
        // corner check.
        QCOMPARE(QColor(image.pixel(18, 3)) == QColor(QStringLiteral("#2354ff")), circle);
        QCOMPARE(qAlpha(image.pixel(1, 1)), 0);
        // Readable: at least 4.5:1 against what lies behind the number (the circle, or the
        // calendar's white).
        const QColor behind(circle ? QStringLiteral("#2354ff") : QStringLiteral("#ffffff"));
        // White on the blue circle and blue on white give the same ratio, about 5.5, and the plain
        // grey on white about 9.7. A lighter blue would lower both uses of it at once.
        QVERIFY2(Contrast(text, behind) >= 4.5, qPrintable(QString::number(Contrast(text, behind))));
    }

    void paintsTheSelectedDayAsACircle()
    {
        DayClock clock(QDate(2024, 10, 1));
        SingleCalendarWidget calendar;
        calendar.SetDate(QDate(2024, 9, 11));
        calendar.SetDayMark(2024, 9, 20, true);
        calendar.show();
        QVERIFY(QTest::qWaitForWindowExposed(&calendar));
        const QImage image = kit_test::Shot(&calendar, "SingleCalendarWidget");
        QTableWidget* grid = Grid(calendar);
        const QRect cell = grid->visualItemRect(grid->item(2, 3));  // 11 September
        // The picture is of the whole calendar while the cell's rectangle is in viewport
        // coordinates, so the point has to be mapped. The offset is the one used in the delegate
        // test.
        const QPoint inCell = grid->viewport()->mapTo(&calendar, cell.topLeft() + QPoint(18, 3));
        QCOMPARE(QColor(image.pixel(inCell)), QColor(QStringLiteral("#2354ff")));
        const QRect other = grid->visualItemRect(grid->item(2, 4));
        // 12 September is neither selected nor marked, so the same spot in it must not be blue;
        // this shows that the circle belongs to the selected day alone.
        QVERIFY(QColor(image.pixel(grid->viewport()->mapTo(&calendar, other.topLeft() + QPoint(18, 3)))) !=
                QColor(QStringLiteral("#2354ff")));
    }
};

// Widgets need a full QApplication, which this macro creates before the tests run.
QTEST_MAIN(CalendarTest)
#include "CalendarTest.moc"
