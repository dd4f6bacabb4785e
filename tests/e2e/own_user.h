// A user of the test's own for runs as another user: a uid that no account names and no process
// holds, picked afresh for each run, so that a per-user limit (RLIMIT_NPROC counts every process
// and thread of the user on the machine) counts only what the test itself starts.
#pragma once

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/e2e/child_process.h"

namespace test {

// True when some process runs with `uid` as its real, effective, saved or file-system user.
inline bool uid_in_use(uid_t uid) {
    std::error_code ec;
    for (const auto& proc : std::filesystem::directory_iterator("/proc", ec)) {
        std::ifstream status(proc.path() / "status");
        std::string line;
        while (std::getline(status, line)) {
            if (line.rfind("Uid:", 0) != 0) continue;
            std::istringstream ids(line.substr(4));
            unsigned long id = 0;
            while (ids >> id) {
                if (id == uid) return true;
            }
            break;
        }
    }
    return false;
}

class OwnUser {
  public:
    // Picks the uid (the gid is the same number) and gives it a home folder in `dir`, which it
    // makes passable (not readable) for that user.
    explicit OwnUser(const TempDir& dir) : home_(dir.path() / "own_user") {
        if (geteuid() != 0) {
            refused_ = "switching to another user needs root";
            return;
        }
        // Ids this process can name: those its user namespace maps (all of them outside one).
        std::vector<std::pair<uid_t, uid_t>> mapped;  // first, count
        std::ifstream map("/proc/self/uid_map");
        for (unsigned long inside = 0, outside = 0, count = 0; map >> inside >> outside >> count;) {
            if (count >= 2) mapped.emplace_back(inside, count);
        }
        if (mapped.empty()) {
            refused_ = "its user namespace maps no user but root";
            return;
        }
        std::random_device seed;
        int error = 0;
        for (int tries = 0; tries < 100 && uid_ == 0; ++tries) {
            const auto [first, count] = mapped[seed() % mapped.size()];
            // Past the ids that installers hand out, and never (uid_t)-1.
            const uid_t low = std::max<uid_t>(first, std::min<uid_t>(first + count / 2, 100'000));
            const uid_t uid = low + seed() % (first + count - 1 - low);
            if (getpwuid(uid) != nullptr || getgrgid(uid) != nullptr || uid_in_use(uid)) continue;
            error = as_user(uid, [] { return 0; });
            if (error == 0) uid_ = uid;
            if (error == EPERM) break;  // no id at all: the process may not change its user
        }
        if (uid_ == 0) {
            // EINVAL: an id that the user namespace does not map. Anything else (a fork that
            // failed) is no refusal but a failure.
            const std::string why = std::string(": ") + std::strerror(error);
            if (error == EPERM || error == EINVAL)
                refused_ = "the system refuses to switch users" + why;
            else
                failed_ = error == 0 ? "every uid tried is in use" : "cannot try a uid" + why;
            return;
        }
        std::filesystem::create_directory(home_);
        if (chmod(dir.path().c_str(), 0711) != 0 || chown(home_.c_str(), uid_, uid_) != 0 ||
            chmod(home_.c_str(), 0700) != 0)
            failed_ = std::string("cannot give the user a home folder: ") + std::strerror(errno);
    }

    // Why the system does not let this process become another user at all.
    const std::optional<std::string>& refused() const { return refused_; }
    // Why the user could not be set up where the system would allow it.
    const std::optional<std::string>& failed() const { return failed_; }
    uid_t uid() const { return uid_; }
    // Writable for the user alone: for its HOME, XDG_RUNTIME_DIR and the like.
    const std::filesystem::path& home() const { return home_; }
    // The command that runs what follows it as this user, with no groups.
    std::vector<std::string> setpriv() const {
        const std::string id = std::to_string(uid_);
        return {"setpriv", "--reuid=" + id, "--regid=" + id, "--clear-groups", "--"};
    }

    // `program`, or where the user cannot reach it (a checkout in a private folder), a copy of
    // it in `dir`.
    std::string runnable_copy(const std::string& program, const TempDir& dir) const {
        if (as_user(uid_, [&] { return access(program.c_str(), X_OK) == 0 ? 0 : errno; }) == 0)
            return program;
        const auto copy = dir.path() / std::filesystem::path(program).filename();
        std::filesystem::copy_file(program, copy, std::filesystem::copy_options::overwrite_existing);
        chmod(copy.c_str(), 0755);
        return copy.string();
    }

  private:
    // What `check` returns (an errno, or 0) in a child of this process that became the user, or
    // the errno that stopped it becoming the user.
    template <typename Check>
    static int as_user(uid_t uid, Check check) {
        const pid_t child = fork();
        if (child < 0) return errno;
        if (child == 0) {
            if (setgroups(0, nullptr) != 0 || setresgid(uid, uid, uid) != 0 ||
                setresuid(uid, uid, uid) != 0)
                _exit(errno & 0xff);
            _exit(check() & 0xff);
        }
        int status = 0;
        while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
        return WIFEXITED(status) ? WEXITSTATUS(status) : EINTR;
    }

    std::filesystem::path home_;
    uid_t uid_ = 0;
    std::optional<std::string> refused_;
    std::optional<std::string> failed_;
};

}  // namespace test
