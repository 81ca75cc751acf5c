#pragma once

#include <QtCore/QStringView>

namespace pintaro {

// The version this client names in its sign-in and compares, as text, with
// the latest version the service offers. It comes from the project version
// of the build, so there is one place to change it.
inline constexpr QStringView ClientVersion = u"" PINTARO_VERSION_TEXT;

} // namespace pintaro
