#pragma once

// Helpers shared by the content store's source files.

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariantList>

class QSqlError;

namespace devserver::sql {

// A prepared statement with its values bound in order.
QSqlQuery prepare(QSqlDatabase &db, const QString &text, const QVariantList &values = {});
void logError(const QString &what, const QSqlError &error);

} // namespace devserver::sql
