#pragma once

// The service's web pages that the client opens already signed in. The
// client asks the signed-in service for a web token over the stream (random,
// for one use, valid for a minute) and puts only that in the address, so the
// browser's history holds nothing that opens the account again. A service
// that does not know the request gets the older address, which carries the
// transport session's random key and the password scrambled with it.

#include <QString>
#include <optional>

namespace pintaro {

enum class WebPage {
    MyBrief, // the user's collected pages
    MyWWW, // navigation sites
    MyNote, // notes
    MyPending, // reminders
    Chat,
    Dig, // recommend (right button of the recommend button)
    Friend, // invite friends
    Advice, // the forum
};

// What the addresses are built from.
struct WebSignIn
{
    QString Account; // account name as typed, without domain
    QString Domain; // the domain signed in to
    QString OwnJid; // the account's own bare JID (with the service domain)
    QString RandKey; // of the current transport session
    QString ScrambledPassword; // the password scrambled with RandKey
};

// The older address of a page, for a service without web tokens; values go in as they are.
QString WebPageAddress(WebPage page, const WebSignIn &signIn);

// Whether the page is opened signed in (the invitation page is not).
bool PageNeedsSignIn(WebPage page);

// The request for a web token, with "%s" as its id.
QString WebTokenStanza();

// What the answer to the token request says.
struct TWebTokenAnswer
{
    enum Kind {
        Token, // a token to put in the address
        Unknown, // the service does not know the request: use the older address
        Failed, // a refusal or an answer without a token: open nothing
    } Outcome
        = Failed;
    QString Value;
};
struct TIqReply;
TWebTokenAnswer ReadWebTokenAnswer(const TIqReply &reply);

// The address of a page with a web token in place of the key pair.
QString WebPageTokenAddress(WebPage page, const WebSignIn &signIn, const QString &token);

// The page the "My Pintaro" command opens for the setting's index (0 brief,
// 1 www, 2 notes, 3 reminders, 4 chat); false for any other index.
bool MyPintaroPage(int index, WebPage &page);

} // namespace pintaro
