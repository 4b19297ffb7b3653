#pragma once
// Work split into slices that run at once: the calling thread takes the first slice while up to
// three threads of a pool kept for this take the others, and the call returns when every slice
// is done. Meant for short, pure work over data that nobody changes meanwhile (matching every
// channel name against a search text at a keystroke), so the caller's thread waits a fraction
// of the time. Any thread may call; the work runs on the caller's thread and the pool's.
#include <cstddef>
#include <functional>
#include <vector>

namespace ParallelSlices {

// How many pool threads work beside the caller: the machine's cores less one, at most three.
int Helpers();

// Splits the items [0, weights.size()) into at most Helpers() + 1 runs of neighbouring items of
// about equal total weight and calls work(begin, end) once for each run, the first on the
// calling thread; returns when every call has returned. Nothing is called for no items.
void Run(const std::vector<size_t>& weights, const std::function<void(size_t begin, size_t end)>& work);

// Where Run cuts: the begin of every run after the first, for `slices` runs (pure, for tests).
std::vector<size_t> Cuts(const std::vector<size_t>& weights, int slices);

}  // namespace ParallelSlices
