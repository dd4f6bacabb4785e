#include "editor_kit/toolkit_messages.h"

#include <QString>
#include <QtGlobal>
#include <chrono>
#include <thread>

#include "framework/logging.h"

namespace editor_kit {

namespace {

thread_local bool t_ui_thread = false;
thread_local ToolkitFatalReport* t_fatal_report = nullptr;

// Qt calls its message handler from code that cannot take an exception back (it ends the
// process): a message that cannot be formatted or logged for want of memory is dropped.
void to_log(QtMsgType type, const QMessageLogContext& context, const QString& text) noexcept {
    try {
        // Some of Qt's messages end in line breaks of their own.
        const std::string line = qFormatLogMessage(type, context, text).trimmed().toStdString();
        switch (type) {
            // Qt's logging rules have already let it through (QSG_INFO, QT_LOGGING_RULES, ...).
            case QtDebugMsg:
            case QtInfoMsg:
                fw::log().info("{}", line);
                break;
            case QtWarningMsg:
                fw::log().warn("{}", line);
                break;
            case QtCriticalMsg:
            case QtFatalMsg:
                fw::log().error("{}", line);
                break;
        }
    } catch (...) {
    }
}

}  // namespace

ToolkitFatalReport::ToolkitFatalReport(std::function<void(const std::string&)> report)
    : report_(std::move(report)), outer_(t_fatal_report) {
    t_fatal_report = this;
}

ToolkitFatalReport::~ToolkitFatalReport() {
    t_fatal_report = outer_;
}

void ToolkitFatalReport::fail(const std::string& why) const noexcept {
    // The toolkit is left half set up, holding whatever it held: this thread never returns into
    // it, and nothing else touches it once the setup has failed.
    fw::log().flush();
    try {
        report_(why);
    } catch (...) {
        try {
            report_(out_of_memory);  // fits a string's own buffer: no allocation to fail
        } catch (...) {
        }
    }
    for (;;)
        std::this_thread::sleep_for(std::chrono::hours(24));
}

void install_toolkit_messages() {
    t_ui_thread = true;
    qInstallMessageHandler(
        [](QtMsgType type, const QMessageLogContext& context, const QString& text) noexcept {
            if (type != QtFatalMsg || !t_ui_thread || t_fatal_report == nullptr) {
                to_log(type, context, text);
                return;  // after a fatal message the toolkit ends the process
            }
            std::string why = out_of_memory;
            try {
                why = text.simplified().toStdString();  // one line: some run over several
            } catch (...) {
            }
            t_fatal_report->fail(why);
        });
}

}  // namespace editor_kit
