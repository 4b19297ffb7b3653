#pragma once
// Random bytes and random letters-and-digits, from the system's random source.
// Any thread. The source is replaceable for tests (SetRandomSource).
#include <cstddef>

namespace desktop {
class RandomSource;
}

// Installs the source that FillRandomBytes reads (not owned; null restores the system's
// getrandom source) and returns the one it replaces. Install before the readers start, or
// while none runs.
desktop::RandomSource* SetRandomSource(desktop::RandomSource* source);

// Fills length bytes at buffer from the random source. Returns length; 0 when buffer is
// null, length is not positive or the source fails (the buffer is then not to be used).
int FillRandomBytes(void* buffer, int length);

// The 62 characters random texts are drawn from (digits in the order 1 to 9, then 0).
extern const char kRandomAlphabet[63];

// Writes length characters drawn uniformly from kRandomAlphabet to out (no terminator):
// random bytes of 248 or more are dropped and drawn again, so that every character is
// equally likely. Returns false when out is null, length is not positive or the random
// source fails; out is then not to be used.
bool FillRandomAlnum(char* out, int length);
