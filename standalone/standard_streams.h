// The standard streams of a program started with some of them closed (`prog 2>&-`).
#pragma once

// [main thread] Opens /dev/null on each of the descriptors 0, 1 and 2 that is closed, so that
// the next files and sockets the program or a library opens do not take them, and the log lines
// meant for standard error do not land in such a file. Call before anything opens a descriptor.
void open_missing_standard_streams();
