#pragma once

// Fetches a picture a friend sent, for its thumbnail: one GET of the
// service's address, given up when the answer grows past MaxBytes or takes
// longer than TimeoutMs, so a huge or stalled answer costs nothing more.

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

class QNetworkAccessManager;
class QNetworkReply;

namespace pintaro {

class TPictureFetch : public QObject
{
    Q_OBJECT
public:
    static constexpr qint64 MaxBytes = qint64(4) * 1024 * 1024;
    static constexpr int TimeoutMs = 20000;

    // Starts at once; the object deletes itself after Finished.
    TPictureFetch(QNetworkAccessManager &network, const QString &url, QObject *parent = nullptr);

signals:
    // The picture's bytes; empty when it could not be fetched whole.
    void Finished(const QByteArray &data);

private:
    void Read();
    void Done(bool ok);

    QPointer<QNetworkReply> m_reply;
    QByteArray m_data;
    QTimer m_timeout;
    bool m_done = false;
};

} // namespace pintaro
