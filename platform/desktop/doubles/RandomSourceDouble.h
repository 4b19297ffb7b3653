#pragma once
// Test double of desktop::RandomSource: fills with a fixed byte pattern (repeated), or fails
// on demand; counts the calls. Any thread.
#include "desktop/RandomSource.h"

#include <QByteArray>
#include <QMutex>

namespace desktop {

class RandomSourceDouble : public RandomSource {
public:
    // An empty pattern fills zeros.
    explicit RandomSourceDouble(QByteArray pattern = QByteArray(), bool succeed = true);

    bool Fill(void* buf, size_t n) override;

    void SetPattern(const QByteArray& pattern);
    void SetSucceed(bool succeed);
    int Calls() const;

private:
    mutable QMutex m_lock;
    QByteArray m_pattern;
    bool m_bSucceed;
    int m_calls = 0;
};

}  // namespace desktop
