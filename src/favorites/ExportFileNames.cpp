#include "favorites/ExportWriters.h"

// Kept apart from the writers so that the workbook's reader and writer
// build without the session's group lists (the fuzz target takes them alone).

namespace pintaro {

using namespace Qt::StringLiterals;

QString SafeFileName(const QString &name)
{
    QString safe;
    safe.reserve(name.size());
    for (const QChar c : name) {
        const bool forbidden
            = QStringView(u"/\\:*?<>|\"").contains(c) || c.unicode() < 32 || c.unicode() == 127;
        safe.append(forbidden ? u'-' : c);
    }
    if (safe.isEmpty())
        return u"-"_s;
    if (safe == u"."_s || safe == u".."_s)
        return QString(safe.size(), u'-');
    // Names are limited to 255 bytes; keep room for ".url" or ".bak".
    while (safe.toUtf8().size() > 240)
        safe.chop(safe.size() >= 2 && safe.at(safe.size() - 1).isLowSurrogate() ? 2 : 1);
    return safe;
}

} // namespace pintaro
