/*
 * Builds the XML bodies of a friend's profile and of a user's module list as runs of text elements
 * in fixed orders. profileElements writes the nickname, then each profile field taken from
 * `values`, falling back to a small table of defaults and otherwise to empty text.
 * moduleListElements reads list timestamps from the Store and adds the user's names, then writes
 * each module stamp and account property, again letting `values` replace the defaults. Because the
 * order follows the arrays, the client receives the fields in the same sequence on every call.
 */
#include "handlers/Profile.h"

#include "core/Xml.h"

using namespace Qt::StringLiterals;

namespace devserver {

// A field that is neither in `values` nor in the defaults comes out empty, since QHash::value
// returns an empty QString for a missing key: with no "city" in values, an empty city element is
// written.
QString profileElements(const UserRow &account, const QHash<QString, QString> &values)
{
    // Every field the client keeps, in its order; the service knows only the
    // names, the rest are the defaults of a fresh account.
    static const char *const fields[] = { "selfIntro", "loveType", "city", "prov", "country",
        "background", "handset", "headDatetime", "headURL", "headSubject", "webadvHost", "spNumber",
        "imageId", "plant", "mobileType", "homeURL", "homepage", "last", "count", "sessions",
        "sessionTime", "points", "age", "sex", "isWebdav", "isBlog", "isEmail", "isSMS", "isVideo",
        "isMember", "memo", "email", "postCode", "address", "mobile", "phone", "isSubPaper",
        "isSubSite", "sitePriv" };
    // Only counters and yes/no flags have a default, and each of them starts at "0".
    static const QHash<QString, QString> defaults {
        { u"count"_s, u"0"_s },
        { u"sessions"_s, u"0"_s },
        { u"points"_s, u"0"_s },
        { u"isWebdav"_s, u"0"_s },
        { u"isBlog"_s, u"0"_s },
        { u"isEmail"_s, u"0"_s },
        { u"isSMS"_s, u"0"_s },
        { u"isVideo"_s, u"0"_s },
        { u"isMember"_s, u"0"_s },
        { u"isSubPaper"_s, u"0"_s },
        { u"isSubSite"_s, u"0"_s },
        { u"sitePriv"_s, u"0"_s },
    };
    // The nickname comes from the account row, not from `values`, and always leads the profile.
    QString out = textElement(u"nickName"_s, account.nickName);
    for (const char *field : fields) {
        const QString name = QString::fromLatin1(field);
        out += textElement(name, values.value(name, defaults.value(name)));
    }
    return out;
}

namespace {

    // The module timestamps a module list carries besides those of the lists.
    const char *const Modules[] = { "iq-newsUser", "iq-msnCtl", "iq-mucRoom", "iq-muc",
        "iq-contactcardGroup", "iq-meetingRoom", "iq-moduleDownload", "iq-maskUser", "iq-wapSite",
        "iq-wwwSite", "iq-contactCard", "iq-noteGroup", "iq-eventGroup", "iq-dateArrange",
        "iq-contactGroup", "iq-messageList", "iq-messageMember", "iq-manage", "iq-smsRegister",
        "iq-smsService", "iq-roster-item", "iq-wapUser", "iq-wapUserGroup", "iq-wwwUser",
        "iq-rssUser", "iq-rssUserGroup", "iq-briefUser", "iq-docUser", "iq-docUserGroup",
        "iq-imgUser", "iq-imgUserGroup", "iq-ringUser", "iq-ringUserGroup", "iq-smsUser",
        "iq-smsUserGroup", "iq-websitelog", "iq-wwwgroup", "iq-note", "iq-event", "iq-contact",
        "iq-vcard" };

    // The account properties the client keeps without using, with the values
    // they have unless `values` names them.
    QList<QPair<QString, QString>> accountProperties()
    {
        // Built on each call because "last" carries the current time. The order of this list is
        // the order of the elements in the reply.
        return {
            { u"isMessage"_s, u"1"_s },
            { u"template"_s, u"0"_s },
            { u"active"_s, u"1"_s },
            { u"last"_s, QString::number(Store::nowSeconds()) },
            { u"count"_s, u"0"_s },
            { u"regIP"_s, {} },
            { u"regEmail"_s, {} },
            { u"selfIntro"_s, {} },
            { u"loveType"_s, {} },
            { u"age"_s, {} },
            { u"inputStyle"_s, u"0"_s },
            { u"city"_s, {} },
            { u"prov"_s, {} },
            { u"country"_s, {} },
            { u"fontUnderline"_s, u"0"_s },
            { u"fontItalc"_s, u"0"_s },
            { u"fontBold"_s, u"0"_s },
            { u"fontColor"_s, u"0"_s },
            { u"fontSize"_s, u"9"_s },
            { u"fontType"_s, {} },
            { u"userMobileType"_s, {} },
            { u"imageId"_s, u"0"_s },
            { u"adminPriv"_s, u"0"_s },
            { u"webdavHost"_s, {} },
            { u"sessions"_s, u"0"_s },
            { u"sessionTime"_s, u"0"_s },
            { u"headURL"_s, {} },
            { u"headDatetime"_s, {} },
            { u"headSubject"_s, {} },
            { u"spNumber"_s, {} },
            { u"sex"_s, {} },
            { u"isWebdav"_s, u"0"_s },
            { u"isEmail"_s, u"0"_s },
            { u"isSMS"_s, u"0"_s },
            { u"isVideo"_s, u"0"_s },
            { u"siteURL"_s, {} },
            { u"siteName"_s, {} },
            { u"plant"_s, {} },
            { u"mobileCurrSize"_s, u"0"_s },
            { u"mobileSize"_s, u"0"_s },
            { u"mobileType"_s, {} },
            { u"homeURL"_s, {} },
            { u"homepage"_s, {} },
            { u"msgBusy"_s, u"0"_s },
            { u"msgPush"_s, u"0"_s },
            { u"msgAuthed"_s, u"0"_s },
            { u"awayTime"_s, u"0"_s },
            { u"dialog"_s, u"0"_s },
            { u"authen"_s, u"0"_s },
            { u"handset"_s, {} },
            { u"video"_s, u"0"_s },
            { u"maxMaskHalls"_s, u"0"_s },
            { u"maxMeetingRooms"_s, u"0"_s },
            { u"maxRosterNums"_s, u"500"_s },
            { u"isMember"_s, u"0"_s },
        };
    }

} // namespace

// Each stamp is read from the Store during this call, so the reply reflects the lists as they are
// at that moment.
QString moduleListElements(
    Store &store, const UserRow &account, const QHash<QString, QString> &values)
{
    const QString user = account.name;
    auto stamp = [&](const QString &owner, const QString &list) {
        return QString::number(store.listStamp(owner, list));
    };
    QString out;
    out += textElement(Lists::Brief, stamp(user, Lists::Brief));
    out += textElement(Lists::Www, stamp(user, Lists::Www));
    // The news stamp is read with an empty owner, so every user gets the same shared news list
    // stamp.
    out += textElement(Lists::News, stamp(QString(), Lists::News));
    out += textElement(Lists::RosterGroup, stamp(user, Lists::RosterGroup));
    out += textElement(Lists::Roster, stamp(user, Lists::Roster));
    // The account's fullName is sent as "name".
    out += textElement(u"name"_s, account.fullName);
    out += textElement(u"nickName"_s, account.nickName);

    // The remaining module timestamps, which the client keeps without using:
    // modules without data report "0".
    for (const char *module : Modules) {
        const QString name = QString::fromLatin1(module);
        out += textElement(name, values.value(name, u"0"_s));
    }

    // Properties follow the module stamps. A caller that names "last" in `values` replaces the
    // current time.
    for (const auto &p : accountProperties())
        out += textElement(p.first, values.value(p.first, p.second));
    return out;
}

} // namespace devserver
