#pragma once

// Where pushed messages go: each namespace the feature takes, with its place
// in the routing order and the check every message of it must pass before
// any window sees it. A message that carries several namespaces goes to the
// first of them in this order; a refused check drops it.

#include "session/SessionHub.h"

#include <QString>

namespace pintaro {

namespace push {
    inline constexpr QStringView Note = u"jabber:x:note";
    inline constexpr QStringView LeftMessage = u"jabber:x:briefReview";
    inline constexpr QStringView WwwItem = u"jabber:x:wwwUser";
    inline constexpr QStringView BriefItem = u"jabber:x:briefUser";
    inline constexpr QStringView Picture = u"jabber:x:img";
    inline constexpr QStringView Reminder = u"jabber:x:event";
    inline constexpr QStringView DueReminder = u"jabber:x:eventNotify";
    inline constexpr QStringView NewsComment = u"jabber:x:newsComment";
} // namespace push

// The subscription of one of the namespaces above: its order and its check,
// narrowed by accepts when given. Handler is the caller's.
TPushSubscription MessageRoute(QStringView ns, std::function<void(const TStanza &)> handler,
    std::function<bool(const TStanza &)> accepts = {});

} // namespace pintaro
