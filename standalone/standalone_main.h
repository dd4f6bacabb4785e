// The program's entry: the logger, the command line, the choice of backend (JACK, then the
// system's audio devices, then the dummy clock) and the run.
#pragma once

// [main thread] Returns the process's exit status: 0 after the run or a help request, 1 when a
// backend named on the command line cannot be created or the help text cannot be written, 2 for a
// command-line error. An invalid --audio-layout ends the process with status 1 from inside.
int standalone_main(int argc, const char* const* argv);
