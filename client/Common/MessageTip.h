#pragma once
// MessageTip: a dark, half-transparent popup of 400 x 150 that shows one short instruction for
// two seconds and then hides itself. Its owner places and shows it; every hide emits SignalHide.
// GUI thread only.
#include <QWidget>

class MessageTip : public QWidget {
    Q_OBJECT
public:
    static constexpr int kShowMs = 2000;

    explicit MessageTip(QWidget* parent = nullptr);

    void SetText(const QString& text);
    QString Text() const { return m_strText; }

Q_SIGNALS:
    void SignalHide();

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QString m_strText;
};
