#pragma once

#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QString>
#include <functional>

namespace devserver {

// What one peer address may spend on sign-ins. Failed sign-ins come out of
// a budget that refills slowly, and password checks run a few at a time per
// address, in order: a peer guessing passwords gets nowhere fast and cannot
// fill the checking threads that everyone else's sign-ins need.
// Used from the network thread only.
class SignInGate
{
public:
    static constexpr int FreeFailures = 10;
    static constexpr int SecondsPerFailure = 6; // one more failure may follow after this

    explicit SignInGate(int checksPerAddress);

    // Runs `start` once the address has fewer checks under way than allowed:
    // now, or after checkDone() of one of its earlier checks.
    void enqueue(const QString &address, std::function<void()> start);
    void checkDone(const QString &address);

    // 0 when the address may try a password now; else the seconds it must wait.
    int waitSeconds(const QString &address);
    void failed(const QString &address);

private:
    struct Peer
    {
        double budget = FreeFailures;
        qint64 updatedMs = 0;
        int checking = 0;
        QList<std::function<void()>> waiting;
    };

    Peer &peer(const QString &address);
    void forgetIdlePeers();

    const int checksPerAddress_;
    QElapsedTimer clock_;
    QHash<QString, Peer> peers_;
};

} // namespace devserver
