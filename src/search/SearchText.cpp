#include "search/SearchText.h"

#include "platform/ChineseConverter.h"

#include <algorithm>
#include <atomic>

namespace pintaro::search {

using namespace Qt::StringLiterals;

namespace {

    bool IsCjk(char32_t c)
    {
        switch (QChar::script(c)) {
        case QChar::Script_Han:
        case QChar::Script_Hiragana:
        case QChar::Script_Katakana:
        case QChar::Script_Hangul:
        case QChar::Script_Bopomofo:
            return true;
        default:
            return false;
        }
    }

    // What the index's word splitter keeps inside a word.
    bool IsWordChar(char32_t c)
    {
        if (c < 0x80)
            return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
        return QChar::isLetterOrNumber(c) || QChar::category(c) == QChar::Mark_NonSpacing
            || QChar::category(c) == QChar::Other_PrivateUse;
    }

    // Traditional to Simplified, one character at a time; only a
    // one-to-one answer keeps the marks' places right.
    char32_t Simplified(char32_t c)
    {
        const QList<uint> converted = TraditionalToSimplified(QString::fromUcs4(&c, 1)).toUcs4();
        return converted.size() == 1 ? char32_t(converted.front()) : c;
    }

    char32_t FoldOne(char32_t c)
    {
        if (c < 0x80)
            return (c >= u'A' && c <= u'Z') ? c + 0x20 : c;
        if (c >= 0xFF01 && c <= 0xFF5E) // full-width ASCII
            return FoldOne(c - 0xFEE0);
        if (c == 0x3000) // ideographic space
            return u' ';
        if (IsCjk(c))
            return QChar::script(c) == QChar::Script_Han ? Simplified(c) : c;
        char32_t folded = QChar::toCaseFolded(c);
        // Accented Latin (and Greek, Cyrillic) letters count as their base
        // letter.
        if (QChar::decompositionTag(folded) == QChar::Canonical) {
            const QList<uint> parts = QChar::decomposition(folded).toUcs4();
            if (!parts.isEmpty() && QChar::isLetter(parts.front()))
                folded = QChar::toCaseFolded(char32_t(parts.front()));
        }
        return folded;
    }

    // A character as the index sees it: folded, and whether it is a CJK
    // character (a word by itself), part of a word, or a separator.
    struct TFolded
    {
        char32_t C;
        bool Cjk;
        bool Word;
    };

    TFolded Describe(char32_t c)
    {
        const char32_t folded = FoldOne(c);
        const bool cjk = IsCjk(folded);
        return { folded, cjk, !cjk && IsWordChar(folded) };
    }

    // Folding asks the character database and, for Chinese, the converter
    // (a lock and UTF-8 each time): filling 100,000 items would spend most
    // of its time there. Each character of the basic plane is worked out
    // once and kept, packed into one word: bit 31 known, 30 CJK, 29 word,
    // the folded code point below.
    class TFoldTable
    {
    public:
        TFolded Get(char32_t c)
        {
            if (c >= Size)
                return Describe(c);
            quint32 entry = m_entries[c].load(std::memory_order_relaxed);
            if (!(entry & Known)) {
                const TFolded folded = Describe(c);
                entry
                    = Known | (folded.Cjk ? Cjk : 0) | (folded.Word ? Word : 0) | quint32(folded.C);
                m_entries[c].store(entry, std::memory_order_relaxed);
            }
            return { char32_t(entry & CodeMask), bool(entry & Cjk), bool(entry & Word) };
        }

    private:
        static constexpr char32_t Size = 0x10000;
        static constexpr quint32 Known = 1u << 31, Cjk = 1u << 30, Word = 1u << 29;
        static constexpr quint32 CodeMask = (1u << 21) - 1;
        std::atomic<quint32> m_entries[Size] {};
    };

    TFolded Fold(char32_t c)
    {
        static TFoldTable *table = new TFoldTable;
        return table->Get(c);
    }

    // Calls each(folded, start, length) for every code point of text.
    template <typename Each> void ForEachFolded(const QString &text, Each each)
    {
        const qsizetype size = text.size();
        const QChar *chars = text.constData();
        for (qsizetype i = 0; i < size;) {
            char32_t c = chars[i].unicode();
            int length = 1;
            if (QChar::isHighSurrogate(c) && i + 1 < size && chars[i + 1].isLowSurrogate()) {
                c = QChar::surrogateToUcs4(chars[i], chars[i + 1]);
                length = 2;
            }
            each(Fold(c), int(i), length);
            i += length;
        }
    }

    void Append(QString &out, char32_t c)
    {
        if (QChar::requiresSurrogates(c)) {
            out += QChar(QChar::highSurrogate(c));
            out += QChar(QChar::lowSurrogate(c));
        } else {
            out += QChar(char16_t(c));
        }
    }

    void AppendBlank(QString &out)
    {
        if (!out.isEmpty() && !out.endsWith(u' '))
            out += u' ';
    }

} // namespace

QString IndexText(const QString &text)
{
    QString out;
    out.reserve(text.size() + text.size() / 2);
    ForEachFolded(text, [&out](TFolded c, int, int) {
        if (c.Cjk) {
            AppendBlank(out);
            Append(out, c.C);
            out += u' ';
        } else if (c.Word) {
            Append(out, c.C);
        } else {
            AppendBlank(out);
        }
    });
    if (out.endsWith(u' '))
        out.chop(1);
    return out;
}

QString IndexAddress(const QString &address)
{
    const qsizetype scheme = address.indexOf(u"://");
    // A scheme is a short run of letters; "://" further on is part of a path.
    const bool hasScheme = scheme > 0 && scheme <= 10;
    return IndexText(hasScheme ? address.mid(scheme + 3) : address);
}

QList<TQueryTerm> QueryTerms(const QString &query)
{
    QList<TQueryTerm> terms;
    TQueryTerm current;
    const auto flush = [&] {
        if (!current.Text.isEmpty())
            terms.append(current);
        current = {};
    };
    ForEachFolded(query, [&](TFolded c, int, int) {
        if (!c.Cjk && !c.Word) {
            flush();
            return;
        }
        if (!current.Text.isEmpty() && current.Cjk != c.Cjk)
            flush();
        current.Cjk = c.Cjk;
        Append(current.Text, c.C);
    });
    flush();
    return terms;
}

QString MatchExpression(const QList<TQueryTerm> &terms)
{
    QStringList parts;
    for (const TQueryTerm &term : terms) {
        QString quoted = term.Text;
        quoted.replace(u"\""_s, u"\"\""_s);
        if (term.Cjk) {
            QStringList characters;
            ForEachFolded(quoted, [&](TFolded c, int, int) {
                QString one;
                Append(one, c.C);
                characters << one;
            });
            parts << u'"' + characters.join(u' ') + u'"';
        } else {
            parts << u'"' + quoted + u"\"*"_s;
        }
    }
    return parts.join(u' ');
}

QList<TMark> MatchMarks(const QString &text, const QList<TQueryTerm> &terms)
{
    struct TPlaced
    {
        TFolded F;
        int Start;
        int Length;
    };
    QList<TPlaced> folded;
    folded.reserve(text.size());
    ForEachFolded(text, [&folded](TFolded c, int start, int length) {
        folded.append({ c, start, length });
    });

    QList<TMark> marks;
    for (const TQueryTerm &term : terms) {
        const QList<uint> wanted = term.Text.toUcs4();
        const qsizetype n = wanted.size();
        if (n == 0)
            continue;
        for (qsizetype i = 0; i + n <= folded.size(); ++i) {
            if (!term.Cjk && i > 0 && folded[i - 1].F.Word)
                continue; // a Latin term matches at the start of a word only
            bool same = true;
            for (qsizetype k = 0; k < n && same; ++k)
                same = folded[i + k].F.C == char32_t(wanted[k]);
            if (!same)
                continue;
            const int start = folded[i].Start;
            const int end = folded[i + n - 1].Start + folded[i + n - 1].Length;
            marks.append({ start, end - start });
            i += n - 1;
        }
    }
    std::sort(marks.begin(), marks.end(),
        [](const TMark &a, const TMark &b) { return a.Start < b.Start; });
    QList<TMark> merged;
    for (const TMark &mark : std::as_const(marks)) {
        if (!merged.isEmpty() && mark.Start <= merged.back().Start + merged.back().Length) {
            TMark &last = merged.back();
            last.Length = std::max(last.Start + last.Length, mark.Start + mark.Length) - last.Start;
        } else {
            merged.append(mark);
        }
    }
    return merged;
}

} // namespace pintaro::search
