#pragma once

// Shared pieces of the collecting tests: recognisable service addresses and
// a request sender that records what is filed and answers it on demand.

#include "foundation/ServiceConfig.h"
#include "foundation/StanzaText.h"
#include "session/Request.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <ostream>
#include <vector>

inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace pintaro::test {

inline void UseCollectService()
{
    ServiceConfig config;
    config.ServerDomain = QStringLiteral("pintaro.test");
    config.BriefService = QStringLiteral("brief.t");
    config.UrlService = QStringLiteral("www.t");
    config.NewsService = QStringLiteral("news.t");
    config.NoteService = QStringLiteral("note.t");
    config.EventService = QStringLiteral("event.t");
    config.SmsService = QStringLiteral("sms.t");
    config.NewsCommentGateway = QStringLiteral("comment.t");
    config.WebSiteUrl = QStringLiteral("http://www.pintaro.test:8080/");
    SetService(config);
}

class RecordingSender : public TRequestSender
{
public:
    QString Send(std::unique_ptr<TRequest> request) override
    {
        const QString text = request->Stanza();
        Requests.push_back(std::move(request));
        return text;
    }
    bool Connected() const override { return Online; }
    bool Online = true;

    QStringList Texts() const
    {
        QStringList texts;
        for (const auto &request : Requests)
            texts << request->Stanza();
        return texts;
    }

    // Hands request i the reply, as the hub does when it arrives.
    void Answer(size_t index, const QString &replyText)
    {
        TIqReply reply;
        reply.Request = Requests.at(index)->Stanza();
        reply.Text = replyText;
        reply.Type = AttributeIn(replyText, u"iq", u"type");
        Requests.at(index)->Reply(reply);
    }

    std::vector<std::unique_ptr<TRequest>> Requests;
};

} // namespace pintaro::test
