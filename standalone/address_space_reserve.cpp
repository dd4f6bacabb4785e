#include "standalone/address_space_reserve.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>

#include <malloc.h>
#include <pthread.h>
#include <sys/resource.h>

namespace {

// The main arena and one more: threads then share them instead of each reserving its own.
constexpr int arena_limit = 2;

// A quarter of the usual default, still far above what the threads use: nothing of ours keeps
// large data on the stack, and the toolkit's script engine sets its recursion limit from the
// stack its thread has.
constexpr std::size_t thread_stack_size = std::size_t{2} << 20;

bool arena_cap_set_by_user() {
    if (std::getenv("MALLOC_ARENA_MAX") != nullptr) return true;
    const char* tunables = std::getenv("GLIBC_TUNABLES");
    return tunables != nullptr && std::strstr(tunables, "glibc.malloc.arena_max") != nullptr;
}

}  // namespace

void reserve_less_under_address_space_limit() {
    rlimit limit{};
    if (getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return;
    // Both only lower what is reserved later; a failure leaves the defaults, as without a limit.
    // A cap the user set for the allocator stays as it is, even if smaller.
    if (!arena_cap_set_by_user()) mallopt(M_ARENA_MAX, arena_limit);
    pthread_attr_t attributes;
    if (pthread_getattr_default_np(&attributes) != 0) return;
    std::size_t stack = 0;
    if (pthread_attr_getstacksize(&attributes, &stack) == 0 && stack > thread_stack_size &&
        pthread_attr_setstacksize(&attributes, thread_stack_size) == 0) {
        pthread_setattr_default_np(&attributes);
    }
    pthread_attr_destroy(&attributes);
}
