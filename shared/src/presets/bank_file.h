// The bank file on disk, apart from its text: reading it without blocking or throwing, keeping an
// unreadable one aside, taking turns with other writers in its folder, and replacing it whole so
// that a reader only ever sees the old or the new text.
#pragma once

#include <chrono>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace bank_file {

struct Read {
    enum class Result {
        Missing,
        Read,
        NotAFile,  // a folder, a FIFO, a device: never opened for reading
        Failed,    // the system refused to look at it, open it or read it: `error` says why
    } result = Result::Missing;
    std::string text;
    std::string error;
};

// [any thread] The whole text of the regular file at `path`. Throws only std::bad_alloc.
Read read_regular_file(const std::filesystem::path& path);

// [any thread] `path` with its symbolic links followed to the file they name, which need not
// exist yet; `path` itself when it is no link.
std::filesystem::path resolve_links(const std::filesystem::path& path);

// [any thread] Renames what is at `path` to "<name>.unreadable" (numbered when that exists), with
// one line on standard error. False when it is still at `path`.
bool keep_aside(const std::filesystem::path& path);

// Holds the folder's advisory lock while it lives, so that two editors saving at once take their
// turns: each reads what the other wrote before it writes. The lock is waited for in the system's
// queue of waiters, never polled, for at most `limit`; a wait given up stays queued for the next
// save in that folder (which takes over its place in the queue), so a writer that never lets go
// costs one waiting thread.
class FolderLock {
  public:
    enum class Turn {
        Locked,
        NoLocking,  // the folder cannot be opened or its file system keeps no locks
        TimedOut,   // another writer held it all the while: nothing may be written
    };

    FolderLock(const std::filesystem::path& file, std::chrono::milliseconds limit);
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;
    ~FolderLock();

    Turn turn() const { return turn_; }

  private:
    int fd_ = -1;
    Turn turn_ = Turn::NoLocking;
};

// [any thread] How long a save waits for the folder's lock: 30 s unless set (tests shorten it).
std::chrono::milliseconds lock_wait_limit();
void set_lock_wait_limit(std::chrono::milliseconds limit);

// [any thread] Creates the missing folders above `file`, each synced into the folder that holds
// it. Errors are left to the write that follows.
void create_folders(const std::filesystem::path& file);

// [any thread, holding the folder's lock] Removes the temporary files that saves of `path` left
// in its folder when they were killed before their rename: no writer of the bank is alive
// without the lock, so every file of the bank's own temporary-name pattern is such a leftover.
// Nothing else in the folder is touched.
void remove_stale_temporaries(const std::filesystem::path& path);

// [any thread] Replaces the file at `path` (no link) by `text`: written and synced under a name
// of its own in the same folder, given the old file's permission bits, renamed over the old file,
// then the folder synced. Where no file can be created in the folder, the old file is rewritten
// in place instead (write_in_place). The new file keeps the old one's owner and group where this
// process may give them (a save as root). A text beyond the file size limit is refused before
// anything is written. An old file this process may not write is left alone (the system's error,
// "Permission denied"). Gives the system's error text on an error; the old file is then as it was.
std::expected<void, std::string> replace(const std::filesystem::path& path, std::string_view text);

// [any thread] Rewrites the regular file at `path` with `text` (a bank's text, which trailing
// white space leaves valid), so that it loads at every moment but one: the room a longer text
// needs is taken first (reserved, or made by growing the file with white space, given back when
// the disk is full), so that a failure leaves the old bytes as they were; a shorter text is
// padded with white space to the old length and the file cut only once it is written. A kill
// inside the write of the text itself can still leave old and new bytes mixed: no other file can
// be made where this route is taken.
std::expected<void, std::string> write_in_place(const std::filesystem::path& path,
                                                std::string_view text);

}  // namespace bank_file
