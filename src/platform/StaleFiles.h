#pragma once

// Files the program writes beside a real one for a moment (staging copies,
// lock files, half-written workbooks) stay behind when the program is
// killed in the middle. They are swept at the next start.

#include <QtCore/QRegularExpression>
#include <QtCore/QString>
#include <chrono>

namespace pintaro {

// Removes the files of folder whose names match pattern in whole and that
// were last changed more than olderThan ago (a live save takes far less).
// Returns how many were removed.
int RemoveStaleFiles(const QString &folder, const QRegularExpression &pattern,
    std::chrono::seconds olderThan = std::chrono::minutes(10));

} // namespace pintaro
