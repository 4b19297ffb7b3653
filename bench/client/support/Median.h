#pragma once
// Median: the figure a benchmark prints for its repeated samples. Header only; any thread.
#include <algorithm>
#include <cstddef>
#include <vector>

// The middle of values (the mean of the two middle ones for an even count); whenEmpty when
// there are none.
template <typename T>
T Median(std::vector<T> values, T whenEmpty = T())
{
    if (values.empty())
        return whenEmpty;
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}
