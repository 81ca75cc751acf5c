/*
 * Keeps a local list of the server's URL history and moves addresses between it, the server and
 * the browser's typed-URL values. The commands send jabber:iq:urlHistory stanzas, each with a
 * ReplyTo closure that tags the request type and routes the reply into HandleReply. The list
 * changes only when result replies arrive, after the commands have returned. The pending flags
 * make the download notice, the upload notice and the write into the typed-URL values happen once,
 * on the first matching result.
 */
#include "session/UrlHistory.h"

#include "foundation/IqStanza.h"
#include "foundation/RegEdit.h"
#include "foundation/ServiceConfig.h"
#include "foundation/Settings.h"
#include "foundation/StanzaText.h"
#include "session/StanzaItems.h"

namespace pintaro {

namespace {

    QString TypedUrlName(int number)
    {
        // For example, 3 gives "url3".
        return QStringLiteral("url") + QString::number(number);
    }

    // The envelope every URL history stanza uses (type before id).
    TIqStanza HistoryStanza(const QString &type)
    {
        // The id stays the literal "%s", as in the web token request.
        return TIqStanza(
            { { QStringLiteral("xmlns"), QStringLiteral("jabber:client") },
                { QStringLiteral("type"), type }, { QStringLiteral("id"), QStringLiteral("%s") },
                { QStringLiteral("to"), Service().BriefService } },
            QStringLiteral("jabber:iq:urlHistory"));
    }

    QString Send(TRequestSender &sender, const TIqStanza &stanza, TReplyHandler onReply)
    {
        return sender.Send(MakeRequest(stanza.Text(), std::move(onReply)));
    }

    class RegistryTypedUrls : public TypedUrlStore
    {
    public:
        QString ReadText(const QString &name) override { return m_key.ReadText(name); }
        void WriteText(const QString &name, const QString &value) override
        {
            m_key.WriteText(name, value);
        }
        bool DeleteValue(const QString &name) override { return m_key.DeleteValue(name); }

    private:
        TRegEdit m_key { QString(settings::TypedUrlsKey) };
    };

} // namespace

std::unique_ptr<TypedUrlStore> BrowserTypedUrls()
{
    return std::make_unique<RegistryTypedUrls>();
}

// ---------------------------------------------------------------------------
// TUrlHistory

QString TUrlHistory::SendAdd(
    TRequestSender &sender, const QString &ownJid, TReplyHandler onReply) const
{
    TIqStanza stanza = HistoryStanza(QStringLiteral("add"));
    const int item = stanza.AddItem();
    // A new entry goes out with id 0. The id stored locally comes from the reply.
    stanza.Add(item, QStringLiteral("historyId"), QStringLiteral("0"));
    stanza.Add(item, QStringLiteral("destJid"), ownJid);
    stanza.Add(item, QStringLiteral("url"), Url);
    return Send(sender, stanza, std::move(onReply));
}

QString TUrlHistory::SendGetAll(TRequestSender &sender, TReplyHandler onReply) const
{
    TIqStanza stanza = HistoryStanza(QStringLiteral("get"));
    // An empty item asks for the whole list.
    stanza.AddItem();
    return Send(sender, stanza, std::move(onReply));
}

QString TUrlHistory::SendRemove(TRequestSender &sender, TReplyHandler onReply) const
{
    TIqStanza stanza = HistoryStanza(QStringLiteral("remove"));
    stanza.Add(stanza.AddItem(), QStringLiteral("historyId"), HistoryId);
    return Send(sender, stanza, std::move(onReply));
}

// ---------------------------------------------------------------------------
// TUrlHistoryList

TUrlHistoryList::TUrlHistoryList(TRequestSender &sender, TypedUrlStore &typedUrls)
    : m_sender(sender)
    , m_typedUrls(typedUrls)
{
}

TReplyHandler TUrlHistoryList::ReplyTo(const QString &requestType)
{
    // The closure keeps this, so the list must outlive every reply to the requests it sent.
    return [this, requestType](const TIqReply &reply) {
        HandleReply(requestType, reply.Request, reply.Text, reply.Type);
    };
}

void TUrlHistoryList::Notice(const TBiText &text)
{
    if (ShowNotice)
        ShowNotice(text);
}

QStringList TUrlHistoryList::ReadTypedUrls()
{
    QStringList urls;
    // Reading stops at the first empty value. With url1 and url2 set and url3 missing, the result
    // holds two addresses, and any value after a gap is never read.
    for (int n = 1;; ++n) {
        const QString url = m_typedUrls.ReadText(TypedUrlName(n));
        if (url.isEmpty())
            return urls;
        urls.append(url);
    }
}

void TUrlHistoryList::RequestAll()
{
    TUrlHistory().SendGetAll(m_sender, ReplyTo(QStringLiteral("get")));
}

void TUrlHistoryList::Upload(const QString &ownJid)
{
    // Removals go out for the items known now. An item leaves m_items only when its remove result
    // comes back.
    for (const TUrlHistoryItem &item : m_items) {
        TUrlHistory stanza;
        stanza.HistoryId = item.HistoryId;
        stanza.SendRemove(m_sender, ReplyTo(QStringLiteral("remove")));
    }
    const QStringList urls = ReadTypedUrls();
    for (const QString &url : urls) {
        TUrlHistory stanza;
        stanza.Url = url;
        stanza.SendAdd(m_sender, ownJid, ReplyTo(QStringLiteral("add")));
    }
    // With no typed URLs the error notice shows at once, though the removals have still been sent.
    // Otherwise the first add result shows the upload notice.
    if (urls.isEmpty())
        Notice(UrlHistoryError);
    else
        UploadNoticePending = true;
}

void TUrlHistoryList::Download()
{
    // The list is emptied first, so the get result is not added to old items.
    m_items.clear();
    TUrlHistory().SendGetAll(m_sender, ReplyTo(QStringLiteral("get")));
    WriteTypedUrlsPending = true;
    DownloadNoticePending = true;
}

void TUrlHistoryList::ClearTypedUrls()
{
    // Deletes url1, url2, ... until a deletion fails. The notice shows even when nothing was
    // deleted.
    for (int n = 1; m_typedUrls.DeleteValue(TypedUrlName(n)); ++n) { }
    Notice(UrlHistoryCleared);
}

void TUrlHistoryList::WriteTypedUrls()
{
    // New values go after the last existing one. With url1 and url2 present, writing starts at
    // url3, and the list is written from its last item to its first.
    int n = 1;
    while (!m_typedUrls.ReadText(TypedUrlName(n)).isEmpty())
        ++n;
    for (auto it = m_items.rbegin(); it != m_items.rend(); ++it)
        m_typedUrls.WriteText(TypedUrlName(n++), it->Url);
}

void TUrlHistoryList::HandleReply(const QString &requestType, const QString &request,
    const QString &reply, const QString &replyType)
{
    // An error reply to any request shows the error notice and changes nothing.
    if (replyType == u"error") {
        Notice(UrlHistoryError);
        return;
    }
    // Replies of any other type are ignored.
    if (replyType != u"result")
        return;

    if (requestType == u"get") {
        // Every item element is appended. RequestAll does not clear the list, so each get result
        // adds to what is there.
        ForEachElement(reply, QStringLiteral("item"), [&](const QString &item) {
            m_items.push_back({ ChildTextIn(item, u"historyId"), ChildTextIn(item, u"url") });
        });
        // The flag makes the notice show for the first get result after Download only.
        if (DownloadNoticePending) {
            Notice(UrlHistoryDownloaded);
            DownloadNoticePending = false;
        }
        if (WriteTypedUrlsPending) {
            WriteTypedUrls();
            WriteTypedUrlsPending = false;
        }
    } else if (requestType == u"add") {
        // The id is read from the reply and the address from the request that was sent.
        m_items.push_back({ ChildTextIn(reply, u"historyId"), ChildTextIn(request, u"url") });
        if (UploadNoticePending) {
            Notice(UrlHistoryUploaded);
            UploadNoticePending = false;
        }
    } else if (requestType == u"remove") {
        const QString id = ChildTextIn(request, u"historyId");
        // Searches from the end and erases the last item with that id. std::next(it).base() is the
        // forward iterator to the same element.
        for (auto it = m_items.rbegin(); it != m_items.rend(); ++it) {
            if (it->HistoryId == id) {
                m_items.erase(std::next(it).base());
                break;
            }
        }
    }
}

} // namespace pintaro
