// Linked into the ThreadSanitizer build only. Its runtime does not intercept
// pthread_mutex_clocklock, through which the standard library's timed mutexes lock on the steady
// clock, so it never sees those locks taken: it reports their unlocks as misuse and what they
// guard as races. This definition takes the C library's place and locks through
// pthread_mutex_timedlock, which the runtime sees, with the same time left until the deadline.
#include <pthread.h>

#include <cerrno>
#include <ctime>

extern "C" int pthread_mutex_clocklock(pthread_mutex_t* mutex, clockid_t clock,
                                       const timespec* deadline) noexcept {
    constexpr long long nano = 1'000'000'000;
    timespec now{};
    timespec real{};
    if (clock_gettime(clock, &now) != 0 || clock_gettime(CLOCK_REALTIME, &real) != 0) return EINVAL;
    const long long left =
        (deadline->tv_sec - now.tv_sec) * nano + (deadline->tv_nsec - now.tv_nsec);
    const long long at = real.tv_sec * nano + real.tv_nsec + (left > 0 ? left : 0);
    const timespec real_deadline{static_cast<time_t>(at / nano), static_cast<long>(at % nano)};
    return pthread_mutex_timedlock(mutex, &real_deadline);
}
