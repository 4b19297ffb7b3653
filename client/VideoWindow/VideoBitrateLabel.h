#pragma once
// VideoBitrateLabel: the floating bit-rate text of a cell ("<n>KB/s", 100 x 20), opened from
// the bit-rate button of its title bar. Its one-second tick runs for its whole life; only a
// visible label takes the new rate as its text, a hidden one keeps the old text.
// GUI thread only.
#include <QString>
#include <QWidget>

#include "VideoWindow/RateSamples.h"

class QTimer;

class VideoBitrateLabel : public QWidget {
    Q_OBJECT
public:
    explicit VideoBitrateLabel(QWidget* parent);
    void AddReceivedBytes(int iBytes) { m_samples.AddBytes(iBytes); }
    QString Text() const { return m_strText; }
    int PendingBytes() const { return m_samples.Counter(); }

public Q_SLOTS:
    void OnTimeOut();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    RateSamples m_samples;
    QString m_strText;
    QTimer* m_pTimer = nullptr;
};
