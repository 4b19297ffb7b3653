#pragma once
// TourRules: what one step of a tour shows. Pure functions; any thread.
#include <cstddef>
#include <vector>

namespace TourRules {

struct Step {
    // For each window 0..split-1: the index in the tour's channel list it opens, or -1 (the
    // window is closed).
    std::vector<int> windows;
    // The page shown by the next step.
    int iNextPage = 0;
};

// Page `iPage` of a list of `iChannels` channels shown `iSplit` at a time; after the last page
// the tour starts again at page 0. A split below 1 shows nothing.
Step Plan(int iChannels, int iSplit, int iPage);

}  // namespace TourRules
