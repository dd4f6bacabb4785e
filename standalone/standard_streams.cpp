#include "standalone/standard_streams.h"

#include <cerrno>

#include <fcntl.h>

void open_missing_standard_streams() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        // The lower descriptors are open by now, so this is `fd` itself.
        open("/dev/null", O_RDWR);
    }
}
