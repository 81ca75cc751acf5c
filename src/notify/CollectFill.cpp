/*
 * Turns a collect request into the name-to-value map the collect dialog reads: the page's name,
 * then only the fields that page uses.
 */
#include "notify/CollectFill.h"

namespace pintaro {

using namespace Qt::StringLiterals;

QVariantMap TCollectFill::ToMap() const
{
    // Indexed by the Page enum's value, so this order must follow Brief, Www, Note, Reminder as
    // the enum declares them.
    static const char16_t *const pages[] = { u"brief", u"www", u"note", u"reminder" };
    QVariantMap map { { u"page"_s, QString::fromUtf16(pages[int(Target)]) } };
    // Brief and Www share one field set; fields of the other pages are left out of the map rather
    // than sent empty.
    switch (Target) {
    case Page::Brief:
    case Page::Www:
        map.insert(u"title"_s, Title);
        map.insert(u"url"_s, Url);
        map.insert(u"sourceJid"_s, SourceJid);
        map.insert(u"skipDetection"_s, true);
        break;
    case Page::Note:
        map.insert(u"noteText"_s, NoteText);
        map.insert(u"noteStyle"_s, NoteStyle);
        break;
    case Page::Reminder:
        map.insert(u"content"_s, Reminder.Content);
        map.insert(u"keywords"_s, Reminder.Keywords);
        map.insert(u"noDueDate"_s, Reminder.NoDueDate);
        map.insert(u"endDate"_s, Reminder.EndDate);
        map.insert(u"remindDate"_s, Reminder.RemindDate);
        map.insert(u"hour"_s, Reminder.Hour);
        map.insert(u"minute"_s, Reminder.Minute);
        map.insert(u"checkChat"_s, Reminder.CheckChat);
        map.insert(u"checkSms"_s, Reminder.CheckSms);
        break;
    }
    return map;
}

} // namespace pintaro
