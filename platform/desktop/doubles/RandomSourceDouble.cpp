/*
 * Serves Fill from a repeated pattern, with the pattern, the result and the call count guarded by
 * one lock.
 */
#include "RandomSourceDouble.h"

#include <QMutexLocker>

#include <cstring>
#include <utility>

namespace desktop {

RandomSourceDouble::RandomSourceDouble(QByteArray pattern, bool succeed)
    : m_pattern(std::move(pattern)), m_bSucceed(succeed)
{
}

bool RandomSourceDouble::Fill(void* buf, size_t n)
{
    QMutexLocker lock(&m_lock);
    ++m_calls;
    // A request for zero bytes succeeds even with a null buffer or a failing result set, and is
    // still counted.
    if (n == 0)
        return true;
    if (!buf || !m_bSucceed)
        return false;
    auto* out = static_cast<unsigned char*>(buf);
    // Handled apart because the modulo below would otherwise divide by zero.
    if (m_pattern.isEmpty()) {
        memset(out, 0, n);
        return true;
    }
    const size_t size = static_cast<size_t>(m_pattern.size());
    // Pattern AB with n = 5 gives ABABA.
    for (size_t i = 0; i < n; ++i)
        out[i] = static_cast<unsigned char>(m_pattern[static_cast<int>(i % size)]);
    return true;
}

void RandomSourceDouble::SetPattern(const QByteArray& pattern)
{
    QMutexLocker lock(&m_lock);
    m_pattern = pattern;
}

void RandomSourceDouble::SetSucceed(bool succeed)
{
    QMutexLocker lock(&m_lock);
    m_bSucceed = succeed;
}

int RandomSourceDouble::Calls() const
{
    QMutexLocker lock(&m_lock);
    return m_calls;
}

}  // namespace desktop
