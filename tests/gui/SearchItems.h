#pragma once

// A filled search index for the search window's tests and its picture.

#include "TestProgram.h"
#include "session/SavedItem.h"

#include <QtCore/QDateTime>
#include <gtest/gtest.h>

namespace pintaro::testgui {

// A few of alice's items, saved one after another (the last is the newest).
inline void SaveItems(testsupport::TestProgram &program, const QString &folder)
{
    ASSERT_TRUE(program.context.Session->Store.Open(folder));
    const struct
    {
        int kind;
        const char16_t *name, *url, *keywords, *group, *source;
    } items[] = {
        { TSavedItem::Page, u"开源书签管理工具对比", u"https://blog.example.com/bookmark-tools",
            u"书签 工具", u"软件", u"" },
        { TSavedItem::Site, u"Linux 开源桌面 <b>新闻</b> & 评测", u"https://news.example.org/", u"",
            u"新闻", u"" },
        { TSavedItem::Page, u"書籤同步的原理", u"https://tw.example.com/sync", u"同步", u"技術",
            u"bob@localhost" },
        { TSavedItem::Note, u"周末整理浏览器书签，删掉失效的链接", u"", u"待办", u"", u"" },
    };
    int day = 1;
    for (const auto &one : items) {
        TSavedItem item;
        item.Kind = one.kind;
        item.Name = QString::fromUtf16(one.name);
        item.Url = QString::fromUtf16(one.url);
        item.Keywords = QString::fromUtf16(one.keywords);
        item.GroupName = QString::fromUtf16(one.group);
        item.SourceJid = QString::fromUtf16(one.source);
        item.Saved = QDateTime(QDate(2026, 11, day++), QTime(20, 30));
        IndexSavedItem(program.context.Hub, item);
    }
}

} // namespace pintaro::testgui
