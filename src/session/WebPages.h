#pragma once

// The service's web pages that the client opens already signed in: the
// address carries the account, the transport session's random key and the
// password scrambled with it.

#include <QString>

namespace pintaro {

enum class WebPage {
    MyBrief,   // the user's collected pages
    MyWWW,     // navigation sites
    MyNote,    // notes
    MyPending, // reminders
    Chat,
    Dig,    // recommend (right button of the recommend button)
    Friend, // invite friends
    Advice, // the forum
};

// What the addresses are built from.
struct WebSignIn
{
    QString Account;           // account name as typed, without domain
    QString Domain;            // the domain signed in to
    QString OwnJid;            // the account's own bare JID (with the service domain)
    QString RandKey;           // of the current transport session
    QString ScrambledPassword; // the password scrambled with RandKey
};

// The address of a page; values go in as they are.
QString WebPageAddress(WebPage page, const WebSignIn &signIn);

// The page the "My Pintaro" command opens for the setting's index (0 brief,
// 1 www, 2 notes, 3 reminders, 4 chat); false for any other index.
bool MyPintaroPage(int index, WebPage &page);

} // namespace pintaro
