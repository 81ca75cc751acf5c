#include "session/UrlHistory.h"

#include "foundation/RegEdit.h"
#include "foundation/ServiceConfig.h"
#include "foundation/Settings.h"
#include "foundation/StanzaText.h"
#include "foundation/XmlDoc.h"
#include "link/PostData.h"
#include "session/StanzaItems.h"

namespace pintaro {

namespace {

QString TypedUrlName(int number)
{
    return QStringLiteral("url") + QString::number(number);
}

// The iq every URL history stanza uses; returns the item element.
int HistoryItem(TXMLDoc &doc, const QString &type)
{
    const int iq = doc.AddElement(0, QStringLiteral("iq"));
    doc.AddAttribute(iq, QStringLiteral("xmlns"), QStringLiteral("jabber:client"));
    doc.AddAttribute(iq, QStringLiteral("type"), type);
    doc.AddAttribute(iq, QStringLiteral("id"), QStringLiteral("%s"));
    doc.AddAttribute(iq, QStringLiteral("to"), Service().BriefService);
    const int query = doc.AddElement(iq, QStringLiteral("query"));
    doc.AddAttribute(query, QStringLiteral("xmlns"), QStringLiteral("jabber:iq:urlHistory"));
    return doc.AddElement(query, QStringLiteral("item"));
}

QString Queue(TPostDataList &queue, WindowHandle window, const QString &stanza)
{
    queue.PostRequest(window, stanza);
    return stanza;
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
    TRegEdit m_key{QString(settings::TypedUrlsKey)};
};

} // namespace

std::unique_ptr<TypedUrlStore> BrowserTypedUrls()
{
    return std::make_unique<RegistryTypedUrls>();
}

// ---------------------------------------------------------------------------
// TUrlHistory

QString TUrlHistory::SendAdd(TPostDataList &queue, WindowHandle window,
                             const QString &ownJid) const
{
    TXMLDoc doc;
    const int item = HistoryItem(doc, QStringLiteral("add"));
    doc.AddElement(item, QStringLiteral("historyId"), QStringLiteral("0"));
    doc.AddElement(item, QStringLiteral("destJid"), ownJid);
    doc.AddElement(item, QStringLiteral("url"), Url);
    return Queue(queue, window, doc.ToText());
}

QString TUrlHistory::SendGetAll(TPostDataList &queue, WindowHandle window) const
{
    TXMLDoc doc;
    HistoryItem(doc, QStringLiteral("get"));
    return Queue(queue, window, doc.ToText());
}

QString TUrlHistory::SendRemove(TPostDataList &queue, WindowHandle window) const
{
    TXMLDoc doc;
    const int item = HistoryItem(doc, QStringLiteral("remove"));
    doc.AddElement(item, QStringLiteral("historyId"), HistoryId);
    return Queue(queue, window, doc.ToText());
}

// ---------------------------------------------------------------------------
// TUrlHistoryList

TUrlHistoryList::TUrlHistoryList(TPostDataList &queue, TypedUrlStore &typedUrls)
    : m_queue(queue), m_typedUrls(typedUrls)
{
}

void TUrlHistoryList::Notice(const TBiText &text)
{
    if (ShowNotice)
        ShowNotice(text);
}

QStringList TUrlHistoryList::ReadTypedUrls()
{
    QStringList urls;
    for (int n = 1;; ++n) {
        const QString url = m_typedUrls.ReadText(TypedUrlName(n));
        if (url.isEmpty())
            return urls;
        urls.append(url);
    }
}

void TUrlHistoryList::RequestAll(WindowHandle window)
{
    TUrlHistory().SendGetAll(m_queue, window);
}

void TUrlHistoryList::Upload(WindowHandle window, const QString &ownJid)
{
    for (const TUrlHistoryItem &item : m_items) {
        TUrlHistory stanza;
        stanza.HistoryId = item.HistoryId;
        stanza.SendRemove(m_queue, window);
    }
    const QStringList urls = ReadTypedUrls();
    for (const QString &url : urls) {
        TUrlHistory stanza;
        stanza.Url = url;
        stanza.SendAdd(m_queue, window, ownJid);
    }
    if (urls.isEmpty())
        Notice(UrlHistoryError);
    else
        UploadNoticePending = true;
}

void TUrlHistoryList::Download(WindowHandle window)
{
    m_items.clear();
    TUrlHistory().SendGetAll(m_queue, window);
    WriteTypedUrlsPending = true;
    DownloadNoticePending = true;
}

void TUrlHistoryList::ClearTypedUrls()
{
    for (int n = 1; m_typedUrls.DeleteValue(TypedUrlName(n)); ++n) {
    }
    Notice(UrlHistoryCleared);
}

void TUrlHistoryList::WriteTypedUrls()
{
    int n = 1;
    while (!m_typedUrls.ReadText(TypedUrlName(n)).isEmpty())
        ++n;
    for (auto it = m_items.rbegin(); it != m_items.rend(); ++it)
        m_typedUrls.WriteText(TypedUrlName(n++), it->Url);
}

void TUrlHistoryList::HandleReply(const QString &requestType, const QString &request,
                                  const QString &reply, const QString &replyType)
{
    if (replyType == u"error") {
        Notice(UrlHistoryError);
        return;
    }
    if (replyType != u"result")
        return;

    if (requestType == u"get") {
        ForEachElement(reply, QStringLiteral("item"), [&](const QString &item) {
            m_items.push_back({ChildTextIn(item, u"historyId"), ChildTextIn(item, u"url")});
        });
        if (DownloadNoticePending) {
            Notice(UrlHistoryDownloaded);
            DownloadNoticePending = false;
        }
        if (WriteTypedUrlsPending) {
            WriteTypedUrls();
            WriteTypedUrlsPending = false;
        }
    } else if (requestType == u"add") {
        m_items.push_back({ChildTextIn(reply, u"historyId"), ChildTextIn(request, u"url")});
        if (UploadNoticePending) {
            Notice(UrlHistoryUploaded);
            UploadNoticePending = false;
        }
    } else if (requestType == u"remove") {
        const QString id = ChildTextIn(request, u"historyId");
        for (auto it = m_items.rbegin(); it != m_items.rend(); ++it) {
            if (it->HistoryId == id) {
                m_items.erase(std::next(it).base());
                break;
            }
        }
    }
}

} // namespace pintaro
