#include "presets/bank_file.h"

#include "framework/logging.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <random>
#include <system_error>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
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

Stamp stamp_from(const struct stat& st) {
    return Stamp{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
                 static_cast<std::uint32_t>(st.st_mode), static_cast<std::int64_t>(st.st_size),
                 static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec};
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

// The folder's own entry must reach the disk too, or a crash can bring the old name back.
void sync_folder(const fs::path& file) {
    const int fd = ::open(folder_of(file).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    // Some file systems refuse to sync a folder; the new file is in place either way.
    ::fsync(fd);
    ::close(fd);
}

// A name in the file's folder that no other writer uses: this process's id, a counter for the
// threads of this process, and a random part against a stale file of a dead process.
fs::path temporary_name(const fs::path& path, int attempt) {
    static std::atomic<std::uint64_t> counter{0};
    thread_local std::minstd_rand random{std::random_device{}()};
    std::string suffix = ".tmp.";
    suffix.append(std::to_string(::getpid())).append(".");
    suffix.append(std::to_string(counter.fetch_add(1)));
    if (attempt > 0) suffix.append(".").append(std::to_string(random()));
    fs::path tmp = path;
    tmp += suffix;
    return tmp;
}

std::expected<Stamp, std::string> write_in_place(const fs::path& path, std::string_view text) {
    Fd fd(::open(path.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (fd.get() < 0) return std::unexpected(error_text(errno));
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) return std::unexpected(error_text(errno));
    if (!S_ISREG(st.st_mode)) return std::unexpected(error_text(EISDIR));
    const auto size = static_cast<off_t>(text.size());
    // Room for the longer text is taken before a byte changes, so a full disk or a file size
    // limit leaves the old text whole.
    if (size > st.st_size) {
        if (const int err = ::posix_fallocate(fd.get(), st.st_size, size - st.st_size); err != 0) {
            // A partial allocation may have grown the file; its old length keeps the text whole.
            const int restored = ::ftruncate(fd.get(), st.st_size);
            static_cast<void>(restored);
            return std::unexpected(error_text(err));
        }
    }
    if (!write_all(fd.get(), text, 0) || ::ftruncate(fd.get(), size) != 0 || ::fsync(fd.get()) != 0)
        return std::unexpected(error_text(errno));
    if (::fstat(fd.get(), &st) != 0) return std::unexpected(error_text(errno));
    if (!fd.close()) return std::unexpected(error_text(errno));
    return stamp_from(st);
}

}  // namespace

FolderLock::FolderLock(const fs::path& file) {
    fd_ = ::open(folder_of(file).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd_ < 0) return;
    for (int i = 0; i < 200; ++i) {
        if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) return;
        if (errno != EWOULDBLOCK && errno != EINTR) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::close(fd_);
    fd_ = -1;
}

FolderLock::~FolderLock() {
    if (fd_ >= 0) ::close(fd_);  // closing the descriptor releases the lock
}

std::optional<Stamp> stamp_of(const fs::path& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) return stamp_from(st);
    if (errno == ENOENT || errno == ENOTDIR) return std::nullopt;
    return Stamp{};  // no file has inode 0
}

Read read_regular_file(const fs::path& path) {
    Read out;
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        out.result =
            errno == ENOENT || errno == ENOTDIR ? Read::Result::Missing : Read::Result::Unreadable;
        return out;
    }
    out.result = Read::Result::Unreadable;
    if (!S_ISREG(st.st_mode)) return out;
    // Non-blocking and checked again once open: a FIFO put there meanwhile must not hang us.
    Fd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (fd.get() < 0) {
        if (errno == ENOENT) out.result = Read::Result::Missing;
        return out;
    }
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return out;
    out.text.reserve(static_cast<std::size_t>(st.st_size));
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            out.text.clear();
            return out;
        }
        if (n == 0) break;
        out.text.append(buffer, static_cast<std::size_t>(n));
    }
    out.result = Read::Result::Read;
    out.stamp = stamp_from(st);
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

std::expected<Stamp, std::string> replace(const fs::path& path, std::string_view text) {
    struct stat old {};
    const bool had_file = ::stat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode);
    // A bank its owner made read-only stays as it is, although the folder would take the rename.
    if (had_file && ::access(path.c_str(), W_OK) != 0 && errno != ENOENT)
        return std::unexpected(error_text(errno));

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
    // The new file keeps who may read it; a file system without permission bits keeps its own.
    if (had_file) {
        const int kept = ::fchmod(fd.get(), old.st_mode & 07777);
        static_cast<void>(kept);
    }
    if (!write_all(fd.get(), text, 0) || ::fsync(fd.get()) != 0) return fail(errno);
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) return fail(errno);
    if (!fd.close()) return fail(errno);
    if (::rename(tmp.c_str(), path.c_str()) != 0) return fail(errno);
    sync_folder(path);
    return stamp_from(st);
}

}  // namespace bank_file
