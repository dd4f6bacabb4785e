// Under an address-space limit the threads started afterwards get the smaller stack and share
// two malloc arenas; without a limit nothing changes. Each case runs in a process of its own: the
// defaults it sets hold for the whole process.
#include "standalone/address_space_reserve.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <barrier>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <malloc.h>
#include <pthread.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool sanitized = true;
#else
constexpr bool sanitized = false;
#endif

std::size_t new_thread_stack_size() {
    std::size_t size = 0;
    std::thread([&size] {
        pthread_attr_t attributes;
        if (pthread_getattr_np(pthread_self(), &attributes) != 0) return;
        pthread_attr_getstacksize(&attributes, &size);
        pthread_attr_destroy(&attributes);
    }).join();
    return size;
}

// The arenas malloc_info lists after six threads allocated side by side.
int arenas_after_six_threads() {
    std::barrier all(6);
    // Kept where the compiler can see them escape: it drops a malloc and free that pair up.
    std::vector<void*> blocks(6);
    std::vector<std::thread> threads;
    for (int i = 0; i < 6; ++i) {
        threads.emplace_back([&all, &blocks, i] {
            blocks[i] = std::malloc(1000);
            all.arrive_and_wait();
        });
    }
    for (auto& t : threads)
        t.join();
    for (void* block : blocks)
        std::free(block);
    char* text = nullptr;
    std::size_t length = 0;
    std::FILE* stream = open_memstream(&text, &length);
    malloc_info(0, stream);
    std::fclose(stream);
    int heaps = 0;
    for (const char* at = text; (at = std::strstr(at, "<heap nr=")) != nullptr; ++at)
        ++heaps;
    std::free(text);
    return heaps;
}

struct Measured {
    std::size_t stack = 0;
    int arenas = 0;
};

// Measures in a child of its own, as the defaults it sets hold for the whole process. What the
// machine gives without a limit is the baseline: the environment may already cap the arenas
// (MALLOC_ARENA_MAX) or the stacks (ulimit -s).
std::optional<Measured> measure_in_child(bool limited, bool reserve) {
    int pipe_ends[2];
    if (pipe(pipe_ends) != 0) return std::nullopt;
    const pid_t child = fork();
    if (child < 0) return std::nullopt;
    if (child == 0) {
        close(pipe_ends[0]);
        rlimit limit{RLIM_INFINITY, RLIM_INFINITY};
        if (limited) limit.rlim_cur = limit.rlim_max = 64'000'000'000;
        if (setrlimit(RLIMIT_AS, &limit) != 0) std::_Exit(2);
        if (reserve) {
            reserve_less_under_address_space_limit();
            reserve_less_under_address_space_limit();  // a second call changes nothing
        }
        Measured measured;
        measured.stack = new_thread_stack_size();
        measured.arenas = arenas_after_six_threads();
        const bool sent = write(pipe_ends[1], &measured, sizeof measured) == sizeof measured;
        std::_Exit(sent ? 0 : 3);
    }
    close(pipe_ends[1]);
    Measured measured;
    const bool got = read(pipe_ends[0], &measured, sizeof measured) == sizeof measured;
    close(pipe_ends[0]);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (!got || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
    return measured;
}

TEST(AddressSpaceReserve, OnlyALimitCutsTheStacksAndArenas) {
    if (sanitized)
        GTEST_SKIP() << "the sanitizer reserves terabytes of shadow memory and brings its own "
                        "allocator: no address-space limit leaves it room, and no arenas to count";
    const auto baseline = measure_in_child(false, false);
    const auto unlimited = measure_in_child(false, true);
    const auto limited = measure_in_child(true, true);
    ASSERT_TRUE(baseline && unlimited && limited) << "a measuring child failed";
    EXPECT_EQ(unlimited->stack, baseline->stack);
    EXPECT_EQ(unlimited->arenas, baseline->arenas);  // each of the six threads takes one it can
    EXPECT_EQ(limited->stack, std::min(baseline->stack, std::size_t{2} << 20));
    EXPECT_LE(limited->arenas, std::min(baseline->arenas, 2));
}

}  // namespace
