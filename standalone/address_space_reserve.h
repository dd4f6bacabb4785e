// What the process reserves without using, cut when an address-space limit (ulimit -v) counts
// every reservation: glibc's malloc reserves 64 MiB per extra arena, up to eight per processor,
// and every thread gets an 8 MiB stack (the stack limit's size), and the toolkit and the software
// OpenGL driver start threads per processor. Without a limit nothing changes.
#pragma once

// [main thread] Under a finite address-space limit: at most two malloc arenas, and a smaller
// default stack for the threads started afterwards (those that choose no size of their own).
// Call before any thread starts (see main.cpp); a second call changes nothing.
void reserve_less_under_address_space_limit();
