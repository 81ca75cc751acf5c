#pragma once

#include <QObject>
#include <QTimer>

namespace devserver {

struct Services;

// Announces each reminder when its alarm time comes: by a chat message to
// its owner (kept until one of his connections got it to him) and, when he asked
// for it and has a bound number, by an SMS into the outbox. The announced
// mark is stored with the kept message and the SMS in one transaction, so a
// restart neither repeats nor loses an announcement. Completed reminders are
// never announced.
class ReminderScheduler : public QObject
{
    Q_OBJECT
public:
    explicit ReminderScheduler(Services &services, QObject *parent = nullptr);

    void start();
    // Announces everything due by the service's clock now.
    void check();

    static constexpr int IntervalMs = 1000;

private:
    Services &services_;
    QTimer timer_;
    bool checking_ = false;
};

} // namespace devserver
