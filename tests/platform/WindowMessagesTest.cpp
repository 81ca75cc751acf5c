/*
 * Tests delivery of window-style messages to MessageTarget objects addressed by handle.
 * PostMessage queues a message for the UI thread's event loop. SendMessage runs the handler at
 * once on the UI thread and queues it from other threads. A handle whose target is gone drops what
 * it gets. Recorder keeps each message with the thread that handled it, and Pump drains posted
 * events so a test can tell when delivery happens.
 */
#include "platform/WindowMessages.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QSemaphore>
#include <QtCore/QThread>
#include <atomic>
#include <gtest/gtest.h>

#include "TestApp.h"
#include <memory>

using namespace pintaro;
using namespace Qt::StringLiterals;

namespace {

struct Recorder : MessageTarget
{
    QList<WindowMessage> received;
    QList<QThread *> threads;
    void HandleMessage(const WindowMessage &message) override
    {
        received.append(message);
        threads.append(QThread::currentThread());
    }
};

// Posted events are dispatched first, then anything they queued is processed.
void Pump()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

class WindowMessages : public ::testing::Test
{
protected:
    void SetUp() override { testsupport::EnsureCoreApp(); }
};

} // namespace

TEST_F(WindowMessages, PostFromWorkerThreadArrivesOnUiThreadWithItsTexts)
{
    Recorder target;
    // The lambda captures the handle, not the target, and the worker posts through it.
    std::unique_ptr<QThread> worker(QThread::create([handle = target.Handle()] {
        PostMessage(
            handle, WindowMessage { WM_REPLY_READY, 1, 2, u"<iq id='%s'/>"_s, u"<iq id='3'/>"_s });
    }));
    worker->start();
    worker->wait();
    EXPECT_TRUE(target.received.isEmpty()) << "a posted message waits for the event loop";
    Pump();
    ASSERT_EQ(target.received.size(), 1);
    EXPECT_EQ(target.threads[0], QCoreApplication::instance()->thread());
    const WindowMessage &got = target.received[0];
    EXPECT_EQ(got.Msg, WM_REPLY_READY);
    EXPECT_EQ(got.WParam, 1);
    EXPECT_EQ(got.LParam, 2);
    EXPECT_EQ(got.RequestText, u"<iq id='%s'/>"_s);
    EXPECT_EQ(got.ReplyText, u"<iq id='3'/>"_s);
}

TEST_F(WindowMessages, MessageToTargetGoneBeforeDeliveryIsDropped)
{
    auto target = std::make_unique<Recorder>();
    const WindowHandle handle = target->Handle();
    // Posted before the target is destroyed, so the pump below finds the message with nobody to
    // receive it.
    PostMessage(handle, WindowMessage { WM_INCOMING_QUEUED });
    target.reset();
    EXPECT_FALSE(IsLiveHandle(handle));

    Recorder successor; // handles are never reused
    EXPECT_NE(successor.Handle(), handle);
    Pump();
    EXPECT_TRUE(successor.received.isEmpty());
    // Sending to a dead handle and posting to handle 0 must do nothing; the test passes by not
    // crashing.
    SendMessage(handle, WindowMessage { WM_INCOMING_QUEUED });
    PostMessage(0, WindowMessage { WM_INCOMING_QUEUED });
    Pump();
}

TEST_F(WindowMessages, SendRunsAtOnceOnUiThreadAndIsPostedFromOthers)
{
    Recorder target;
    SendMessage(target.Handle(), WindowMessage { WM_LOGIN_RESULT, 1 });
    ASSERT_EQ(target.received.size(), 1);
    EXPECT_EQ(target.received[0].WParam, 1);

    std::unique_ptr<QThread> worker(QThread::create(
        [handle = target.Handle()] { SendMessage(handle, WindowMessage { WM_SESSION_CLOSED }); }));
    worker->start();
    worker->wait();
    EXPECT_EQ(target.received.size(), 1) << "never run a handler on a worker thread";
    Pump();
    ASSERT_EQ(target.received.size(), 2);
    EXPECT_EQ(target.threads[1], QCoreApplication::instance()->thread());
}

TEST_F(WindowMessages, TargetMayDestroyItselfInItsHandler)
{
    int calls = 0;
    MessageCallback *self = nullptr;
    // The handler deletes its own callback; the second posted message then finds a dead handle, so
    // calls stays 1.
    self = new MessageCallback([&](const WindowMessage &) {
        ++calls;
        delete self;
    });
    const WindowHandle handle = self->Handle();
    PostMessage(self->Handle(), WindowMessage { WM_POPUP_CLOSED });
    PostMessage(self->Handle(), WindowMessage { WM_POPUP_CLOSED });
    Pump();
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(IsLiveHandle(handle));
}

TEST_F(WindowMessages, DestroyingOnAnotherThreadWaitsForTheRunningHandler)
{
    QSemaphore handlerStarted;
    std::atomic<bool> handlerFinished { false };
    std::atomic<bool> finishedBeforeDestroyReturned { false };
    // The handler, run on this thread by SendMessage, signals the destroyer and then sleeps 50 ms;
    // delete on the other thread must block until it returns, so finishedBeforeDestroyReturned
    // ends true.
    auto *target = new MessageCallback([&](const WindowMessage &) {
        handlerStarted.release();
        QThread::msleep(50);
        handlerFinished = true;
    });
    std::unique_ptr<QThread> destroyer(QThread::create([&] {
        handlerStarted.acquire();
        delete target;
        finishedBeforeDestroyReturned = handlerFinished.load();
    }));
    destroyer->start();
    SendMessage(target->Handle(), WindowMessage { WM_ROW_ACTION });
    destroyer->wait();
    EXPECT_TRUE(finishedBeforeDestroyReturned);
}
