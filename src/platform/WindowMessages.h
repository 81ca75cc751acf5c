#pragma once

// Window handles and window messages.
//
// Windows and a few non-visual objects talk to each other by handle: a
// handle is the id of a live MessageTarget in a process-wide registry.
// PostMessage may be called from any thread; the message is queued to the
// user-interface thread (the thread of the QCoreApplication) and handed to
// the target there, after looking the handle up again. A message whose
// target is gone by then is dropped. SendMessage runs the handler at once.
//
// Messages carry their texts by value, so a receiver may keep the
// WindowMessage it is given.

#include <QtCore/QString>
#include <QtCore/QtGlobal>
#include <functional>
#include <utility>

namespace pintaro {

using WindowHandle = quint64; // 0 = no window

constexpr quint32 WM_REPLY_READY = 2025;
constexpr quint32 WM_INCOMING_QUEUED = 2027;
constexpr quint32 WM_LOGIN_RESULT = 2028;
constexpr quint32 WM_SESSION_CLOSED = 2029;
constexpr quint32 WM_POPUP_CLOSED = 2032;
constexpr quint32 WM_KEEP_ON_TOP = 2033;
constexpr quint32 WM_ROW_ACTION = 2034;
constexpr quint32 WM_NOTE_COLLECT = 2035;
constexpr quint32 WM_LOGIN_CLOSED = 2038;
constexpr quint32 WM_INJECT_INCOMING = 2125;

struct WindowMessage
{
    WindowMessage(quint32 msg = 0, qint64 wParam = 0, qint64 lParam = 0, QString requestText = {},
        QString replyText = {})
        : Msg(msg)
        , WParam(wParam)
        , LParam(lParam)
        , RequestText(std::move(requestText))
        , ReplyText(std::move(replyText))
    {
    }

    quint32 Msg = 0;
    qint64 WParam = 0;
    qint64 LParam = 0;
    QString RequestText; // WM_REPLY_READY: the request (empty for pushed stanzas)
    QString ReplyText; // WM_REPLY_READY: the reply or pushed stanza; WM_INJECT_INCOMING: the text
};

// Base of everything that receives window messages. The handle is assigned
// when the object is constructed and withdrawn when it is destroyed; both may
// happen on any thread. Handlers always run on the user-interface thread.
// A target destroyed on another thread waits until a handler that is running
// for it has returned.
class MessageTarget
{
public:
    MessageTarget();
    virtual ~MessageTarget();
    MessageTarget(const MessageTarget &) = delete;
    MessageTarget &operator=(const MessageTarget &) = delete;

    WindowHandle Handle() const { return handle_; }

protected:
    virtual void HandleMessage(const WindowMessage &message) = 0;

private:
    friend void DeliverMessage(WindowHandle, const WindowMessage &);
    WindowHandle handle_;
};

// A target that hands every message to a function; handy for objects that
// hold a target as a member rather than deriving from it.
class MessageCallback : public MessageTarget
{
public:
    explicit MessageCallback(std::function<void(const WindowMessage &)> handler);

protected:
    void HandleMessage(const WindowMessage &message) override;

private:
    std::function<void(const WindowMessage &)> handler_;
};

// Queues the message for the target; callable from any thread. Without a
// QCoreApplication nothing could deliver it, and the message is dropped.
void PostMessage(WindowHandle target, const WindowMessage &message);

// Runs the target's handler at once when called on the user-interface
// thread; from any other thread the message is posted instead, because
// handlers must not run outside the user-interface thread.
void SendMessage(WindowHandle target, const WindowMessage &message);

// True while a target with this handle exists.
bool IsLiveHandle(WindowHandle target);

// Delivers a message to a handle on the calling thread (used by the queued
// delivery; a gone handle is ignored).
void DeliverMessage(WindowHandle target, const WindowMessage &message);

} // namespace pintaro
