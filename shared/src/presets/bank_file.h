// The bank file on disk, apart from its text: reading it without blocking or throwing, telling
// whether another writer changed it, keeping an unreadable one aside, and replacing it whole so
// that a reader only ever sees the old or the new text.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace bank_file {

// What identifies one version of the file: a rewrite gives a new inode, an edit in place a new
// size or modification time.
struct Stamp {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint32_t mode = 0;
    std::int64_t size = 0;
    std::int64_t mtime_ns = 0;

    friend bool operator==(const Stamp&, const Stamp&) = default;
};

// [any thread] The stamp of what is at `path` (links followed); nothing when nothing is there.
// A path that cannot be examined gives a stamp that matches no earlier one.
std::optional<Stamp> stamp_of(const std::filesystem::path& path);

struct Read {
    enum class Result { Missing, Read, Unreadable } result = Result::Missing;
    std::string text;
    Stamp stamp;  // of the file the text came from
};

// [any thread] The whole text of the regular file at `path`. Anything else at the path (a folder,
// a FIFO, a device) is unreadable and is never opened for reading; so is a file whose open or
// read fails. Throws only std::bad_alloc.
Read read_regular_file(const std::filesystem::path& path);

// [any thread] `path` with its symbolic links followed to the file they name, which need not
// exist yet; `path` itself when it is no link.
std::filesystem::path resolve_links(const std::filesystem::path& path);

// [any thread] Renames what is at `path` to "<name>.unreadable" (numbered when that exists), with
// one line on standard error. False when it is still at `path`.
bool keep_aside(const std::filesystem::path& path);

// Holds the folder's advisory lock while it lives, so that two editors saving at once take their
// turns: each reads what the other wrote before it writes. A lock not granted within two seconds
// (a stuck process, a file system without locks) is gone without: the save goes on.
class FolderLock {
  public:
    explicit FolderLock(const std::filesystem::path& file);
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;
    ~FolderLock();

  private:
    int fd_ = -1;
};

// [any thread] Replaces the file at `path` (no link) by `text`: written and synced under a name
// of its own in the same folder, given the old file's permission bits, renamed over the old file,
// then the folder synced. Where no file can be created in the folder, the old file is rewritten
// in place instead. An old file this process may not write is left alone (the system's error,
// "Permission denied"). Gives the stamp of the new file, or the system's error text; on an error
// the old file is as it was.
std::expected<Stamp, std::string> replace(const std::filesystem::path& path, std::string_view text);

}  // namespace bank_file
