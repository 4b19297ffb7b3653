#include "Common/ParallelSlices.h"

#include <QSemaphore>
#include <QThread>
#include <QThreadPool>
#include <algorithm>
#include <numeric>

namespace ParallelSlices {

namespace {

QThreadPool& Pool()
{
    static QThreadPool pool;
    static const bool sized = [] {
        pool.setMaxThreadCount(std::max(1, Helpers()));
        return true;
    }();
    (void)sized;
    return pool;
}

}  // namespace

int Helpers()
{
    return std::clamp(QThread::idealThreadCount() - 1, 0, 3);
}

std::vector<size_t> Cuts(const std::vector<size_t>& weights, int slices)
{
    std::vector<size_t> cuts;
    const size_t count = weights.size();
    if (slices <= 1 || count <= 1)
        return cuts;
    const size_t total = std::accumulate(weights.begin(), weights.end(), size_t{0});
    size_t sum = 0;
    int next = 1;  // the run whose begin is looked for
    for (size_t i = 0; i < count && next < slices; ++i) {
        // Item i begins run `next` when its middle lies past the weight of the runs before that
        // one (every run keeps at least one item, a heavy item gets a run of its own).
        const size_t before = total * static_cast<size_t>(next) / static_cast<size_t>(slices);
        if (i > 0 && 2 * sum + weights[i] >= 2 * before) {
            cuts.push_back(i);
            ++next;
        }
        sum += weights[i];
    }
    return cuts;
}

void Run(const std::vector<size_t>& weights, const std::function<void(size_t begin, size_t end)>& work)
{
    const size_t count = weights.size();
    if (count == 0)
        return;
    std::vector<size_t> bounds = Cuts(weights, Helpers() + 1);
    bounds.insert(bounds.begin(), 0);
    bounds.push_back(count);
    const int others = static_cast<int>(bounds.size()) - 2;
    QSemaphore done;
    for (int run = 1; run <= others; ++run) {
        const size_t begin = bounds[static_cast<size_t>(run)];
        const size_t end = bounds[static_cast<size_t>(run) + 1];
        Pool().start([&work, &done, begin, end] {
            work(begin, end);
            done.release();
        });
    }
    work(bounds[0], bounds[1]);
    done.acquire(others);
}

}  // namespace ParallelSlices
