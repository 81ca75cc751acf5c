/*
 * Downloads one picture with a size cap and a timeout, collecting its bytes as they arrive.
 * Whichever comes first of finishing, growing too large or timing out ends the fetch, and Done
 * reports once and deletes the object.
 */
#include "notify/PictureFetch.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

namespace pintaro {

TPictureFetch::TPictureFetch(QNetworkAccessManager &network, const QString &url, QObject *parent)
    : QObject(parent)
{
    QNetworkRequest request { QUrl(url) };
    request.setAttribute(
        QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    // Redirects are followed at most three times, and never from HTTPS to plain HTTP.
    request.setMaximumRedirectsAllowed(3);
    request.setHeader(QNetworkRequest::UserAgentHeader, QByteArrayLiteral("Mirvex/1.0"));
    m_reply = network.get(request);
    m_reply->setParent(this);
    connect(m_reply, &QNetworkReply::readyRead, this, &TPictureFetch::Read);
    connect(m_reply, &QNetworkReply::finished, this, [this] {
        // Reads what is left before judging the result, so the last chunk is checked against
        // MaxBytes too.
        Read();
        Done(m_reply && m_reply->error() == QNetworkReply::NoError);
    });
    m_timeout.setSingleShot(true);
    connect(&m_timeout, &QTimer::timeout, this, [this] { Done(false); });
    m_timeout.start(TimeoutMs);
}

void TPictureFetch::Read()
{
    if (m_done || !m_reply)
        return;
    const qint64 announced = m_reply->header(QNetworkRequest::ContentLengthHeader).toLongLong();
    // The announced length is checked before any data is kept, so an answer that declares itself
    // too large ends at its first chunk.
    if (announced > MaxBytes || m_data.size() + m_reply->bytesAvailable() > MaxBytes) {
        Done(false);
        return;
    }
    m_data += m_reply->readAll();
}

void TPictureFetch::Done(bool ok)
{
    if (m_done)
        return;
    m_done = true;
    m_timeout.stop();
    if (m_reply) {
        m_reply->disconnect(this);
        m_reply->abort();
    }
    emit Finished(ok ? m_data : QByteArray());
    deleteLater();
}

} // namespace pintaro
