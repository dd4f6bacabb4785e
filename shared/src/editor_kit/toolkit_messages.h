// The toolkit's messages in the process log, and its fatal path made recoverable while a window
// is being set up. Qt ends the process after a fatal message (a display that failed after the
// probe, a platform that cannot show a window here, a part that found no thread to run on), and
// an allocation that fails inside it throws through code that is not made for it; while the UI
// thread sets up a window, either instead becomes that setup's failure and the thread is parked
// for good, so the host goes on without a window and ends the process itself.
#pragma once

#include <functional>
#include <new>
#include <string>

namespace editor_kit {

// The reason of a setup that ran out of memory.
inline constexpr const char* out_of_memory = "out of memory";

// [UI thread, before the QGuiApplication] Sends the toolkit's messages, of every thread, to the
// process log (the debug and info messages that Qt's logging rules let through as info, warnings
// as warnings, critical and fatal ones as errors), and marks the calling thread as the one whose
// fatal messages a ToolkitFatalReport may take. The handler never throws: a message that cannot
// be logged for want of memory is dropped.
void install_toolkit_messages();

// [UI thread] While it lives, a fatal message of the toolkit on this thread goes to `report`
// instead of ending the process, and the thread then never returns into the toolkit. Nested: the
// innermost one takes it.
class ToolkitFatalReport {
  public:
    explicit ToolkitFatalReport(std::function<void(const std::string&)> report);
    ~ToolkitFatalReport();
    ToolkitFatalReport(const ToolkitFatalReport&) = delete;
    ToolkitFatalReport& operator=(const ToolkitFatalReport&) = delete;
    // Reports `why` (or "out of memory" when that cannot be done for want of memory) and parks
    // the thread for good.
    [[noreturn]] void fail(const std::string& why) const noexcept;
    // Runs `step`; an allocation that fails in it is the setup's failure, "out of memory".
    template <class Step>
    void run(Step&& step) const {
        try {
            step();
        } catch (const std::bad_alloc&) {
            fail(out_of_memory);
        }
    }

  private:
    std::function<void(const std::string&)> report_;
    ToolkitFatalReport* outer_;
};

}  // namespace editor_kit
