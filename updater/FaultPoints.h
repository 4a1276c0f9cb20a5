#pragma once

// Points where the tests' build of the updater can be made to die, to show
// that a run killed there is finished or undone by the next one. In the
// program users run the macro is empty.
#ifdef LZUP_FAULT_POINTS
namespace FaultPoints {
// Ends the process with SIGKILL when the environment's LZUP_FAULT names point.
void reach(const char *point);
} // namespace FaultPoints
#define LZUP_FAULT_POINT(point) FaultPoints::reach(point)
#else
#define LZUP_FAULT_POINT(point) ((void)0)
#endif
