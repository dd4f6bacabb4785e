#include "editor_kit/address_space_floor.h"

#include <cstdint>

#include <sched.h>
#include <sys/resource.h>

namespace editor_kit {

namespace {

constexpr std::uint64_t MiB = std::uint64_t{1} << 20;

// Measured: with 4 processors the toolkit failed at 1.2 GB and started at 1.5 GB, with 15 it
// failed at 2.8 GB and started at 3.0 GB; the program takes 0.75 GB and 0.19 GB per processor
// when nothing limits it.
constexpr std::uint64_t floor_base = 1024 * MiB;
constexpr std::uint64_t floor_per_processor = 192 * MiB;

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
