// Cuts arbitrary received text into stanzas, all at once and in pieces of
// varying size, and checks that both ways agree and lose no text.

#include "foundation/StanzaText.h"

#include <QStringList>
#include <cstdint>
#include <cstdlib>

using namespace pintaro;

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    // The first byte chooses the size of the reads; the rest is the stream,
    // which may be any bytes, valid UTF-8 or not.
    const qsizetype chunk = 1 + data[0] % 64;
    const QString stream
        = QString::fromUtf8(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));

    QString whole = stream;
    QStringList pieces;
    while (true) {
        const QString before = whole;
        const QString piece = CutStanza(whole, true);
        if (piece.isEmpty()) {
            Check(whole == before);
            break;
        }
        Check(piece + whole == before);
        Check(piece.contains(u'<') && piece.endsWith(u'>'));
        QString again = before;
        Check(CutStanza(again, false) == piece && again == before);
        pieces << piece;
    }

    TStanzaBuffer buffer;
    qsizetype next = 0;
    for (qsizetype at = 0; at < stream.size(); at += chunk) {
        buffer.Append(QStringView(stream).mid(at, chunk));
        for (QString piece = buffer.CutNext(); !piece.isEmpty(); piece = buffer.CutNext()) {
            Check(next < pieces.size() && piece == pieces[next]);
            ++next;
        }
    }
    Check(next == pieces.size());
    Check(buffer.Pending() == whole);

    (void)StanzaKind(stream);
    (void)IqReplyId(stream);
    return 0;
}
