#include "standalone/address_space_reserve.h"
#include "standalone/close_signals.h"
#include "standalone/standalone_main.h"
#include "standalone/standard_streams.h"

namespace {

// The executable's preinit array runs before the constructors of the program and of every
// library, so no thread exists yet: each thread started later inherits the blocked close signals,
// and a signal that arrives while the libraries start waits for the handler thread instead of
// ending the process by its default action. The closed standard streams are filled first, before
// any library opens a file on their descriptors. Under an address-space limit, what the threads
// reserve is cut here too, before the first of them starts.
void prepare_signals_before_start(int, char**, char**) {
    open_missing_standard_streams();
    prepare_process_signals();
    reserve_less_under_address_space_limit();
}

[[gnu::used,
  gnu::section(".preinit_array")]] void (*g_prepare_signals)(int, char**,
                                                             char**) = prepare_signals_before_start;

}  // namespace

int main(int argc, char** argv) {
    return standalone_main(argc, argv);
}
