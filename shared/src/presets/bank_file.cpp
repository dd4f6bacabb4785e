#include "presets/bank_file.h"

#include "framework/logging.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <system_error>
#include <thread>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace bank_file {

namespace {

namespace fs = std::filesystem;

fs::path folder_of(const fs::path& file) {
    return file.has_parent_path() ? file.parent_path() : fs::path(".");
}

std::string error_text(int err) {
    return std::error_code(err, std::generic_category()).message();
}

// Closes the descriptor on every path out.
class Fd {
  public:
    explicit Fd(int fd) : fd_(fd) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    int get() const { return fd_; }
    // Closes now; false (with errno set) when the close reports an error.
    bool close() {
        const int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0;
    }

  private:
    int fd_;
};

// Writes all of `text` at `offset`; false with errno set on a failure (EFBIG past the file size
// limit, ENOSPC, EIO, ...). A short write is followed by one that reports why.
bool write_all(int fd, std::string_view text, off_t offset) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n =
            ::pwrite(fd, text.data() + done, text.size() - done, offset + static_cast<off_t>(done));
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (n == 0) {
            errno = EIO;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// A folder's own entries must reach the disk too, or a crash can bring an old name back or lose
// a new one.
void sync_folder(const fs::path& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    // Some file systems refuse to sync a folder; the entries are in place either way.
    ::fsync(fd);
    ::close(fd);
}

constexpr std::string_view temporary_infix = ".tmp.";

// The bank's own temporary names: "<file>.tmp.<pid>.<count>", with ".<random>" on a retry.
bool is_temporary_of(std::string_view name, std::string_view file) {
    if (!name.starts_with(file)) return false;
    name.remove_prefix(file.size());
    if (!name.starts_with(temporary_infix)) return false;
    name.remove_prefix(temporary_infix.size());
    int numbers = 0;
    while (!name.empty()) {
        std::size_t digits = 0;
        while (digits < name.size() && name[digits] >= '0' && name[digits] <= '9')
            ++digits;
        if (digits == 0) return false;
        ++numbers;
        name.remove_prefix(digits);
        if (name.empty()) break;
        if (name.front() != '.') return false;
        name.remove_prefix(1);
        if (name.empty()) return false;
    }
    return numbers == 2 || numbers == 3;
}

// Past the file size limit a write stops part way: such a text is refused before it starts.
bool beyond_size_limit(std::size_t size) {
    rlimit limit{};
    return ::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
           size > limit.rlim_cur;
}

// A name in the file's folder that no other writer uses: this process's id, a counter for the
// threads of this process, and a random part against a stale file of a dead process.
fs::path temporary_name(const fs::path& path, int attempt) {
    static std::atomic<std::uint64_t> counter{0};
    thread_local std::minstd_rand random{std::random_device{}()};
    std::string suffix(temporary_infix);
    suffix.append(std::to_string(::getpid())).append(".");
    suffix.append(std::to_string(counter.fetch_add(1)));
    if (attempt > 0) suffix.append(".").append(std::to_string(random()));
    fs::path tmp = path;
    tmp += suffix;
    return tmp;
}

// A blocking wait for the folder's lock, on a thread of its own so that a save can stop waiting
// at the limit. A save that gave up leaves it queued (abandoned): the next save in that folder
// takes it over with its place in the queue; when none does before the lock is granted, the
// waiter lets the lock go at once.
struct LockWaiter {
    std::mutex mutex;
    std::condition_variable granted_or_failed;
    int fd = -1;
    bool done = false;
    bool locked = false;
    bool abandoned = false;

    static std::shared_ptr<LockWaiter> start(int fd) {
        auto waiter = std::make_shared<LockWaiter>();
        waiter->fd = fd;
        std::thread([waiter] {
            int result = 0;
            do {
                result = ::flock(waiter->fd, LOCK_EX);
            } while (result != 0 && errno == EINTR);
            const std::lock_guard hold(waiter->mutex);
            waiter->done = true;
            waiter->locked = result == 0;
            if (waiter->abandoned) {
                ::close(waiter->fd);  // closing lets the lock go
                waiter->fd = -1;
            }
            waiter->granted_or_failed.notify_all();
        }).detach();
        return waiter;
    }
};

// The waits that saves gave up, by folder: at most one thread per folder waits for nobody.
std::mutex abandoned_mutex;
std::map<std::string, std::shared_ptr<LockWaiter>> abandoned_waits;

std::shared_ptr<LockWaiter> take_abandoned(const std::string& folder) {
    const std::lock_guard hold(abandoned_mutex);
    const auto found = abandoned_waits.find(folder);
    if (found == abandoned_waits.end()) return nullptr;
    std::shared_ptr<LockWaiter> waiter = std::move(found->second);
    abandoned_waits.erase(found);
    return waiter;
}

std::atomic<std::int64_t> lock_wait_ms{30'000};

}  // namespace

FolderLock::FolderLock(const fs::path& file, std::chrono::milliseconds limit) {
    const std::string folder = folder_of(file).string();
    std::shared_ptr<LockWaiter> waiter = take_abandoned(folder);
    if (waiter) {
        bool let_go = false;
        {
            const std::lock_guard hold(waiter->mutex);
            let_go = waiter->done && waiter->fd < 0;  // it let the lock go meanwhile
            if (!let_go) waiter->abandoned = false;
        }
        // Dropped only once its mutex is no longer held: this may be the last reference.
        if (let_go) waiter = nullptr;
    }
    if (!waiter) {
        fd_ = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd_ < 0) return;
        if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) {
            turn_ = Turn::Locked;
            return;
        }
        if (errno != EWOULDBLOCK) {
            ::close(fd_);
            fd_ = -1;
            return;
        }
        // A blocking wait takes its place in the system's queue and is woken when the lock is
        // free.
        waiter = LockWaiter::start(fd_);
        fd_ = -1;
    }
    std::unique_lock hold(waiter->mutex);
    if (!waiter->granted_or_failed.wait_for(hold, limit, [&waiter] { return waiter->done; })) {
        waiter->abandoned = true;
        hold.unlock();
        const std::lock_guard keep(abandoned_mutex);
        abandoned_waits[folder] = std::move(waiter);
        turn_ = Turn::TimedOut;
        return;
    }
    fd_ = waiter->fd;
    if (waiter->locked) {
        turn_ = Turn::Locked;
        return;
    }
    ::close(fd_);
    fd_ = -1;
}

FolderLock::~FolderLock() {
    if (fd_ >= 0) ::close(fd_);  // closing the descriptor releases the lock
}

std::chrono::milliseconds lock_wait_limit() {
    return std::chrono::milliseconds(lock_wait_ms.load(std::memory_order_relaxed));
}

void set_lock_wait_limit(std::chrono::milliseconds limit) {
    lock_wait_ms.store(limit.count(), std::memory_order_relaxed);
}

void create_folders(const fs::path& file) {
    if (!file.has_parent_path()) return;
    std::vector<fs::path> missing;  // the nearest first
    std::error_code ec;
    for (fs::path p = file.parent_path(); !p.empty(); p = p.parent_path()) {
        if (fs::status(p, ec).type() != fs::file_type::not_found) break;
        missing.push_back(p);
        if (p == p.parent_path()) break;
    }
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
        if (::mkdir(it->c_str(), 0777) != 0 && errno != EEXIST) return;
        sync_folder(folder_of(*it));
    }
}

void remove_stale_temporaries(const fs::path& path) {
    const std::string file = path.filename().string();
    DIR* dir = ::opendir(folder_of(path).c_str());
    if (!dir) return;
    const int dir_fd = ::dirfd(dir);
    while (const dirent* entry = ::readdir(dir))
        if (is_temporary_of(entry->d_name, file)) ::unlinkat(dir_fd, entry->d_name, 0);
    ::closedir(dir);
}

Read read_regular_file(const fs::path& path) {
    Read out;
    // Out of descriptors or memory, no permission, a failing disk: the file may be whole, so it
    // is neither read as empty nor moved aside.
    const auto failed = [&out](int err) {
        out.result = Read::Result::Failed;
        out.error = error_text(err);
        out.text.clear();
        return out;
    };
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        if (errno == ENOENT || errno == ENOTDIR) return out;
        return failed(errno);
    }
    out.result = Read::Result::NotAFile;
    if (!S_ISREG(st.st_mode)) return out;
    // Non-blocking and checked again once open: a FIFO put there meanwhile must not hang us.
    Fd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (fd.get() < 0) {
        if (errno == ENOENT) {
            out.result = Read::Result::Missing;
            return out;
        }
        return failed(errno);
    }
    if (::fstat(fd.get(), &st) != 0) return failed(errno);
    if (!S_ISREG(st.st_mode)) return out;
    out.text.reserve(static_cast<std::size_t>(st.st_size));
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            return failed(errno);
        }
        if (n == 0) break;
        out.text.append(buffer, static_cast<std::size_t>(n));
    }
    out.result = Read::Result::Read;
    return out;
}

fs::path resolve_links(const fs::path& path) {
    fs::path p = path;
    // As many links as the system itself follows; a longer chain stays as it is and fails later.
    for (int hop = 0; hop < 40; ++hop) {
        std::error_code ec;
        if (!fs::is_symlink(fs::symlink_status(p, ec))) return p;
        const fs::path target = fs::read_symlink(p, ec);
        if (ec) return p;
        p = target.is_absolute() ? target : p.parent_path() / target;
    }
    return p;
}

bool keep_aside(const fs::path& path) {
    std::error_code ec;
    fs::path aside = path;
    aside += ".unreadable";
    for (int n = 1; fs::exists(fs::symlink_status(aside, ec)); ++n) {
        aside = path;
        aside += ".unreadable." + std::to_string(n);
    }
    fs::rename(path, aside, ec);
    if (ec == std::errc::no_such_file_or_directory) return true;  // another writer took it away
    if (ec) {
        fw::log().warn("Preset bank {} could not be read and could not be moved aside: {}",
                       path.string(), ec.message());
        return false;
    }
    fw::log().warn("Preset bank {} could not be read; kept it as {}", path.string(),
                   aside.string());
    return true;
}

std::expected<void, std::string> replace(const fs::path& path, std::string_view text) {
    struct stat old {};
    const bool had_file = ::stat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode);
    // A bank its owner made read-only stays as it is, although the folder would take the rename.
    if (had_file && ::access(path.c_str(), W_OK) != 0 && errno != ENOENT)
        return std::unexpected(error_text(errno));
    if (beyond_size_limit(text.size())) return std::unexpected(error_text(EFBIG));

    fs::path tmp;
    int raw = -1;
    for (int attempt = 0; attempt < 100 && raw < 0; ++attempt) {
        tmp = temporary_name(path, attempt);
        raw = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (raw < 0 && errno != EEXIST) break;
    }
    if (raw < 0) {
        const int err = errno;
        // A folder that takes no new file (read-only) may still hold a writable bank file.
        if (had_file) return write_in_place(path, text);
        return std::unexpected(error_text(err));
    }
    Fd fd(raw);
    const auto fail = [&tmp](int err) {
        ::unlink(tmp.c_str());
        return std::unexpected(error_text(err));
    };
    // The new file keeps whose it is (only root may give it away, so others keep their own) and
    // who may read it; a file system without owners or permission bits keeps its own. The owner
    // goes first: a change of owner may clear mode bits.
    if (had_file) {
        const int owned = ::fchown(fd.get(), old.st_uid, old.st_gid);
        const int kept = ::fchmod(fd.get(), old.st_mode & 07777);
        static_cast<void>(owned);
        static_cast<void>(kept);
    }
    if (!write_all(fd.get(), text, 0) || ::fsync(fd.get()) != 0) return fail(errno);
    if (!fd.close()) return fail(errno);
    if (::rename(tmp.c_str(), path.c_str()) != 0) return fail(errno);
    sync_folder(folder_of(path));
    return {};
}

std::expected<void, std::string> write_in_place(const fs::path& path, std::string_view text) {
    Fd fd(::open(path.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (fd.get() < 0) return std::unexpected(error_text(errno));
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) return std::unexpected(error_text(errno));
    if (!S_ISREG(st.st_mode)) return std::unexpected(error_text(EISDIR));
    const off_t old_size = st.st_size;
    const auto size = static_cast<off_t>(text.size());
    if (size > old_size && ::fallocate(fd.get(), FALLOC_FL_KEEP_SIZE, 0, size) != 0) {
        if (errno != EOPNOTSUPP && errno != ENOSYS) return std::unexpected(error_text(errno));
        // No reservation here: the room is made by growing the old text with white space, which
        // it loads with, and given back when the disk is full before the old bytes are touched.
        const std::string room(static_cast<std::size_t>(size - old_size), ' ');
        if (!write_all(fd.get(), room, old_size) || ::fsync(fd.get()) != 0) {
            const int err = errno;
            const int cut = ::ftruncate(fd.get(), old_size);
            static_cast<void>(cut);
            return std::unexpected(error_text(err));
        }
    }
    // A shorter text is written padded to the old length: cut before it is whole, the old text's
    // tail would follow the new one.
    std::string padded;
    std::string_view written = text;
    if (size < old_size) {
        padded.reserve(static_cast<std::size_t>(old_size));
        padded.append(text).append(static_cast<std::size_t>(old_size - size), ' ');
        written = padded;
    }
    // A kill inside this write leaves old and new bytes mixed: the one moment this route cannot
    // cover, since no other file can be made in the folder.
    if (!write_all(fd.get(), written, 0) || ::fsync(fd.get()) != 0)
        return std::unexpected(error_text(errno));
    if (size < old_size && (::ftruncate(fd.get(), size) != 0 || ::fsync(fd.get()) != 0))
        return std::unexpected(error_text(errno));
    if (!fd.close()) return std::unexpected(error_text(errno));
    return {};
}

}  // namespace bank_file
