#pragma once
// A user event (QEvent::User + 1) carrying five values, posted by QCommon::PostUIEvent.
// Made on any thread, delivered on the receiver's.
#include <QEvent>

class QGRTUIEvent : public QEvent {
public:
    static constexpr QEvent::Type kType = static_cast<QEvent::Type>(QEvent::User + 1);

    QGRTUIEvent(int iValue1, int iValue2, int iValue3, int iValue4, int iValue5)
        : QEvent(kType), m_iValue1(iValue1), m_iValue2(iValue2), m_iValue3(iValue3), m_iValue4(iValue4),
          m_iValue5(iValue5)
    {
    }

    int m_iValue1;
    int m_iValue2;
    int m_iValue3;
    int m_iValue4;
    int m_iValue5;
};
