#pragma once
// The content widget of the notification pop-up: paints the card of the shown message through
// its owner (MessageNotification::PaintContent); without an owner it paints nothing.
// GUI thread only.
#include <QWidget>

class MessageNotification;

class MessageNotifyDraw : public QWidget {
    Q_OBJECT
public:
    explicit MessageNotifyDraw(QWidget* parent = nullptr);
    ~MessageNotifyDraw() override;

    void SetOwner(MessageNotification* owner);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    MessageNotification* m_pOwner = nullptr;
};
