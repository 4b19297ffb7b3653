/*
 * Joins the two calls of a start: Adopt runs before there is a log, so it parks a refusal in
 * s_refused, and Tell writes it out later.
 */
#include "System/UpdateStartedNotice.h"

#include "StartedChannel.h"
#include "vtl/DPrintLog.h"

std::string UpdateStartedNotice::s_refused;

void UpdateStartedNotice::Adopt()
{
    std::string why;
    // The fallback word matters: Tell takes an empty s_refused to mean that nothing was refused.
    if (updater::StartedChannel::Adopt(&why) == updater::StartedChannel::Adoption::kRefused)
        s_refused = why.empty() ? std::string("refused") : why;
}

void UpdateStartedNotice::Tell()
{
    if (!s_refused.empty()) {
        VTL_LOG("UpdateStartedNotice::Tell", 5, "the update helper's start channel was not taken: %s",
                s_refused.c_str());
        s_refused.clear();
    }
    if (!updater::StartedChannel::Pending())
        return;
    std::string why;
    if (updater::StartedChannel::Tell(&why))
        VTL_LOG("UpdateStartedNotice::Tell", 4, "told the update helper that the program started");
    else
        VTL_LOG("UpdateStartedNotice::Tell", 5, "the update helper could not be told that the program started: %s",
                why.c_str());
}
