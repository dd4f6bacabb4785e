#include "editor_kit/address_space_floor.h"

#include <cstdint>

#include <sched.h>
#include <sys/resource.h>

namespace editor_kit {

namespace {

constexpr std::uint64_t MiB = std::uint64_t{1} << 20;

// Measured with the program's thread stacks and malloc arenas cut under a limit (see
// standalone/address_space_reserve.h), under a software OpenGL driver: the window opened every
// time from 450 MB with 1 and 4 processors and from 550 MB with 15; below that, the toolkit
// sometimes crashed (400 MB with 1 and 4, 450-500 MB with 15). The program takes 0.43 GB with 1
// processor and 0.51 GB with 15 when the limit is far away. The floor is about twice that need,
// per processor too.
constexpr std::uint64_t floor_base = 768 * MiB;
constexpr std::uint64_t floor_per_processor = 16 * MiB;

unsigned processors_to_run_on() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
    const int count = CPU_COUNT(&set);
    return count > 0 ? static_cast<unsigned>(count) : 1;
}

std::string megabytes(std::uint64_t bytes) {
    return std::to_string(bytes / 1000000) + " MB";
}

}  // namespace

std::expected<void, std::string> toolkit_address_space_fits() {
    rlimit limit{};
    if (getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return {};
    const unsigned processors = processors_to_run_on();
    const std::uint64_t floor = floor_base + floor_per_processor * processors;
    if (limit.rlim_cur >= floor) return {};
    return std::unexpected("the address-space limit (ulimit -v) of " + megabytes(limit.rlim_cur) +
                           " is below the " + megabytes(floor) + " the editor window needs with " +
                           std::to_string(processors) + " processors");
}

}  // namespace editor_kit
