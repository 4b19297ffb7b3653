/*
 * Shows one month as a grid of day cells together with a start and an end time. It keeps three
 * things apart: the shown month, the selected date, and the committed day set by SetDate. Refresh
 * rebuilds the cells from these fields, and navigation, SetDate and showing the widget all go
 * through it. Each cell stores its own year and month, so days of neighbouring months turn back
 * into correct dates. The selection signal is disconnected while Refresh changes the grid, which
 * keeps those changes out of the selected date.
 */
#include "Common/SingleCalendarWidget.h"

#include <QHeaderView>
#include <QHideEvent>
#include <QShowEvent>

#include "Common/AppClock.h"
#include "Common/CalendarGrid.h"
#include "Common/CalendarItemDelegate.h"
#include "Common/QCommon.h"
#include "Common/ToastParam.h"
#include "System/QSystem.h"
#include "ui_SingleCalendarWidget.h"

namespace {

// Only marked for translation here; Refresh translates the entry it needs, so the table can be
// built before any translator is installed.
const char* const kMonthNames[] = {
    QT_TRANSLATE_NOOP("SingleCalendarWidget", "Jan"), QT_TRANSLATE_NOOP("SingleCalendarWidget", "Feb"),
    QT_TRANSLATE_NOOP("SingleCalendarWidget", "Mar"), QT_TRANSLATE_NOOP("SingleCalendarWidget", "Apr"),
    QT_TRANSLATE_NOOP("SingleCalendarWidget", "May"), QT_TRANSLATE_NOOP("SingleCalendarWidget", "Jun"),
    QT_TRANSLATE_NOOP("SingleCalendarWidget", "Jul"), QT_TRANSLATE_NOOP("SingleCalendarWidget", "Aug"),
    QT_TRANSLATE_NOOP("SingleCalendarWidget", "Sep"), QT_TRANSLATE_NOOP("SingleCalendarWidget", "Oct"),
    QT_TRANSLATE_NOOP("SingleCalendarWidget", "Nov"), QT_TRANSLATE_NOOP("SingleCalendarWidget", "Dec"),
};

// These years limit the two month buttons, from January of the first to December of the last;
// SetDate does not check them.
constexpr int kFirstYear = 1989;
constexpr int kLastYear = 2048;

}  // namespace

SingleCalendarWidget::SingleCalendarWidget(QWidget* parent)
    : QFrame(parent)
    , ui(new Ui::SingleCalendarWidget)
{
    ui->setupUi(this);
    // Private-use characters: they show as icons only in a font that has glyphs for them.
    ui->btnMonthPre->setText(QString(QChar(0xE6C4)));
    ui->btnMonthNext->setText(QString(QChar(0xE694)));

    QTableWidget* grid = ui->tabWidgetCalendar;
    m_pDelegate = new CalendarItemDelegate(grid);
    grid->setItemDelegate(m_pDelegate);
    grid->setFrameShape(QFrame::NoFrame);
    grid->horizontalHeader()->hide();
    grid->verticalHeader()->hide();
    grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setFocusPolicy(Qt::NoFocus);
    grid->setMouseTracking(true);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setColumnCount(CalendarGrid::kColumns);
    grid->setRowCount(CalendarGrid::kRows);
    for (int c = 0; c < CalendarGrid::kColumns; ++c)
        grid->setColumnWidth(c, 36);
    for (int r = 0; r < CalendarGrid::kRows; ++r)
        grid->setRowHeight(r, 30);
    // The items are made once and refilled by each Refresh. Cell hands them out without a null
    // check, so every position must be filled before the first Refresh.
    for (int i = 0; i < CalendarGrid::kCells; ++i)
        grid->setItem(i / CalendarGrid::kColumns, i % CalendarGrid::kColumns, new QTableWidgetItem);

    ConnectSelection(true);
    connect(ui->btnMonthPre, &QToolButton::clicked, this, &SingleCalendarWidget::OnPreviewMonth);
    connect(ui->btnMonthNext, &QToolButton::clicked, this, &SingleCalendarWidget::OnNextMonth);
    connect(ui->btnOK, &QPushButton::clicked, this, &SingleCalendarWidget::OnBtnOK);
    connect(ui->btnCancel, &QPushButton::clicked, this, &SingleCalendarWidget::OnBtnCancel);
    connect(ui->btnToday, &QPushButton::clicked, this, &SingleCalendarWidget::OnGoToday);

    const QDate today = Today();
    // Opens on today's month and commits today, but does not touch the selected date.
    m_iShownYear = today.year();
    m_iShownMonth = today.month();
    m_iCommittedDay = today.day();
    ui->teStart->setTime(m_timeStart);
    ui->teEnd->setTime(m_timeEnd);
    Refresh();
}

SingleCalendarWidget::~SingleCalendarWidget()
{
    // The grid goes with the widget's children, after this object has stopped being a
    // SingleCalendarWidget: its last selection change must not reach this object.
    ConnectSelection(false);
    // Frees only the struct of pointers; the widgets it names are children and are deleted later
    // by Qt.
    delete ui;
}

QDate SingleCalendarWidget::Today()
{
    return AppClock::Instance().Now().date();
}

QTableWidgetItem* SingleCalendarWidget::Cell(int index) const
{
    return ui->tabWidgetCalendar->item(index / CalendarGrid::kColumns, index % CalendarGrid::kColumns);
}

QDate SingleCalendarWidget::CellDate(const QTableWidgetItem* item) const
{
    // The day is stored under DisplayRole; QTableWidgetItem keeps that and EditRole as one value,
    // so it can be read back here.
    return QDate(item->data(kYearRole).toInt(), item->data(kMonthRole).toInt(), item->data(Qt::EditRole).toInt());
}

// A plain switch, not a counter: after nested use, the first call with true connects again. The
// unique connection keeps repeated calls with true from running the slot twice.
void SingleCalendarWidget::ConnectSelection(bool on)
{
    if (on)
        connect(ui->tabWidgetCalendar, &QTableWidget::itemSelectionChanged, this,
                &SingleCalendarWidget::OnSelectionChanged, Qt::UniqueConnection);
    else
        disconnect(ui->tabWidgetCalendar, &QTableWidget::itemSelectionChanged, this,
                   &SingleCalendarWidget::OnSelectionChanged);
}

void SingleCalendarWidget::Refresh()
{
    const QDate today = Today();
    // Combines the committed day with the shown month. Where that day does not exist, such as 31
    // February, the date is invalid, differs from today and leaves the button enabled.
    ui->btnToday->setEnabled(QDate(m_iShownYear, m_iShownMonth, m_iCommittedDay) != today);
    // setSelected below would otherwise run OnSelectionChanged for half-filled cells and overwrite
    // the selected date.
    ConnectSelection(false);

    // An invalid date given to SetDate makes the month 0; the range check then yields an empty
    // name instead of reading outside the table.
    const QString monthName = m_iShownMonth >= 1 && m_iShownMonth <= 12
                                  ? tr(kMonthNames[m_iShownMonth - 1])
                                  : QString();
    if (QSystem::Instance()->LanguageCode == QLatin1String("zh_CN"))
        ui->lblDate->setText(QStringLiteral("%1%2").arg(m_iShownYear).arg(tr("Year")) + monthName);
    else
        ui->lblDate->setText(monthName + QLatin1Char(' ') + QString::number(m_iShownYear));

    const auto cells = CalendarGrid::Build(m_iShownYear, m_iShownMonth);
    for (int i = 0; i < CalendarGrid::kCells; ++i) {
        const CalendarGrid::Cell& cell = cells[i];
        QTableWidgetItem* item = Cell(i);
        item->setData(Qt::DisplayRole, cell.day);
        item->setData(kYearRole, cell.year);
        item->setData(kMonthRole, cell.month);
        item->setTextAlignment(Qt::AlignCenter);
        const bool shown = cell.year == m_iShownYear && cell.month == m_iShownMonth;
        // In the shown month the day number alone decides, so after a move from 15 March to April,
        // 15 April is highlighted until AfterNavigation removes it. Cells of other months need the
        // full date to match.
        const bool selected = shown ? cell.day == m_iSelDay
                                    : cell.year == m_iSelYear && cell.month == m_iSelMonth && cell.day == m_iSelDay;
        item->setSelected(selected);
        const bool future = QDate(cell.year, cell.month, cell.day) > today;
        if (future && !m_bFutureDateEnabled)
            item->setFlags(item->flags() & ~Qt::ItemIsEnabled);
        else
            item->setFlags(item->flags() | Qt::ItemIsEnabled);
    }
    ConnectSelection(true);
}

void SingleCalendarWidget::SetDate(const QDate& date)
{
    m_iShownYear = m_iSelYear = date.year();
    m_iShownMonth = m_iSelMonth = date.month();
    m_iCommittedDay = m_iSelDay = date.day();
    Refresh();
}

// Answers from the remembered selection, which survives paging to another month, while
// GetSelectedDate asks the grid and fails once no cell is highlighted.
int SingleCalendarWidget::GetDate(QDate& date) const
{
    date = QDate(m_iSelYear, m_iSelMonth, m_iSelDay);
    return 0;
}

int SingleCalendarWidget::GetSelectedDate(QDate& date) const
{
    const QList<QTableWidgetItem*> selected = ui->tabWidgetCalendar->selectedItems();
    if (selected.isEmpty())
        return -1;
    date = CellDate(selected.first());
    return 0;
}

void SingleCalendarWidget::GetDateTimeRange(QDateTime& start, QDateTime& end) const
{
    // Stays invalid when no cell is selected, and both results are then invalid too. Otherwise
    // start and end lie on the same day.
    QDate date;
    GetSelectedDate(date);
    start = QDateTime(date, ui->teStart->time(), Qt::LocalTime);
    end = QDateTime(date, ui->teEnd->time(), Qt::LocalTime);
}

void SingleCalendarWidget::SetTimeRange(const QTime& start, const QTime& end)
{
    ui->teStart->setTime(start);
    ui->teEnd->setTime(end);
}

void SingleCalendarWidget::GetShownMonth(int& year, int& month) const
{
    year = m_iShownYear;
    month = m_iShownMonth;
}

void SingleCalendarWidget::GetShownRange(QDate& first, QDate& last) const
{
    // The first and last cells may belong to the neighbouring months, so the range can be wider
    // than the shown month.
    first = CellDate(Cell(0));
    last = CellDate(Cell(CalendarGrid::kCells - 1));
}

void SingleCalendarWidget::GetSelectedWeek(QVector<QDate>& week) const
{
    week.clear();
    const QList<QTableWidgetItem*> selected = ui->tabWidgetCalendar->selectedItems();
    if (selected.isEmpty())
        return;
    // The week is the grid row of the selected cell; as each cell has its own date, it may run
    // across a month or year boundary.
    const int row = selected.first()->row();
    for (int c = 0; c < CalendarGrid::kColumns; ++c)
        week.append(CellDate(ui->tabWidgetCalendar->item(row, c)));
}

void SingleCalendarWidget::GetSevenDaysUntil(const QDate& date, QVector<QDate>* days) const
{
    // Appends to what the caller's list already holds, unlike GetSelectedWeek, which clears first.
    if (days)
        days->append(CalendarGrid::SevenDaysUntil(date));
}

// Looks for the date among the cells now shown; a date outside them changes nothing and still
// returns true. The mark belongs to the cell and Refresh does not reset it, so marks must be
// cleared and set again when the month changes.
bool SingleCalendarWidget::SetDayMark(int year, int month, int day, bool mark)
{
    for (int i = 0; i < CalendarGrid::kCells; ++i) {
        QTableWidgetItem* item = Cell(i);
        if (item->data(kYearRole).toInt() == year && item->data(kMonthRole).toInt() == month &&
            item->data(Qt::DisplayRole).toInt() == day)
            item->setData(Qt::UserRole, mark);
    }
    ui->tabWidgetCalendar->viewport()->update();
    return true;
}

void SingleCalendarWidget::ClearDayMark(int year, int month, int day)
{
    SetDayMark(year, month, day, false);
}

void SingleCalendarWidget::ClearDayMarks()
{
    for (int i = 0; i < CalendarGrid::kCells; ++i)
        Cell(i)->setData(Qt::UserRole, false);
    ui->tabWidgetCalendar->viewport()->update();
}

void SingleCalendarWidget::SetFutureDateEnabled(bool enabled)
{
    // Read only by Refresh, so cells already shown change at the next rebuild.
    m_bFutureDateEnabled = enabled;
}

void SingleCalendarWidget::SetEmitMonthChanged(bool emitChanged)
{
    m_bEmitMonthChanged = emitChanged;
}

void SingleCalendarWidget::SetReservedFlag(bool flag)
{
    m_bReserved = flag;
}

void SingleCalendarWidget::OnSelectionChanged()
{
    const QList<QTableWidgetItem*> selected = ui->tabWidgetCalendar->selectedItems();
    // An empty selection leaves the remembered date as it was, so GetDate and hideEvent can still
    // use it.
    if (!selected.isEmpty()) {
        const QTableWidgetItem* item = selected.first();
        m_iSelYear = item->data(kYearRole).toInt();
        m_iSelMonth = item->data(kMonthRole).toInt();
        m_iSelDay = item->data(Qt::EditRole).toInt();
    }
    ui->btnToday->setEnabled(QDate(m_iSelYear, m_iSelMonth, m_iSelDay) != Today());
    ui->tabWidgetCalendar->viewport()->update();
}

// Rebuilds the grid for the new month, then keeps the highlight only if the selected date is the
// committed day of that month. With 10 March set by SetDate, paging to April removes the highlight
// and paging back shows it again.
void SingleCalendarWidget::AfterNavigation()
{
    Refresh();
    if (m_iSelYear != m_iShownYear || m_iSelMonth != m_iShownMonth || m_iSelDay != m_iCommittedDay) {
        ConnectSelection(false);
        ui->tabWidgetCalendar->setCurrentItem(nullptr);
        ConnectSelection(true);
    }
    // Emitted after the rebuild, so a slot that asks for the shown range or sets marks already
    // meets the new month.
    if (m_bEmitMonthChanged)
        Q_EMIT SignalMonthChanged(m_iShownYear, m_iShownMonth);
}

void SingleCalendarWidget::OnNextMonth()
{
    if (m_iShownMonth == 12 && m_iShownYear >= kLastYear)
        return;
    CalendarGrid::NextMonth(m_iShownYear, m_iShownMonth, &m_iShownYear, &m_iShownMonth);
    AfterNavigation();
}

void SingleCalendarWidget::OnPreviewMonth()
{
    if (m_iShownMonth == 1 && m_iShownYear <= kFirstYear)
        return;
    CalendarGrid::PreviousMonth(m_iShownYear, m_iShownMonth, &m_iShownYear, &m_iShownMonth);
    AfterNavigation();
}

void SingleCalendarWidget::OnGoToday()
{
    const QDate today = Today();
    // Compared before SetDate, which overwrites the shown month.
    const bool monthChanges = today.year() != m_iShownYear || today.month() != m_iShownMonth;
    SetDate(today);
    if (m_bEmitMonthChanged && monthChanges)
        Q_EMIT SignalMonthChanged(today.year(), today.month());
}

void SingleCalendarWidget::OnBtnOK()
{
    // Needs a full minute: 10:00:00 to 10:00:59 gives 59 and is refused, 10:01:00 passes. An end
    // before the start gives a negative number and is refused too; the widget stays open.
    if (ui->teStart->time().secsTo(ui->teEnd->time()) < 60) {
        ToastParam_t toast;
        toast.parent = this;
        toast.text = tr("End time must greater than start time");
        toast.success = false;
        QCommon::ShowToast(toast);
        return;
    }
    QDate date;
    GetDate(date);
    // Commits the selected day and returns the grid to its month, so listeners of the signal below
    // find that day highlighted when they read the range.
    SetDate(date);
    Q_EMIT SignalDateTimeRangeChanged();
    hide();
}

void SingleCalendarWidget::OnBtnCancel()
{
    hide();
}

void SingleCalendarWidget::paintEvent(QPaintEvent* event)
{
    // Passes over QFrame's own painting, so no frame is drawn.
    QWidget::paintEvent(event);
}

void SingleCalendarWidget::showEvent(QShowEvent* event)
{
    QFrame::showEvent(event);
    // The day may have changed while the widget was hidden; this updates the Today button and the
    // days that count as future.
    Refresh();
}

void SingleCalendarWidget::hideEvent(QHideEvent* event)
{
    QFrame::hideEvent(event);
    // Nothing to return to before a day was ever selected.
    if (m_iSelYear == 0)
        return;
    // Reached when the user paged away and picked nothing: the grid goes back to the month of the
    // remembered date and highlights it again. After OK a cell is selected, so nothing changes
    // here.
    if (ui->tabWidgetCalendar->selectedItems().isEmpty() &&
        (m_iSelYear != m_iShownYear || m_iSelMonth != m_iShownMonth)) {
        m_iShownYear = m_iSelYear;
        m_iShownMonth = m_iSelMonth;
        m_iCommittedDay = m_iSelDay;
        Refresh();
        if (m_bEmitMonthChanged)
            Q_EMIT SignalMonthChanged(m_iShownYear, m_iShownMonth);
    }
}
