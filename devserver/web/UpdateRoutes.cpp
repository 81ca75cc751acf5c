/*
 * When an update file is configured, registers three GET routes named after its file name: the
 * file itself, its SHA-256 digest in hex, and a signature over the configured version and the
 * file. Each route reopens the file on every request, so a replaced file is served as it now is,
 * and a missing one answers 404.
 */
#include "web/UpdateRoutes.h"

#include "core/Config.h"
#include "core/Services.h"
#include "http/HttpServer.h"
#include "store/KeyFiles.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace devserver {

void addUpdateRoutes(HttpServer &server, Services &services, const UpdateSigner &signer)
{
    // With no update file configured, no update route exists.
    if (services.config.updateFile.isEmpty())
        return;
    const QString path = services.config.updateFile;
    const QString name = QFileInfo(path).fileName();
    server.addRoute(
        "GET", u"/update/"_s + name, [path](const HttpRequest &, const HttpRespond &respond) {
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly))
                return respond(HttpResponse::text(404, "update file missing"));
            respond({ 200, "application/octet-stream", file.readAll() });
        });
    server.addRoute("GET", u"/update/"_s + name + u".sha256"_s,
        [path](const HttpRequest &, const HttpRespond &respond) {
            QFile file(path);
            QCryptographicHash hash(QCryptographicHash::Sha256);
            if (!file.open(QIODevice::ReadOnly) || !hash.addData(&file))
                return respond(HttpResponse::text(404, "update file missing"));
            respond({ 200, "text/plain; charset=utf-8", hash.result().toHex() });
        });
    // The version the update check offers is signed together with the file:
    // an older release, signed in its day, cannot be offered as a newer one.
    const QByteArray version = services.config.latestVersion.toUtf8();
    server.addRoute("GET", u"/update/"_s + name + u".sig"_s,
        [path, version, &signer](const HttpRequest &, const HttpRespond &respond) {
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly))
                return respond(HttpResponse::text(404, "update file missing"));
            // The signed message is a fixed label line, the version line, then the whole file. The
            // answer gives the version and the base64 signature on separate lines, so the client
            // can rebuild the same message.
            const QByteArray signature
                = signer.sign("PINTARO-UPDATE\n" + version + '\n' + file.readAll());
            respond(
                { 200, "text/plain; charset=utf-8", version + '\n' + signature.toBase64() + '\n' });
        });
}

} // namespace devserver
