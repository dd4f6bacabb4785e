// The log file named by TARVEX_LOG, with the standard error stream behind it: the first write
// that the file does not take (a full disk, a device that takes nothing, a file that was removed
// and so reaches nobody) gives one warning on the standard error stream that names the file and
// why, and from that line on, the one that failed included, the log goes there.
#pragma once

#include <cstdio>
#include <memory>
#include <mutex>
#include <string>

#include <spdlog/details/file_helper.h>
#include <spdlog/sinks/base_sink.h>

namespace fw {

class LogFileSink final : public spdlog::sinks::base_sink<std::mutex> {
  public:
    // Opens (appends to) the file, creating missing folders; throws spdlog::spdlog_ex, naming the
    // path and the reason, when it cannot be opened.
    explicit LogFileSink(const std::string& path);

  protected:
    void sink_it_(const spdlog::details::log_msg& msg) override;
    void flush_() override;
    void set_pattern_(const std::string& pattern) override;
    void set_formatter_(std::unique_ptr<spdlog::formatter> formatter) override;

  private:
    // Throws spdlog::spdlog_ex when the file has been removed: what it takes reaches nobody.
    void check_still_there() const;
    void fall_back(const spdlog::details::log_msg& failed, const std::string& why);

    spdlog::details::file_helper file_;
    std::FILE* stream_ = nullptr;
    std::unique_ptr<spdlog::sinks::sink> standard_error_;
    bool failed_ = false;
};

}  // namespace fw
