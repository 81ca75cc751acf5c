/*
 * Helpers that start the devserver as a child process and talk to it over a stream socket and over
 * HTTP. ServerProcess launches it on port 0, reads the first stdout line to learn both ports, and
 * keeps the data folder across restarts. StreamClient must be connected with connectTo and opened
 * with open before signIn or request. Every read appends to received_, parse turns complete
 * top-level elements into Node trees in inbox_, and waitFor takes matches out of that inbox. The
 * HTTP helpers are one-shot exchanges, and a global test environment makes sure a QCoreApplication
 * exists.
 */
#include "TestPeer.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QXmlStreamReader>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/resource.h>

using namespace Qt::StringLiterals;

namespace devtest {

namespace {

    // Socket and process waits work without an event loop, but Qt wants an
    // application object for some of them.
    class QtEnvironment : public ::testing::Environment
    {
    public:
        // Creates an application only when none exists. The static argc and argv outlive the
        // object, because QCoreApplication keeps references to them.
        void SetUp() override
        {
            if (!QCoreApplication::instance()) {
                static int argc = 1;
                static char name[] = "devserver_tests";
                static char *argv[] = { name, nullptr };
                app_ = std::make_unique<QCoreApplication>(argc, argv);
            }
        }
        // Before the process exits: Qt's own globals are gone by then.
        void TearDown() override { app_.reset(); }

    private:
        // Stays null when an application already existed, so TearDown then destroys nothing.
        std::unique_ptr<QCoreApplication> app_;
    };

    // Registering during static initialisation lets gtest run the environment before any test; the
    // variable exists only to force the call.
    [[maybe_unused]] ::testing::Environment *const qtEnvironment
        = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

    // Called with the reader on a StartElement. Recursion fills the children and returns after the
    // matching EndElement, so the caller resumes past this element. Text joins every character run
    // directly under the node. On a reader error the loop ends with a partial node, which is why
    // callers check hasError.
    Node readNode(QXmlStreamReader &reader)
    {
        Node node;
        node.name = reader.qualifiedName().toString();
        for (const auto &a : reader.attributes())
            node.attrs.insert(a.qualifiedName().toString(), a.value().toString());
        while (!reader.atEnd()) {
            const auto token = reader.readNext();
            if (token == QXmlStreamReader::StartElement)
                node.children.append(readNode(reader));
            else if (token == QXmlStreamReader::Characters)
                node.text += reader.text();
            else if (token == QXmlStreamReader::EndElement)
                break;
        }
        return node;
    }

} // namespace

// Direct children only; returns the first match.
const Node *Node::child(const QString &n) const
{
    for (const auto &c : children)
        if (c.name == n)
            return &c;
    return nullptr;
}

// Pre-order: a child is checked before its own descendants. For <a><b><c/></b><c/></a>, find("c")
// returns the c inside b.
const Node *Node::find(const QString &n) const
{
    for (const auto &c : children) {
        if (c.name == n)
            return &c;
        if (const Node *d = c.find(n))
            return d;
    }
    return nullptr;
}

// Uses find, so it matches at any depth. It returns an empty string both when the element is
// absent and when it has no text.
QString Node::childText(const QString &n) const
{
    const Node *c = find(n);
    return c ? c->text : QString();
}

// Same order as find; the node itself is never included.
QList<const Node *> Node::all(const QString &n) const
{
    QList<const Node *> out;
    for (const auto &c : children) {
        if (c.name == n)
            out.append(&c);
        out += c.all(n);
    }
    return out;
}

// Works in 16-character blocks, each XORed with a 16-byte pad from key + chain. The first 16
// characters' low bytes fill the pad and later ones fold back over it by XOR. For example, an
// 11-character key with a 32-character chain gives 43 characters: 0–15 set the pad, 16–31 XOR into
// it, 32–42 XOR into pad bytes 0–10. The chain starts as randKey and then becomes the previous
// output block. The output is upper-case hex, two digits per character; an empty password gives
// "".
QString scramble(const QString &password, const QString &randKey, const QString &key)
{
    QString result;
    QString chain = randKey;
    for (qsizetype start = 0; start < password.size(); start += 16) {
        const QString block = password.mid(start, 16);
        const QString s = key + chain;
        unsigned char f[16] = {};
        for (qsizetype j = 0; j < s.size(); ++j) {
            const auto low = static_cast<unsigned char>(s[j].unicode() & 0xFF);
            if (j < 16)
                f[j] = low;
            else
                f[(j - 16) % 16] ^= low;
        }
        QString c;
        for (qsizetype i = 0; i < block.size(); ++i)
            c += QChar((block[i].unicode() ^ f[i]) & 0xFF);
        result += c;
        chain = c;
    }
    QString hex;
    for (const QChar ch : result)
        hex += QString::asprintf("%02X", ch.unicode() & 0xFF);
    return hex;
}

QString authStanza(
    const QString &id, const QString &user, const QString &password, const QString &resource)
{
    // Four 32-bit random values as 32 hex digits. The same string goes into the stanza and seeds
    // the scramble chain.
    const QString randKey = QString::asprintf("%08X%08X%08X%08X",
        QRandomGenerator::global()->generate(), QRandomGenerator::global()->generate(),
        QRandomGenerator::global()->generate(), QRandomGenerator::global()->generate());
    // Arguments are inserted as they are, so callers pass text without XML special characters.
    return u"<iq id=\"%1\" type=\"set\" version=\"v1.1.2.6\"><query "
           u"xmlns=\"jabber:iq:auth\"><username>%2</username>"
           "<resource>%3</resource><password>%4</password><randKey>%5</randKey><version>v1.1.2.6</"
           "version>"
           "</query></iq>"_s.arg(id, user, resource, scramble(password, randKey), randKey);
}

ServerProcess::ServerProcess() = default;

ServerProcess::~ServerProcess()
{
    stop();
}

// Stops any earlier process first, so start can follow setFileSizeLimit on the same object. Both
// listeners use port 0, and extraArgs come after the defaults.
bool ServerProcess::start(const QStringList &extraArgs, int startTimeoutMs)
{
    stop();
    process_ = std::make_unique<QProcess>();
    process_->setProgram(QStringLiteral(PINTARO_DEVSERVER_PATH));
    process_->setArguments(QStringList { u"--data"_s, dir_.path(), u"--port"_s, u"0"_s,
                               u"--http-port"_s, u"0"_s, u"--hash-cost"_s, u"min"_s }
        + extraArgs);
    // The modifier runs in the child before exec, so only the service is limited. Ignoring SIGXFSZ
    // makes an oversized write fail with an error instead of ending the process.
    if (fileSizeLimit_ > 0) {
        const rlim_t limit = rlim_t(fileSizeLimit_);
        process_->setChildProcessModifier([limit] {
            std::signal(SIGXFSZ, SIG_IGN);
            const rlimit size { limit, limit };
            setrlimit(RLIMIT_FSIZE, &size);
        });
    }
    // Append mode keeps earlier runs' output, so errors() after a restart covers both.
    process_->setStandardErrorFile(logDir_.filePath(u"server.log"_s), QIODevice::Append);
    process_->start();
    if (!process_->waitForStarted(10000))
        return false;
    QElapsedTimer timer;
    timer.start();
    QByteArray out;
    // A wait that times out while the process still runs just loops. An exited process returns
    // false. Partial lines accumulate until a newline arrives.
    while (!out.contains('\n') && timer.elapsed() < startTimeoutMs) {
        if (!process_->waitForReadyRead(1000) && process_->state() != QProcess::Running)
            return false;
        out += process_->readAllStandardOutput();
    }
    const QString line = QString::fromUtf8(out).trimmed();
    const auto parts = line.split(u' ');
    // A line like "listening x=40123 y=40124" splits into three parts, and the text after each
    // first '=' gives 40123 and 40124. The field names are not checked.
    if (parts.size() != 3 || parts[0] != u"listening"_s)
        return false;
    streamPort_ = parts[1].section(u'=', 1).toUShort();
    httpPort_ = parts[2].section(u'=', 1).toUShort();
    // toUShort yields 0 for non-numeric or out-of-range text, so such a line counts as a failure.
    return streamPort_ && httpPort_;
}

// Waits up to 10 s after terminate, then kills and waits up to 5 s more. The temporary folders
// remain, so a later start reuses the same data.
void ServerProcess::stop()
{
    if (!process_)
        return;
    if (process_->state() != QProcess::NotRunning) {
        process_->terminate();
        if (!process_->waitForFinished(10000)) {
            process_->kill();
            process_->waitForFinished(5000);
        }
    }
    process_.reset();
}

// The last 4000 bytes of the log; empty when it cannot be opened.
QByteArray ServerProcess::errors()
{
    QFile log(logDir_.filePath(u"server.log"_s));
    return log.open(QIODevice::ReadOnly) ? log.readAll().right(4000) : QByteArray();
}

// Read afresh on each call; empty when the file is missing.
QByteArray ServerProcess::adminToken() const
{
    QFile file(QDir(dir_.path()).filePath(u"admin-token"_s));
    return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed() : QByteArray();
}

// Top-level regular files only; 0 for an empty folder.
qint64 ServerProcess::dataBytes() const
{
    qint64 largest = 0;
    for (const QFileInfo &file : QDir(dir_.path()).entryInfoList(QDir::Files))
        largest = std::max(largest, file.size());
    return largest;
}

// A failed bind returns false without connecting.
bool StreamClient::connectTo(quint16 port, const QString &localAddress)
{
    if (!localAddress.isEmpty() && !socket_.bind(QHostAddress(localAddress)))
        return false;
    socket_.connectToHost(u"127.0.0.1"_s, port);
    return socket_.waitForConnected(5000);
}

// Everything up to the header's closing '>' is cut from received_ and returned, so later parsing
// starts after it. On a time-out or a closed socket it returns what arrived and leaves received_
// as it is.
QString StreamClient::open(const QString &domain)
{
    sendText(u"<stream:stream to=\"%1\" xmlns=\"jabber:client\" "
             "xmlns:stream=\"http://etherx.jabber.org/streams\" version=\"1.0\" >"_s.arg(domain));
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 5000) {
        // Without a header, the inner indexOf gives -1, which starts the '>' search at the last
        // character, so end can be positive; the contains check covers that.
        const qsizetype end = received_.indexOf(u'>', received_.indexOf(u"<stream:stream"_s));
        if (received_.contains(u"<stream:stream"_s) && end > 0) {
            const QString header = received_.left(end + 1);
            received_ = received_.mid(end + 1);
            headerSeen_ = true;
            return header;
        }
        if (!readMore(200) && socket_.state() != QAbstractSocket::ConnectedState)
            break;
    }
    return received_;
}

void StreamClient::sendText(const QString &text)
{
    sendBytes(text.toUtf8());
}

// Blocks up to 5 s for the write; the result is not checked.
void StreamClient::sendBytes(const QByteArray &bytes)
{
    socket_.write(bytes);
    socket_.waitForBytesWritten(5000);
}

// False only when nothing was buffered and nothing arrived within the time.
bool StreamClient::readMore(int timeoutMs)
{
    if (socket_.bytesAvailable() == 0 && !socket_.waitForReadyRead(timeoutMs))
        return false;
    received_ += QString::fromUtf8(socket_.readAll());
    return true;
}

// Wrapping the unparsed rest in <w> makes several stanzas read as siblings. An element cut off
// mid-way is an error that stops the loop, leaving consumed at the last complete element, so it is
// read again once more bytes arrive.
void StreamClient::parse()
{
    // Complete top-level elements of what arrived so far, read as children of
    // a wrapper element.
    QXmlStreamReader reader(u"<w>"_s + received_.mid(parsedUpTo_));
    reader.setNamespaceProcessing(false);
    reader.readNext(); // start document
    reader.readNext(); // <w>
    qsizetype consumed = 0;
    while (!reader.atEnd()) {
        const auto token = reader.readNext();
        if (reader.hasError())
            break;
        if (token == QXmlStreamReader::StartElement) {
            const qsizetype begin = reader.characterOffset();
            Node node = readNode(reader);
            if (reader.hasError())
                break;
            Q_UNUSED(begin);
            // The offset includes the three prepended "<w>" characters. For the rest "<a/>", the
            // offset is 7 and consumed becomes 4.
            consumed = reader.characterOffset() - 3;
            inbox_.append(std::move(node));
        } else if (token == QXmlStreamReader::Characters) {
            // Whitespace between stanzas also advances consumed so it is not rescanned.
            consumed = reader.characterOffset() - 3;
        }
    }
    // Keep the raw text of each new node for tests that look at the wire form.
    parsedUpTo_ += consumed;
}

// Parses before reading, so already buffered stanzas match at once. The first match in arrival
// order is removed; the others stay for later calls. A time-out of zero or less still checks the
// inbox once.
std::optional<Node> StreamClient::waitFor(
    const std::function<bool(const Node &)> &test, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (true) {
        parse();
        for (qsizetype i = 0; i < inbox_.size(); ++i)
            if (test(inbox_[i]))
                return inbox_.takeAt(i);
        const qint64 left = timeoutMs - timer.elapsed();
        if (left <= 0)
            return std::nullopt;
        readMore(static_cast<int>(std::min<qint64>(left, 200)));
    }
}

// Reads for the whole period, then returns and clears the entire inbox, including stanzas earlier
// waitFor calls left behind.
QList<Node> StreamClient::drain(int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < timeoutMs)
        readMore(static_cast<int>(std::max<qint64>(1, timeoutMs - timer.elapsed())));
    parse();
    QList<Node> out = inbox_;
    inbox_.clear();
    return out;
}

// Keeps appending while waiting, so data sent just before the close shows in rawReceived.
bool StreamClient::waitClosed(int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (socket_.state() != QAbstractSocket::UnconnectedState && timer.elapsed() < timeoutMs) {
        if (socket_.waitForReadyRead(100))
            received_ += QString::fromUtf8(socket_.readAll());
    }
    received_ += QString::fromUtf8(socket_.readAll());
    return socket_.state() == QAbstractSocket::UnconnectedState;
}

// Shares nextId_ with request, so each iq from this client gets a distinct id.
QString StreamClient::signIn(const QString &user, const QString &password, const QString &resource)
{
    const QString id = QString::number(nextId_++);
    sendText(authStanza(id, user, password, resource));
    const auto reply
        = waitFor([&](const Node &n) { return n.name == u"iq"_s && n.attr(u"id"_s) == id; });
    return reply ? reply->attr(u"type"_s) : QString();
}

// Every "%ID%" gets the same id. With no reply, the returned Node has an empty name.
Node StreamClient::request(const QString &iqTemplate, int timeoutMs)
{
    const QString id = QString::number(nextId_++);
    QString text = iqTemplate;
    sendText(text.replace(u"%ID%"_s, id));
    const auto reply = waitFor(
        [&](const Node &n) { return n.name == u"iq"_s && n.attr(u"id"_s) == id; }, timeoutMs);
    return reply.value_or(Node {});
}

// Reads until the server closes or the time ends, so a kept-alive connection costs the full
// time-out. Status stays 0 if bind or connect fails or no blank line ends the header.
HttpReply httpExchange(
    quint16 port, const QByteArray &request, int timeoutMs, const QString &localAddress)
{
    HttpReply reply;
    QTcpSocket socket;
    if (!localAddress.isEmpty() && !socket.bind(QHostAddress(localAddress)))
        return reply;
    socket.connectToHost(u"127.0.0.1"_s, port);
    if (!socket.waitForConnected(5000))
        return reply;
    socket.write(request);
    socket.waitForBytesWritten(5000);
    QElapsedTimer timer;
    timer.start();
    while (socket.state() == QAbstractSocket::ConnectedState && timer.elapsed() < timeoutMs)
        if (socket.waitForReadyRead(200))
            reply.raw += socket.readAll();
    reply.raw += socket.readAll();
    const qsizetype headerEnd = reply.raw.indexOf("\r\n\r\n");
    if (headerEnd < 0)
        return reply;
    const QList<QByteArray> lines = reply.raw.left(headerEnd).split('\n');
    // "HTTP/1.1 200 OK" gives 200; a first line without a second field gives 0.
    reply.status = lines.value(0).split(' ').value(1).toInt();
    for (qsizetype i = 1; i < lines.size(); ++i) {
        // Lines split on '\n' keep a trailing '\r', which trimmed removes. Lines with no colon or
        // a leading colon are skipped, and a repeated name keeps its last value.
        const qsizetype colon = lines[i].indexOf(':');
        if (colon > 0)
            reply.headers.insert(QString::fromLatin1(lines[i].left(colon).trimmed().toLower()),
                QString::fromLatin1(lines[i].mid(colon + 1).trimmed()));
    }
    reply.body = reply.raw.mid(headerEnd + 4);
    return reply;
}

HttpReply httpPost(
    quint16 port, const QString &target, const QByteArray &body, const QByteArray &contentType)
{
    // Content-Length is the byte size of body.
    const QByteArray request = "POST " + target.toUtf8()
        + " HTTP/1.1\r\nHost:localhost\r\nContent-Type: " + contentType
        + "\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
    return httpExchange(port, request);
}

HttpReply httpGet(quint16 port, const QString &target)
{
    return httpExchange(port, "GET " + target.toUtf8() + " HTTP/1.1\r\nHost: localhost\r\n\r\n");
}

// The command goes into the path as given, including any query string.
HttpReply admin(const ServerProcess &server, const QString &command)
{
    return httpExchange(server.httpPort(),
        "POST /admin/" + command.toUtf8() + " HTTP/1.1\r\nHost: localhost\r\nX-Admin-Token: "
            + server.adminToken() + "\r\nContent-Length: 0\r\n\r\n");
}

// Returns the first top-level element. A parse error or a document with no element gives a Node
// with an empty name.
Node parseDocument(const QByteArray &xml)
{
    QXmlStreamReader reader(xml);
    reader.setNamespaceProcessing(false);
    while (!reader.atEnd()) {
        if (reader.readNext() == QXmlStreamReader::StartElement) {
            Node node = readNode(reader);
            return reader.hasError() ? Node {} : node;
        }
    }
    return {};
}

} // namespace devtest
