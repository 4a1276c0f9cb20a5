#pragma once

// A promise of the code under fuzzing that does not hold stops the run as a
// finding, like a crash.
inline void check(bool holds)
{
    if (!holds)
        __builtin_trap();
}
