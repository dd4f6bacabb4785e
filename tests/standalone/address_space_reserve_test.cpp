// Under an address-space limit the threads started afterwards get the smaller stack and share
// two malloc arenas; without a limit nothing changes. Each case runs in a process of its own: the
// defaults it sets hold for the whole process.
#include "standalone/address_space_reserve.h"

#include <gtest/gtest.h>

#include <barrier>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <malloc.h>
#include <pthread.h>
#include <sys/resource.h>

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
    std::vector<std::thread> threads;
    for (int i = 0; i < 6; ++i) {
        threads.emplace_back([&all] {
            void* block = std::malloc(1000);
            all.arrive_and_wait();
            std::free(block);
        });
    }
    for (auto& t : threads)
        t.join();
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

// In the child: the exit status says which check failed.
[[noreturn]] void check_in_child(bool limited, std::size_t usual_stack) {
    rlimit limit{RLIM_INFINITY, RLIM_INFINITY};
    if (limited) limit.rlim_cur = limit.rlim_max = 64'000'000'000;
    if (setrlimit(RLIMIT_AS, &limit) != 0) std::_Exit(2);
    reserve_less_under_address_space_limit();
    reserve_less_under_address_space_limit();  // a second call changes nothing
    if (new_thread_stack_size() != (limited ? std::size_t{2} << 20 : usual_stack)) std::_Exit(3);
    const int arenas = arenas_after_six_threads();
    if (limited ? arenas > 2 : arenas < 3) std::_Exit(4);
    std::_Exit(0);
}

TEST(AddressSpaceReserveDeathTest, OnlyALimitCutsTheStacksAndArenas) {
    if (sanitized)
        GTEST_SKIP() << "the sanitizer reserves terabytes of shadow memory and brings its own "
                        "allocator: no address-space limit leaves it room, and no arenas to count";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Read without starting a thread: glibc would hand its cached stack to the next thread.
    pthread_attr_t defaults;
    ASSERT_EQ(pthread_getattr_default_np(&defaults), 0);
    std::size_t usual_stack = 0;
    pthread_attr_getstacksize(&defaults, &usual_stack);
    pthread_attr_destroy(&defaults);
    ASSERT_GT(usual_stack, std::size_t{2} << 20);
    for (const bool limited : {false, true}) {
        SCOPED_TRACE(limited ? "64 GB limit" : "no limit");
        EXPECT_EXIT(check_in_child(limited, usual_stack), testing::ExitedWithCode(0), "");
    }
}

}  // namespace
