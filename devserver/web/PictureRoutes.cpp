// Picture upload from the capture tool, and the pictures served back.
#include "web/PictureRoutes.h"

#include "core/Config.h"
#include "core/Services.h"
#include "handlers/Delivery.h"
#include "handlers/Router.h"
#include "http/HttpServer.h"
#include "store/Store.h"
#include "stream/ClientSession.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSaveFile>

using namespace Qt::StringLiterals;

namespace devserver {

namespace {

    const QString UploadPath = u"/tmpImg/uploadTmpImage.php"_s;
    const QString PicturePrefix = u"/tmpImg/"_s;
    // Allowance for boundaries and part headers on top of the picture limit. The upload route's
    // body limit is maxPicture plus this.
    constexpr qint64 MultipartOverhead = qint64(64) * 1024;

    HttpResponse refuse(int status, const QByteArray &why)
    {
        return HttpResponse::text(status, "refused: " + why);
    }

    // The account's session from this address that handed its client this
    // upload key: a name alone is no proof, any local process can send it.
    bool hasSessionWithKey(
        Services &services, const QString &user, const QHostAddress &peer, const QString &key)
    {
        // Every live session of the user is tried. TolerantConversion lets an IPv4-mapped IPv6
        // peer match the same address written as IPv4, and the key must equal that session's
        // uploadKey.
        for (ClientSession *session : services.router.sessionsOf(user))
            if (QHostAddress(session->address()).isEqual(peer, QHostAddress::TolerantConversion)
                && sameSecret(session->uploadKey(), key))
                return true;
        return false;
    }

    // Returns empty for a type other than multipart/form-data, a missing boundary, or a boundary
    // over 200 bytes. 'multipart/form-data; boundary="xyz"' gives xyz with its quotes stripped.
    QByteArray boundaryOf(const QByteArray &contentType)
    {
        if (!contentType.trimmed().toLower().startsWith("multipart/form-data"))
            return {};
        for (QByteArray param : contentType.split(';')) {
            param = param.trimmed();
            if (!param.toLower().startsWith("boundary="))
                continue;
            // Skips the nine characters of "boundary=".
            QByteArray value = param.mid(9).trimmed();
            if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"'))
                value = value.mid(1, value.size() - 2);
            return value.size() <= 200 ? value : QByteArray();
        }
        return {};
    }

    // Takes the name parameter of a Content-Disposition line, with or without quotes, reading the
    // headers as Latin-1.
    QByteArray dispositionName(const QByteArray &headers)
    {
        static const QRegularExpression name(
            u"content-disposition:[^\\r\\n]*;\\s*name=\"?([^\";\\r\\n]*)"_s,
            QRegularExpression::CaseInsensitiveOption);
        const auto match = name.match(QString::fromLatin1(headers));
        return match.hasMatch() ? match.captured(1).toLatin1() : QByteArray();
    }

    // The content of the form field, or nothing when the body is not a
    // complete multipart form (a body cut short never has its last delimiter).
    std::optional<QByteArray> formField(
        const QByteArray &body, const QByteArray &boundary, const QByteArray &field)
    {
        const QByteArray delimiter = "--" + boundary;
        qsizetype pos = 0;
        // The body starts either with the delimiter itself or with a preamble followed by CRLF and
        // the delimiter.
        if (body.startsWith(delimiter)) {
            pos = delimiter.size();
        } else {
            pos = body.indexOf("\r\n" + delimiter); // after a preamble
            if (pos < 0)
                return std::nullopt;
            pos += 2 + delimiter.size();
        }
        std::optional<QByteArray> found;
        while (true) {
            // "--" right after a delimiter closes the form. found is still empty when no part had
            // the field, which the caller treats as an incomplete form.
            if (body.mid(pos, 2) == "--")
                return found; // the closing delimiter
            // After a delimiter only CRLF or "--" may follow; anything else is not a form.
            if (body.mid(pos, 2) != "\r\n")
                return std::nullopt;
            const qsizetype headerEnd = body.indexOf("\r\n\r\n", pos);
            if (headerEnd < 0)
                return std::nullopt;
            const QByteArray headers = body.mid(pos + 2, headerEnd - pos - 2);
            const qsizetype contentStart = headerEnd + 4;
            // A part's content ends before the CRLF that precedes the next delimiter, so that CRLF
            // is not part of the picture. For "--B\r\nH\r\n\r\nDATA\r\n--B--" the content is DATA,
            // and "--" then closes the form.
            const qsizetype next = body.indexOf("\r\n" + delimiter, contentStart);
            if (next < 0)
                return std::nullopt;
            // The first part with the field's name wins; later parts of the same name are skipped
            // but must still be well formed.
            if (!found && dispositionName(headers) == field)
                found = body.mid(contentStart, next - contentStart);
            pos = next + 2 + delimiter.size();
        }
    }

} // namespace

bool isJpegPicture(const QByteArray &data)
{
    // Walks the markers from the start of image to the start of scan: a
    // frame header must come before it, and the data must end the image.
    const auto byte = [&](qsizetype i) { return static_cast<unsigned char>(data[i]); };
    // At least 8 bytes, starting with the start-of-image marker FF D8.
    if (data.size() < 8 || byte(0) != 0xFF || byte(1) != 0xD8)
        return false;
    qsizetype pos = 2;
    bool frame = false;
    while (pos + 4 <= data.size()) {
        if (byte(pos) != 0xFF)
            return false;
        // Runs of FF fill bytes before a marker code are skipped.
        while (pos < data.size() && byte(pos) == 0xFF)
            ++pos;
        if (pos >= data.size())
            return false;
        const unsigned char marker = byte(pos++);
        // A second start of image, an end of image before the scan, or a zero code cannot appear
        // here.
        if (marker == 0xD8 || marker == 0xD9 || marker == 0x00)
            return false;
        // RST0 to RST7 and TEM carry no length field.
        if ((marker >= 0xD0 && marker <= 0xD7) || marker == 0x01)
            continue;
        if (pos + 2 > data.size())
            return false;
        // The big-endian length counts its own two bytes, so it must be at least 2 and must fit in
        // the data.
        const qsizetype length = byte(pos) << 8 | byte(pos + 1);
        if (length < 2 || pos + length > data.size())
            return false;
        // Start-of-frame markers C0 to CF, except C4, C8 and CC, which are not frames.
        if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC)
            frame = true;
        pos += length;
        // The entropy-coded data is not walked. Trailing 00 and FF bytes are trimmed, and the last
        // two bytes left must be FF D9. For example "... FF D9 00 00" is trimmed back to FF D9 and
        // passes. A scan without an earlier frame header fails.
        if (marker == 0xDA) {
            qsizetype end = data.size();
            // Some encoders pad after the end of image.
            while (end > pos && (byte(end - 1) == 0x00 || byte(end - 1) == 0xFF))
                --end;
            return frame && end - 2 >= pos && byte(end - 2) == 0xFF && byte(end - 1) == 0xD9;
        }
    }
    // The data ran out before any start-of-scan marker.
    return false;
}

void addPictureRoutes(HttpServer &server, Services &services)
{
    const QString folder = QDir(services.config.dataDir).filePath(u"pictures"_s);
    const qint64 maxPicture = services.config.maxPictureBytes;

    server.addRoute(
        "POST", UploadPath,
        [&services, folder, maxPicture](const HttpRequest &request, const HttpRespond &respond) {
            // The account comes from the JID header. It must exist and have a session from this
            // peer address holding the key sent in the header.
            const QString user
                = userOfJid(services, QString::fromUtf8(request.headers.value("mirvex-jid")));
            const QString key = QString::fromLatin1(request.headers.value("mirvex-key").trimmed());
            if (user.isEmpty() || !services.store.userExists(user)
                || !hasSessionWithKey(services, user, request.peer, key))
                return respond(
                    refuse(403, "Mirvex-JID and Mirvex-Key name no session signed in from here"));
            // Checks run in order: account and key, content type, form, size, then JPEG structure.
            // The first one to fail decides the status.
            const QByteArray boundary = boundaryOf(request.headers.value("content-type"));
            if (boundary.isEmpty())
                return respond(refuse(415, "expected a multipart/form-data body"));
            const auto picture = formField(request.body, boundary, "userfile");
            if (!picture)
                return respond(refuse(400, "the form is incomplete or has no userfile"));
            if (picture->size() > maxPicture)
                return respond(refuse(413, "the picture is too large"));
            if (!isJpegPicture(*picture))
                return respond(refuse(415, "the file is not a JPEG picture"));

            // Two 64-bit values, each zero-padded to 16 hex digits, give exactly 32 lowercase hex
            // digits plus ".jpg". That is the only form the GET route serves.
            const QString name = QString::number(QRandomGenerator::system()->generate64(), 16)
                                     .rightJustified(16, u'0')
                + QString::number(QRandomGenerator::system()->generate64(), 16)
                      .rightJustified(16, u'0')
                + u".jpg"_s;
            QSaveFile file(QDir(folder).filePath(name));
            // QSaveFile writes to a temporary file and replaces the target only on commit, so a
            // failed write leaves no partial picture.
            if (!QDir().mkpath(folder) || !file.open(QIODevice::WriteOnly)
                || file.write(*picture) != picture->size() || !file.commit())
                return respond(HttpResponse::text(500, "the picture could not be stored"));
            // The answer is the picture's public address under the server's HTTP base.
            respond({ 200, "text/plain; charset=utf-8",
                (services.httpBaseUrl + u"tmpImg/"_s + name).toUtf8(), {} });
        },
        maxPicture + MultipartOverhead);

    server.addRoute(
        "GET", PicturePrefix, [folder](const HttpRequest &request, const HttpRespond &respond) {
            // Only names of the stored form are served, so a path part such as "../" never reaches
            // filePath.
            static const QRegularExpression stored(u"^[0-9a-f]{32}\\.jpg$"_s);
            const QString name = request.path.mid(PicturePrefix.size());
            QFile file(QDir(folder).filePath(name));
            if (!stored.match(name).hasMatch() || !file.open(QIODevice::ReadOnly))
                return respond(HttpResponse::text(404, "no such picture"));
            // nosniff stops browsers from reading the bytes as another type. "private" keeps
            // shared caches from storing them.
            respond({ 200, "image/jpeg", file.readAll(),
                { { "X-Content-Type-Options", "nosniff" }, { "Cache-Control", "private" } } });
        });
}

} // namespace devserver
