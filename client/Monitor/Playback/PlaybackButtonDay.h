#pragma once
// PlaybackButtonDay: one day of the week strip: a checkable button with the day of the month,
// the weekday under it ("MON" ... "SUN") and, when the day has records, a small mark beside the
// button. The mark picture belongs to the strip; the button only draws it. GUI thread only.
#include <QDate>
#include <QWidget>

namespace Ui {
class PlaybackButtonDay;
}
class QImage;
class QLabel;
class QPushButton;

class PlaybackButtonDay : public QWidget {
    Q_OBJECT
public:
    explicit PlaybackButtonDay(QWidget* parent = nullptr);
    ~PlaybackButtonDay() override;

    void SetDate(const QDate& date);
    QDate GetDate() const { return m_date; }
    // Stores the flag and repaints.
    void SetMarked(bool marked);
    bool IsMarked() const { return m_bMarked; }
    void SetChecked(bool checked);
    bool IsChecked() const;
    // The picture drawn as the record mark (not owned; may be null). No repaint.
    void SetMarkImage(const QImage* image);
    // "MON" ... "SUN" (translated) for a day; "SUN" for an invalid day.
    static QString GetWeekText(const QDate& date);

    QPushButton* DayButton() const;
    QLabel* WeekLabel() const;
    // Where the record mark is drawn, in the widget's coordinates.
    QRect MarkRect() const;

signals:
    void SignalClicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    Ui::PlaybackButtonDay* ui;
    QDate m_date;
    bool m_bMarked = false;
    const QImage* m_pMarkImage = nullptr;
};
