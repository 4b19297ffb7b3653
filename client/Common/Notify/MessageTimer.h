#pragma once
// The retry of one picture download of the notification pop-up: after Start(seconds) it asks,
// by SignalReGetPicture(url), for the picture again. The pop-up owns it and deletes it when an
// answer for its address arrives, so the picture is asked for once more at most. GUI thread.
#include <QObject>
#include <QString>

class QTimer;

class MessageTimer : public QObject {
    Q_OBJECT
public:
    explicit MessageTimer(QString strUrl);
    ~MessageTimer() override;

    void Start(int iSeconds);
    void Stop();
    const QString& Url() const { return m_strUrl; }
    QTimer* Timer() const { return m_pTimer; }

Q_SIGNALS:
    void SignalReGetPicture(QString strUrl);

public Q_SLOTS:
    void OnTimeOut();

private:
    QString m_strUrl;
    QTimer* m_pTimer = nullptr;
};
