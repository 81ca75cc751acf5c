#pragma once

// The server's copy of the addresses typed into the browser's address bar:
// fetched at sign-in into a local list; upload, download and clear commands
// move it between the server and the browser's typed-URL list.

#include "session/Request.h"
#include "session/SessionTexts.h"

#include <QString>
#include <functional>
#include <memory>
#include <vector>

namespace pintaro {

// The browser's typed-URL list: string values "url1", "url2", ... without
// gaps; the first missing or empty one ends the list.
class TypedUrlStore
{
public:
    virtual ~TypedUrlStore() = default;
    virtual QString ReadText(const QString &name) = 0;
    virtual void WriteText(const QString &name, const QString &value) = 0;
    virtual bool DeleteValue(const QString &name) = 0;
};

// The typed-URL list in the settings store, under the key the browser uses.
std::unique_ptr<TypedUrlStore> BrowserTypedUrls();

class TUrlHistoryItem
{
public:
    QString HistoryId;
    QString Url;
};

// Builds and sends the URL history stanzas; each returns the stanza sent.
class TUrlHistory
{
public:
    QString HistoryId;
    QString Url;

    QString SendAdd(
        TRequestSender &sender, const QString &ownJid, TReplyHandler onReply = {}) const;
    QString SendGetAll(TRequestSender &sender, TReplyHandler onReply = {}) const;
    QString SendRemove(TRequestSender &sender, TReplyHandler onReply = {}) const;
};

inline constexpr TBiText UrlHistoryError { u"操作URL历史记录错误", u"Url History Error" };
inline constexpr TBiText UrlHistoryUploaded { u"上传URL历史记录成功",
    u"Upload Url History Success" };
inline constexpr TBiText UrlHistoryDownloaded { u"下载URL历史记录成功",
    u"Download Url History Success" };
inline constexpr TBiText UrlHistoryCleared { u"清除本地URL历史记录成功",
    u"Clear Local Url History Successed" };

// The local list and the commands around it.
class TUrlHistoryList
{
public:
    TUrlHistoryList(TRequestSender &sender, TypedUrlStore &typedUrls);

    std::function<void(const TBiText &)> ShowNotice;

    bool WriteTypedUrlsPending = false;
    bool DownloadNoticePending = false;
    bool UploadNoticePending = false;

    int Count() const { return int(m_items.size()); }
    const TUrlHistoryItem &At(int index) const { return m_items[size_t(index)]; }

    // Sign-in: asks for the server's copy (the local list is kept).
    void RequestAll();
    // Replaces the server's copy with the typed URLs of this computer.
    void Upload(const QString &ownJid);
    // Writes the server's copy into the typed-URL list once it arrives.
    void Download();
    // Empties the typed-URL list.
    void ClearTypedUrls();

    // A reply to one of the requests; requestType is the type of the request
    // ("get", "add" or "remove"), replyType that of the reply.
    void HandleReply(const QString &requestType, const QString &request, const QString &reply,
        const QString &replyType);

private:
    QStringList ReadTypedUrls();
    void WriteTypedUrls();
    void Notice(const TBiText &text);

    TReplyHandler ReplyTo(const QString &requestType);

    TRequestSender &m_sender;
    TypedUrlStore &m_typedUrls;
    std::vector<TUrlHistoryItem> m_items;
};

} // namespace pintaro
