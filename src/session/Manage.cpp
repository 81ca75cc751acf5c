/*
 * Keeps one text slot for each name in a fixed table of element names. IndexOf finds a name's slot
 * by a linear, case-sensitive scan, and Value reads through it. LoadModules fills every slot from
 * a reply by asking for each name as a child element. ClearModules empties all the slots.
 */
#include "session/Manage.h"

#include "foundation/StanzaText.h"

namespace pintaro {

namespace {

    // The order of these names is the order of m_fields: a field's index is its name's position
    // here, so inserting or moving a name shifts the index of every later field read through
    // Field(int).
    constexpr std::array<const char16_t *, TManage::FieldCount> Names { u"iq-newsUser",
        u"iq-rosterGroup", u"iq-msnCtl", u"iq-mucRoom", u"iq-muc", u"iq-contactcardGroup",
        u"iq-meetingRoom", u"iq-moduleDownload", u"iq-maskUser", u"iq-wapSite", u"iq-wwwSite",
        u"iq-contactCard", u"iq-noteGroup", u"iq-eventGroup", u"iq-dateArrange", u"iq-contactGroup",
        u"isMessage", u"iq-messageList", u"iq-messageMember", u"iq-manage", u"iq-smsRegister",
        u"iq-smsService", u"iq-roster-item", u"iq-wapUser", u"iq-wapUserGroup", u"iq-wwwUser",
        u"iq-wwwUserGroup", u"iq-rssUser", u"iq-rssUserGroup", u"iq-briefUser",
        u"iq-briefUserGroup", u"iq-docUser", u"iq-docUserGroup", u"iq-imgUser", u"iq-imgUserGroup",
        u"iq-ringUser", u"iq-ringUserGroup", u"iq-smsUser", u"iq-smsUserGroup", u"iq-websitelog",
        u"iq-wwwgroup", u"iq-note", u"iq-event", u"iq-contact", u"iq-roster", u"iq-vcard",
        u"template", u"active", u"last", u"count", u"regIP", u"regEmail", u"selfIntro", u"loveType",
        u"age", u"inputStyle", u"city", u"prov", u"country", u"fontUnderline", u"fontItalc",
        u"fontBold", u"nickName", u"fontColor", u"fontSize", u"fontType", u"userMobileType",
        u"imageId", u"adminPriv", u"webdavHost", u"sessions", u"sessionTime", u"headURL",
        u"headDatetime", u"headSubject", u"spNumber", u"sex", u"isWebdav", u"isEmail", u"isSMS",
        u"isVideo", u"siteURL", u"siteName", u"plant", u"mobileCurrSize", u"mobileSize",
        u"mobileType", u"homeURL", u"homepage", u"msgBusy", u"msgPush", u"msgAuthed", u"awayTime",
        u"dialog", u"authen", u"handset", u"video", u"maxMaskHalls", u"maxMeetingRooms",
        u"maxRosterNums", u"isMember" };

} // namespace

const std::array<const char16_t *, TManage::FieldCount> &TManage::FieldNames()
{
    return Names;
}

int TManage::IndexOf(const QString &element)
{
    // Exact comparison with case: "nickName" finds its position, while "nickname" falls through to
    // -1.
    for (int i = 0; i < FieldCount; ++i) {
        if (element == QStringView(Names[size_t(i)]))
            return i;
    }
    return -1;
}

QString TManage::Value(const QString &element) const
{
    const int index = IndexOf(element);
    // An unknown element gives a null QString without touching any slot.
    return index < 0 ? QString() : m_fields[size_t(index)];
}

void TManage::ClearModules()
{
    for (QString &field : m_fields)
        field.clear();
}

void TManage::LoadModules(const QString &reply)
{
    // Every slot is reassigned from this reply, the i-th name feeding the i-th slot, so no value
    // from an earlier load survives a reload.
    for (size_t i = 0; i < m_fields.size(); ++i)
        m_fields[i] = ChildTextIn(reply, QStringView(Names[i]));
}

} // namespace pintaro
