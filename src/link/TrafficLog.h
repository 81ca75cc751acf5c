#pragma once

#include <QString>

namespace pintaro {

// Optional record of everything the client writes to and reads from the
// server. Off unless PINTARO_TRAFFIC_LOG names a file (or SetTrafficLogFile
// is called). Channel 0 carries the traffic, channel 2 connection errors.
// Writers are serialised by the log's own lock; errors inside the log are
// swallowed so logging never disturbs the connection.
namespace trafficlog {

    enum Channel { Traffic = 0, Errors = 2 };

    bool Enabled();
    // Empty path turns the log off.
    void SetFile(const QString &path);
    void Write(const QString &text, int channel);
    // The system's short date and long time, as the log lines carry it.
    QString Timestamp();
    // Replaces the contents of <password> and <randKey> and the value of every
    // sid attribute with asterisks, so neither the sign-in secret nor the
    // HTTP-binding session reaches the file. The file itself is created
    // readable by its owner only (0600) and never through a symbolic link.
    QString MaskSecrets(const QString &text);

} // namespace trafficlog
} // namespace pintaro
