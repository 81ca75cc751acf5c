#pragma once

// The collect dialog of a program with a few groups and two friends, the
// page detection answering with a set title and address: for the dialog's
// tests and its pictures.

#include "GuiApp.h"
#include "TestProgram.h"
#include "TestUiServices.h"
#include "collect/SiteInfo.h"
#include "collect/U_Collected.h"
#include "platform/Folders.h"
#include "session/Commands.h"
#include "session/U_Texts.h"

#include <QtCore/QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace pintaro::testgui {

using namespace Qt::StringLiterals;

class CollectDialog : public ::testing::Test
{
protected:
    void SetUp() override
    {
        GuiApp();
        qputenv("PINTARO_SECRET_BACKEND", "file");
        SetPintaroHome(home.path());
        program = std::make_unique<testsupport::TestProgram>();
        program->context.Language.Type = Language();
        SetWindowLanguageType(Language());
        TSessionCore &session = *program->context.Session;
        AddGroup(session.Brief, u"-1"_s, Language() == 5 ? u"Uncategorized"_s : u"未分类"_s);
        for (int i = 1; i <= 5; ++i)
            AddGroup(session.Brief, QString::number(10 + i), u"分类%1"_s.arg(i));
        AddGroup(session.Www, u"21"_s, u"Sites"_s);
        AddGroup(session.News, u"31"_s, u"科技"_s);
        AddFriends(session);
        dialog = program->context.Hub.Create<Tfrm_Collected>(windows::CollectDialog);
        ASSERT_NE(dialog, nullptr);
        dialog->Detect = [this] {
            SiteInfo().Title = detectedTitle;
            SiteInfo().Url = detectedUrl;
        };
    }
    void TearDown() override
    {
        program.reset();
        SetPintaroHome(QString());
    }
    virtual int Language() const { return 0; }

    static void AddGroup(TGroupList &list, const QString &id, const QString &name)
    {
        auto g = std::make_unique<TGroup>();
        g->Kind = list.Kind;
        g->GroupId = id;
        g->Name = name;
        list.Add(std::move(g));
    }
    static void AddFriends(TSessionCore &session)
    {
        for (const QString &jid : { u"bob@localhost"_s, u"carol@localhost"_s }) {
            auto r = std::make_unique<TRoster>();
            r->Jid = jid;
            r->Name = jid.section(u'@', 0, 0);
            session.Roster.Add(std::move(r));
        }
        session.Roster.OnLine.SetOnline(u"carol@localhost"_s, u"r"_s);
        auto g = std::make_unique<TRosterGroup>();
        g->Name = u"朋友"_s;
        g->Members = { u"bob@localhost"_s, u"carol@localhost"_s };
        session.RosterGroups.Add(std::move(g));
    }
    // Sends what waits as the transport would and answers the request of
    // the namespace with the reply (type and inner elements).
    void Answer(const QString &ns, const QString &type, const QString &inner = {})
    {
        for (const auto &[id, text] : program->SendWaiting(u"t"_s))
            if (answerId.isEmpty() && text.contains(ns))
                answerId = id;
        ASSERT_FALSE(answerId.isEmpty()) << "nothing of " << ns.toStdString() << " was sent";
        program->context.Queue.FileStanza(
            u"<iq type='%1' id='%2'>%3</iq>"_s.arg(type, answerId, inner));
        program->context.Hub.DrainQueue();
        answerId.clear();
    }
    // Shown and holding the keyboard, as after a real opening.
    void ShowActive()
    {
        // The last close's posted raise of the floating window goes first.
        WaitFor([] { return false; }, 50);
        dialog->ShowSequence();
        ASSERT_TRUE(WaitFor(
            [&] {
                // The offscreen platform activates a window on its first
                // showing only; a desktop does it on every one.
                QApplication::setActiveWindow(dialog);
                return dialog->isActiveWindow();
            },
            2000));
    }
    QStringList Queued() const
    {
        QStringList texts;
        for (int i = 0; i < program->context.Queue.Count(); ++i)
            texts << program->context.Queue.At(i).RequestText;
        return texts;
    }

    QString answerId;
    QTemporaryDir home;
    testsupport::TestUiServices ui;
    std::unique_ptr<testsupport::TestProgram> program;
    Tfrm_Collected *dialog = nullptr;
    QString detectedTitle = u"Tea 茶"_s;
    QString detectedUrl = u"http://tea.example/%E8%8C%B6?q=c++"_s;
};

} // namespace pintaro::testgui
