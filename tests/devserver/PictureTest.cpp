// The picture upload as the capture tool sends it, and the pictures served back.
#include "ContentPeer.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

using Pictures = devtest::ContentService;

// A real 16 x 16 JPEG picture.
const QByteArray Jpeg = QByteArray::fromHex("ffd8ffe000104a46494600010100000100010000ffdb0043000302"
                                            "020302020303030304030304050805050404050a07"
                                            "0706080c0a0c0c0b0a0b0b0d0e12100d0e110e0b0b101610111314"
                                            "1515150c0f171816141812141514ffdb0043010304"
                                            "0405040509050509140d0b0d141414141414141414141414141414"
                                            "141414141414141414141414141414141414141414"
                                            "1414141414141414141414141414ffc00011080010001003011100"
                                            "021101031101ffc400150001010000000000000000"
                                            "0000000000000008ffc40014100100000000000000000000000000"
                                            "000000ffc400160101010100000000000000000000"
                                            "000000000607ffc400141101000000000000000000000000000000"
                                            "00ffda000c03010002110311003f00acda6a280000"
                                            "7fffd9");

// The Png bytes are the content that is not a JPEG; the refusal table sends them in a form part
// whose filename ends in .jpg and expects 415, so the file name does not decide the format.
const QByteArray Png
    = QByteArray::fromHex("89504e470d0a1a0a0000000d49484452000000010000000108060000001f15c489");

// multipart() and the Content-Type header built by uploadRequest() both use this one value, so the
// server can find the part by the boundary it was told about.
const QByteArray Boundary = "----PintaroBoundary7d93";

// Builds a one-part form body. Passing a field name other than the default "userfile" gives the
// "no picture field" case, which expects 400. The filename and the part's Content-Type are fixed
// strings. The first test checks that the stored address does not reuse that filename, and the
// refusal table checks that the type line does not make a PNG acceptable.
QByteArray multipart(const QByteArray &content, const QByteArray &field = "userfile")
{
    // The closing delimiter is CRLF, "--", the 23-character boundary and "--" CRLF, so 31 bytes in
    // all. Everything before it is the picture content.
    return "--" + Boundary + "\r\nContent-Disposition: form-data; name=\"" + field
        + "\"; filename=\"../../etc/PintaroUserImg.jpg\"\r\nContent-Type: image/form-data\r\n\r\n"
        + content + "\r\n--" + Boundary + "--\r\n";
}

// The session's upload key, as the client asks for it after sign-in.
QByteArray uploadKey(devtest::StreamClient &client)
{
    // The key is asked for over the signed-in stream, so only an existing session can obtain one.
    // The upload tests later pair it with the account name in the HTTP headers.
    const auto reply = client.request(
        u"<iq type=\"get\" id=\"%ID%\"><query xmlns=\"pintaro:iq:uploadKey\"/></iq>"_s);
    // EXPECT rather than ASSERT because gtest's ASSERT macros can only be used in functions
    // returning void, and this helper returns the key.
    EXPECT_EQ(reply.attr(u"type"_s), u"result"_s);
    // Converted to Latin-1 because it is pasted directly into an HTTP header line. The first test
    // requires exactly 32 characters.
    return reply.childText(u"key"_s).toLatin1();
}

// The request of the capture tool: its header lines without a blank after the colon.
QByteArray uploadRequest(const QByteArray &body, const QByteArray &jid, const QByteArray &key,
    qint64 declaredLength = -1)
{
    // The header lines have no space after the colon, in the capture tool's form. An empty key
    // drops the Mirvex-Key line entirely, which gives the "only the account name" case. A negative
    // declaredLength means the real body size is used; any other value lets a case announce a
    // length that differs from the bytes sent.
    return "POST /tmpImg/uploadTmpImage.php HTTP/1.1\r\nHost: 127.0.0.1\r\nUser-Agent: "
           "Mirvex/1.0\r\n"
           "File-Name:../../etc/PintaroUserImg.jpg\r\nMirvex-JID:"
        + jid + (key.isEmpty() ? QByteArray() : "\r\nMirvex-Key:" + key)
        + "\r\nfilepath:/tmp/../../etc/PintaroUserImg.jpg\r\n"
          "Content-Type: multipart/form-data; boundary="
        + Boundary + "\r\nContent-Length: "
        + QByteArray::number(declaredLength < 0 ? body.size() : declaredLength) + "\r\n\r\n" + body;
}

TEST_F(Pictures, AJpegFromASignedInPeerIsStoredAndServedBack)
{
    auto alice = session(u"alice"_s, u"secret"_s);
    const QByteArray key = uploadKey(*alice);
    // 32 characters is the key length this service issues. A shorter or empty key would make the
    // 403 cases below meaningless.
    ASSERT_EQ(key.size(), 32);
    // httpExchange sends the request bytes exactly as built, so the unusual header spelling
    // reaches the server unchanged.
    const auto reply = devtest::httpExchange(
        server.httpPort(), uploadRequest(multipart(Jpeg), "alice@localhost", key));
    ASSERT_EQ(reply.status, 200) << reply.body.constData();
    const QString address = QString::fromUtf8(reply.body).trimmed();
    // The reply must be an absolute address on the service's own HTTP port under /tmpImg/. Only
    // such an address can be fetched back below.
    const QString base = u"http://127.0.0.1:%1/tmpImg/"_s.arg(server.httpPort());
    ASSERT_TRUE(address.startsWith(base)) << address.toStdString();
    EXPECT_TRUE(address.endsWith(u".jpg"_s));
    EXPECT_FALSE(address.contains(u"PintaroUserImg"_s)); // the name is the service's own

    // base ends with "/tmpImg/", which is 8 characters, so cutting at base.size() - 8 keeps the
    // path. For example, with port 8080 base is 29 characters long, and mid(21) yields
    // "/tmpImg/<name>.jpg".
    const auto served = devtest::httpGet(server.httpPort(), address.mid(base.size() - 8));
    EXPECT_EQ(served.status, 200);
    EXPECT_EQ(served.headers.value(u"content-type"_s), u"image/jpeg"_s);
    // The picture is served with its declared type and nosniff, so a browser should not
    // reinterpret the bytes as another type.
    EXPECT_EQ(served.headers.value(u"x-content-type-options"_s), u"nosniff"_s);
    EXPECT_EQ(served.body, Jpeg);
    // A path that steps out of the picture folder with ".." gets 404 instead of reaching the
    // database file beside it.
    EXPECT_EQ(devtest::httpGet(server.httpPort(), u"/tmpImg/../devserver.sqlite"_s).status, 404);
}

TEST_F(Pictures, EverythingElseIsRefusedWithoutAnAddress)
{
    server.stop();
    // Restarting with a 4096-byte limit lets the oversize case stay a few kilobytes. accounts()
    // supplies the usual users, so sign-in still works afterwards.
    ASSERT_TRUE(server.start(accounts() + QStringList { u"--max-picture-bytes"_s, u"4096"_s }));
    auto alice = session(u"alice"_s, u"secret"_s);
    auto carol = session(u"carol"_s, u"pw"_s);
    const QByteArray key = uploadKey(*alice);
    // Adding 5000 zero bytes pushes the content past the 4096 limit while it stays JPEG-shaped at
    // both ends, so 413 for size is expected rather than 415 for format.
    const QByteArray big = Jpeg.left(Jpeg.size() - 2) + QByteArray(5000, '\0') + "\xff\xd9";
    // The cases that vary only a header reuse this valid body, so their refusal can come only from
    // that header.
    const QByteArray whole = multipart(Jpeg);
    struct Case
    {
        const char *what;
        QByteArray request;
        int status;
    };
    // In "a body shorter than it says", the declared length is 40 bytes less than what is sent. A
    // read limited to that length loses the 31-byte closing delimiter and 9 content bytes, so the
    // form is incomplete and 400 is expected. The key cases cover the missing key, a wrong key of
    // the right length, carol's valid key presented as alice's, bob who has no session, and a
    // domain other than localhost.
    const Case cases[] = {
        { "a PNG named .jpg", uploadRequest(multipart(Png), "alice@localhost", key), 415 },
        { "a JPEG cut short", uploadRequest(multipart(Jpeg.left(200)), "alice@localhost", key),
            415 },
        { "no picture field", uploadRequest(multipart(Jpeg, "other"), "alice@localhost", key),
            400 },
        { "a body shorter than it says",
            uploadRequest(whole, "alice@localhost", key, whole.size() - 40), 400 },
        { "over the size limit", uploadRequest(multipart(big), "alice@localhost", key), 413 },
        { "no Mirvex-JID", uploadRequest(whole, "", key), 403 },
        { "only the account name", uploadRequest(whole, "alice@localhost", {}), 403 },
        { "a wrong key", uploadRequest(whole, "alice@localhost", QByteArray(32, '0')), 403 },
        { "another session's key", uploadRequest(whole, "alice@localhost", uploadKey(*carol)),
            403 },
        { "an account without a session", uploadRequest(whole, "bob@localhost", key), 403 },
        { "an account of another domain", uploadRequest(whole, "alice@elsewhere", key), 403 },
        { "not a form",
            "POST /tmpImg/uploadTmpImage.php HTTP/1.1\r\nMirvex-JID:alice@localhost\r\nMirvex-Key:"
                + key + "\r\nContent-Type: image/jpeg\r\nContent-Length: "
                + QByteArray::number(Jpeg.size()) + "\r\n\r\n" + Jpeg,
            415 },
    };
    // Each case uses its own HTTP exchange. No refused reply may contain a .jpg address, so
    // nothing is stored or named for a refused upload.
    for (const Case &c : cases) {
        const auto reply = devtest::httpExchange(server.httpPort(), c.request);
        EXPECT_EQ(reply.status, c.status) << c.what << ": " << reply.body.constData();
        EXPECT_FALSE(reply.body.contains(".jpg")) << c.what;
    }
    // The session and the upload keep working.
    EXPECT_EQ(devtest::httpExchange(server.httpPort(), uploadRequest(whole, "alice@localhost", key))
                  .status,
        200);
    // The manage query on alice's stream still gets a result, so a burst of refused uploads did
    // not end her session.
    EXPECT_EQ(
        alice->request(u"<iq type=\"get\" id=\"%ID%\"><query xmlns=\"jabber:iq:manage\"/></iq>"_s)
            .attr(u"type"_s),
        u"result"_s);
}

} // namespace
