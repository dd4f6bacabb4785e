/*
 * One scan for the first local file with a non-empty path serves the yes-or-no check and both path
 * getters, so they agree.
 */
#include "dropped_files.h"

#include <algorithm>

namespace {

// The pointer refers into `urls`, so it is valid only while that list lives unchanged.
const QUrl* first_file_url(const QList<QUrl>& urls) {
    const auto it = std::find_if(urls.begin(), urls.end(), [](const QUrl& u) {
        return u.isLocalFile() && !u.toLocalFile().isEmpty();
    });
    return it == urls.end() ? nullptr : &*it;
}

}  // namespace

std::optional<std::string> first_dropped_file(const QList<QUrl>& urls) {
    const QUrl* url = first_file_url(urls);
    if (!url) return std::nullopt;
    return url->toLocalFile().toStdString();
}

bool DroppedFiles::carries_files(const QList<QUrl>& urls) {
    return first_file_url(urls) != nullptr;
}

QString DroppedFiles::first_file(const QList<QUrl>& urls) {
    const QUrl* url = first_file_url(urls);
    return url ? url->toLocalFile() : QString();
}
