#pragma once
// The program's native event filter. On Windows it kept accessibility queries away from the
// widgets; here every native event passes (accessibility stays on). GUI thread.
#include <QAbstractNativeEventFilter>

class MyFilter : public QAbstractNativeEventFilter {
public:
    ~MyFilter() override;
    // Always false: nothing is swallowed.
    bool nativeEventFilter(const QByteArray& eventType, void* message, long* result) override;
};
