#pragma once

// Whether the program may replace itself. A program installed by the
// system's package manager (in /usr, or in any folder the user cannot
// write) is updated by the package manager: a copy downloaded beside it
// would either fail or be overwritten by the next package upgrade.

#include <QtCore/QString>

namespace pintaro {

bool UpdatedByPackageManager(const QString &programPath);

} // namespace pintaro
