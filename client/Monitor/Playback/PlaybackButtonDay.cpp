/*
 * Shows one day as a checkable button with its weekday, and paints a mark when the flag is set and
 * a loaded picture is present. Presses on the button and on the rest of the widget end in the same
 * SignalClicked, so the owner handles one signal and settles which day stays checked.
 */
#include "Monitor/Playback/PlaybackButtonDay.h"

#include <QImage>
#include <QMouseEvent>
#include <QPainter>

#include "ui_PlaybackButtonDay.h"

PlaybackButtonDay::PlaybackButtonDay(QWidget* parent) : QWidget(parent), ui(new Ui::PlaybackButtonDay)
{
    ui->setupUi(this);
    ui->btnDay->setCheckable(true);
    setFixedWidth(52);
    connect(ui->btnDay, &QPushButton::clicked, this, &PlaybackButtonDay::SignalClicked);
}

PlaybackButtonDay::~PlaybackButtonDay()
{
    delete ui;
}

void PlaybackButtonDay::SetDate(const QDate& date)
{
    m_date = date;
    ui->btnDay->setText(QString::number(date.day()));
    ui->labelWeek->setText(GetWeekText(date));
}

void PlaybackButtonDay::SetMarked(bool marked)
{
    m_bMarked = marked;
    update();
}

void PlaybackButtonDay::SetChecked(bool checked)
{
    ui->btnDay->setChecked(checked);
}

bool PlaybackButtonDay::IsChecked() const
{
    return ui->btnDay->isChecked();
}

// Only the address is kept, so the picture must live as long as the widget can paint.
void PlaybackButtonDay::SetMarkImage(const QImage* image)
{
    m_pMarkImage = image;
}

// Qt numbers Monday 1 to Sunday 7, so Friday 3 May 2024 gives 5 and "FRI".
QString PlaybackButtonDay::GetWeekText(const QDate& date)
{
    switch (date.isValid() ? date.dayOfWeek() : 7) {
    case 1:
        return tr("MON");
    case 2:
        return tr("TUE");
    case 3:
        return tr("WED");
    case 4:
        return tr("THU");
    case 5:
        return tr("FRI");
    case 6:
        return tr("SAT");
    default:
        return tr("SUN");
    }
}

QPushButton* PlaybackButtonDay::DayButton() const
{
    return ui->btnDay;
}

QLabel* PlaybackButtonDay::WeekLabel() const
{
    return ui->labelWeek;
}

QRect PlaybackButtonDay::MarkRect() const
{
    // Sizes of the button, not its place: the mark sits right of where the button's box ends.
    return QRect(ui->btnDay->width() + 2, ui->btnDay->height() - 10, 12, 12);
}

void PlaybackButtonDay::mousePressEvent(QMouseEvent* event)
{
    // buttons() holds every button down at the press, so a left press while another is held does
    // nothing. setChecked does not emit clicked, so SignalClicked goes out once.
    if (event->buttons() == Qt::LeftButton) {
        ui->btnDay->setChecked(true);
        emit SignalClicked();
    }
}

void PlaybackButtonDay::paintEvent(QPaintEvent*)
{
    if (!m_bMarked || !m_pMarkImage || m_pMarkImage->isNull())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter.drawImage(MarkRect(), *m_pMarkImage);
}
