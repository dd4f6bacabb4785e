/*
 * Each message is formatted, written and flushed to the file until an spdlog exception comes up;
 * from then on the standard error sink takes over for good, since nothing resets failed_. The base
 * sink holds its mutex while it calls the overrides here, so failed_, stream_ and the formatter
 * need no lock of their own and the standard error sink can be the single-threaded kind.
 */
#include "framework/log_file_sink.h"

#include <spdlog/pattern_formatter.h>
#include <spdlog/sinks/stdout_color_sinks.h>

#include <sys/stat.h>

namespace fw {

LogFileSink::LogFileSink(const std::string& path)
    : file_([this] {
          spdlog::file_event_handlers handlers;
          // spdlog's file helper keeps its stream private, so this hook is how check_still_there
          // gets a handle to query.
          handlers.after_open = [this](const spdlog::filename_t&, std::FILE* stream) {
              stream_ = stream;
          };
          return handlers;
      }()),
      standard_error_(std::make_unique<spdlog::sinks::stderr_color_sink_st>()) {
    // Opening has to wait for the body: stream_ is declared after file_, so its nullptr
    // initializer would run later and wipe the handle the hook had stored.
    file_.open(path);
}

void LogFileSink::sink_it_(const spdlog::details::log_msg& msg) {
    if (!failed_) {
        try {
            spdlog::memory_buf_t line;
            formatter_->format(msg, line);
            file_.write(line);
            // At once: a line left in the buffer would fail later, where it can no longer be
            // told which.
            file_.flush();
            // Runs after the flush because a removed file still takes writes through its open
            // handle: no write error would ever show it.
            check_still_there();
            return;
        } catch (const spdlog::spdlog_ex& e) {
            // The warning goes out first; control then drops to the last line, which logs the
            // failed message itself.
            fall_back(msg, e.what());
        }
    }
    standard_error_->log(msg);
}

void LogFileSink::flush_() {
    if (!failed_) {
        try {
            file_.flush();
        } catch (const spdlog::spdlog_ex&) {
            // Every line was flushed as it was written: a failure here loses none.
        }
    }
    standard_error_->flush();
}

void LogFileSink::set_pattern_(const std::string& pattern) {
    set_formatter_(std::make_unique<spdlog::pattern_formatter>(pattern));
}

void LogFileSink::set_formatter_(std::unique_ptr<spdlog::formatter> formatter) {
    // Cloned before the move below empties the pointer; both sinks then print the same pattern,
    // before and after a fallback.
    standard_error_->set_formatter(formatter->clone());
    formatter_ = std::move(formatter);
}

void LogFileSink::check_still_there() const {
    struct stat status{};
    // A link count of 0 means that no name is left. A renamed file keeps its link and passes, and
    // a failed fstat counts as still there.
    if (stream_ != nullptr && fstat(fileno(stream_), &status) == 0 && status.st_nlink == 0)
        throw spdlog::spdlog_ex("the log file " + file_.filename() + " was removed");
}

void LogFileSink::fall_back(const spdlog::details::log_msg& failed, const std::string& why) {
    failed_ = true;
    file_.close();
    stream_ = nullptr;
    const std::string warning =
        "TARVEX_LOG: " + why + "; logging to the standard error stream instead";
    // Takes the failed message's time and logger name, so the warning lines up with the message
    // that follows it.
    standard_error_->log(spdlog::details::log_msg(failed.time, spdlog::source_loc{},
                                                  failed.logger_name, spdlog::level::warn,
                                                  warning));
}

}  // namespace fw
