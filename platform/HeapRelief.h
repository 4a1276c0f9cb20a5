#pragma once

// Giving freed heap back to the system. The C library keeps the memory that
// large, short-lived allocations (pictures, paint buffers, pages of closed
// tabs) leave behind, and a long-running browser would otherwise hold on to
// hundreds of megabytes it no longer uses.
namespace HeapRelief {

// Before anything allocates much (first thing in main): large blocks come
// from the heap, whose free pages go back to the system when trimmed, rather
// than from the system afresh each time.
void tuneAllocator();

// Gives the heap's free pages back to the system now.
void trimNow();

// Gives them back once delayMs have passed without another request, so that
// closing many tabs in a row trims once, after the last, and once more five
// seconds later. Needs the application object; on its thread only.
void trimSoon(int delayMs = 1500);

} // namespace HeapRelief
