/*
 * Shared helpers for the admin commands: a parameter read fully decoded, a 200 answer "ok" with an
 * optional detail, and a 400 answer carrying the reason.
 */
#include "admin/AdminCommand.h"

using namespace Qt::StringLiterals;

namespace devserver::admin {

QString param(const QUrlQuery &params, const QString &name)
{
    return params.queryItemValue(name, QUrl::FullyDecoded);
}

HttpResponse ok(const QString &detail)
{
    return HttpResponse::text(
        200, (u"ok"_s + (detail.isEmpty() ? QString() : u' ' + detail)).toUtf8());
}

HttpResponse bad(const QString &why)
{
    return HttpResponse::text(400, why.toUtf8());
}

} // namespace devserver::admin
