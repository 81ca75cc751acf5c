/*
 * Keeps a process-wide table from handles to live MessageTarget objects and routes messages to
 * them. Construction registers and destruction unregisters under one mutex; DeliverMessage looks
 * the handle up, counts itself as a running handler and calls the target outside the lock, so a
 * destructor on another thread can wait on handlerDone until that count drops. PostMessage queues
 * DeliverMessage to the application object's thread, and SendMessage chooses between running at
 * once and posting.
 */
#include "platform/WindowMessages.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QHash>
#include <QtCore/QMutex>
#include <QtCore/QScopeGuard>
#include <QtCore/QThread>
#include <QtCore/QWaitCondition>

namespace pintaro {
namespace {

    struct TargetRegistry
    {
        QMutex mutex;
        QWaitCondition handlerDone;
        QHash<WindowHandle, MessageTarget *> targets;
        // Per handle, how many DeliverMessage calls are inside the target's handler; an entry
        // exists only while above zero.
        QHash<WindowHandle, int> runningHandlers;
        // Handles start at 1 and only grow, so 0 never names a target and no handle is reused
        // within a run.
        WindowHandle lastHandle = 0;
    };

    // Never destroyed: targets may outlive static destruction at exit.
    TargetRegistry &Registry()
    {
        static TargetRegistry *registry = new TargetRegistry;
        return *registry;
    }

    bool OnUiThread()
    {
        const QCoreApplication *app = QCoreApplication::instance();
        // With no application object every thread counts as the user-interface thread.
        return app == nullptr || QThread::currentThread() == app->thread();
    }

} // namespace

MessageTarget::MessageTarget()
{
    TargetRegistry &registry = Registry();
    QMutexLocker lock(&registry.mutex);
    handle_ = ++registry.lastHandle;
    registry.targets.insert(handle_, this);
}

MessageTarget::~MessageTarget()
{
    TargetRegistry &registry = Registry();
    QMutexLocker lock(&registry.mutex);
    // Removed first, so no delivery that starts from now on can find this object.
    registry.targets.remove(handle_);
    // A handler running on the user-interface thread may still use this
    // object; wait for it unless we are that handler ourselves.
    if (!OnUiThread()) {
        while (registry.runningHandlers.value(handle_) > 0)
            registry.handlerDone.wait(&registry.mutex);
    }
}

MessageCallback::MessageCallback(std::function<void(const WindowMessage &)> handler)
    : handler_(std::move(handler))
{
}

void MessageCallback::HandleMessage(const WindowMessage &message)
{
    if (handler_)
        handler_(message);
}

void DeliverMessage(WindowHandle target, const WindowMessage &message)
{
    TargetRegistry &registry = Registry();
    MessageTarget *receiver = nullptr;
    {
        QMutexLocker lock(&registry.mutex);
        receiver = registry.targets.value(target, nullptr);
        if (receiver == nullptr)
            return;
        // Counted before the lock is released, so a destructor that removes the handle right after
        // still sees this handler running.
        ++registry.runningHandlers[target];
    }
    // Runs even when the handler throws; the last handler out drops the entry and wakes every
    // waiting destructor.
    const auto finished = qScopeGuard([&registry, target] {
        QMutexLocker lock(&registry.mutex);
        if (--registry.runningHandlers[target] <= 0) {
            registry.runningHandlers.remove(target);
            registry.handlerDone.wakeAll();
        }
    });
    // Called without the registry lock held, so the handler may post, send, create or destroy
    // targets.
    receiver->HandleMessage(message);
}

void PostMessage(WindowHandle target, const WindowMessage &message)
{
    QCoreApplication *app = QCoreApplication::instance();
    // Handle 0 never names a target, so such a message is dropped here instead of being queued.
    if (app == nullptr || target == 0)
        return;
    // The message is captured by copy, and the handle is looked up only when the queued call runs
    // on the application's thread.
    QMetaObject::invokeMethod(
        app, [target, message] { DeliverMessage(target, message); }, Qt::QueuedConnection);
}

void SendMessage(WindowHandle target, const WindowMessage &message)
{
    if (OnUiThread())
        DeliverMessage(target, message);
    else
        PostMessage(target, message);
}

bool IsLiveHandle(WindowHandle target)
{
    TargetRegistry &registry = Registry();
    QMutexLocker lock(&registry.mutex);
    return registry.targets.contains(target);
}

} // namespace pintaro
