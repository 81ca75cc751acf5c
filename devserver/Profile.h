#pragma once

#include "Store.h"

#include <QString>

namespace devserver {

// The profile elements of a friend, as roster items and profile replies carry them.
QString profileElements(const UserRow &account);

// The module-list body of a user: list timestamps and account properties.
QString moduleListElements(Store &store, const UserRow &account);

} // namespace devserver
