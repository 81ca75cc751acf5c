#pragma once

#include "store/Store.h"

#include <QHash>
#include <QString>

namespace devserver {

// The profile elements of a friend, as roster items and profile replies carry them.
// `values` replaces the defaults of the fields it names.
QString profileElements(const UserRow &account, const QHash<QString, QString> &values = {});

// The module-list body of a user: list timestamps and account properties;
// `values` replaces the defaults of the modules and properties it names.
QString moduleListElements(
    Store &store, const UserRow &account, const QHash<QString, QString> &values = {});

} // namespace devserver
