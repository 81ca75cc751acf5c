/*
 * Limits password checks per peer address. At most checksPerAddress checks run at once, and later
 * ones queue until checkDone() passes the slot on. Failures spend a budget that refills over time
 * and sets how long an address must wait. Every access goes through peer(), which tops up the
 * budget first.
 */
#include "stream/SignInGate.h"

#include <cmath>

namespace devserver {

SignInGate::SignInGate(int checksPerAddress)
    : checksPerAddress_(std::max(1, checksPerAddress))
{
    clock_.start();
}

SignInGate::Peer &SignInGate::peer(const QString &address)
{
    Peer &p = peers_[address];
    const qint64 now = clock_.elapsed();
    // The budget refills by one unit per SecondsPerFailure seconds, capped at FreeFailures. For
    // example, after 1.5 × SecondsPerFailure seconds it rises by 1.5.
    p.budget = std::min<double>(
        FreeFailures, p.budget + double(now - p.updatedMs) / (1000.0 * SecondsPerFailure));
    p.updatedMs = now;
    return p;
}

void SignInGate::enqueue(const QString &address, std::function<void()> start)
{
    Peer &p = peer(address);
    if (p.checking >= checksPerAddress_) {
        p.waiting.append(std::move(start));
        return;
    }
    ++p.checking;
    start();
}

void SignInGate::checkDone(const QString &address)
{
    Peer &p = peer(address);
    if (p.waiting.isEmpty()) {
        p.checking = std::max(0, p.checking - 1);
        return;
    }
    // The slot passes straight to the next check of the same address.
    const auto next = p.waiting.takeFirst();
    next();
}

int SignInGate::waitSeconds(const QString &address)
{
    const Peer &p = peer(address);
    // A budget of 0.25 gives a wait of 0.75 × SecondsPerFailure, rounded up to whole seconds. A
    // budget of 1 or more means no wait.
    return p.budget >= 1.0 ? 0 : int(std::ceil((1.0 - p.budget) * SecondsPerFailure));
}

void SignInGate::failed(const QString &address)
{
    Peer &p = peer(address);
    p.budget = std::max(0.0, p.budget - 1.0);
    if (peers_.size() > 4096)
        forgetIdlePeers();
}

void SignInGate::forgetIdlePeers()
{
    const qint64 now = clock_.elapsed();
    peers_.removeIf([now](const QHash<QString, Peer>::iterator it) {
        const Peer &p = it.value();
        const double budget = p.budget + double(now - p.updatedMs) / (1000.0 * SecondsPerFailure);
        // A peer is dropped only when nothing is running or queued for it and its budget would
        // have refilled to FreeFailures.
        return p.checking == 0 && p.waiting.isEmpty() && budget >= FreeFailures;
    });
}

} // namespace devserver
