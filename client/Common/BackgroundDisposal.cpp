#include "Common/BackgroundDisposal.h"

#include <QThreadPool>

namespace BackgroundDisposal {

namespace {

QThreadPool& Pool()
{
    static QThreadPool pool;
    static const bool sized = [] {
        pool.setMaxThreadCount(1);  // one thread: jobs end in the order they came
        return true;
    }();
    (void)sized;
    return pool;
}

}  // namespace

void Post(std::function<void()> job)
{
    Pool().start(std::move(job));
}

void WaitIdle()
{
    Pool().waitForDone();
}

}  // namespace BackgroundDisposal
