#pragma once

// How saved items and typed queries are turned into words the full-text
// index compares, and where a query's words stand in a shown text.
//
// Both sides go through the same folding, one character at a time: letter
// case, full-width forms, accents, and Traditional Chinese characters to
// Simplified ones (so 書籤 and 书签 find each other). Character by
// character on purpose: a whole-phrase conversion can choose another
// character inside a longer title than for the same two characters typed
// alone, and then a query would miss the title it was cut from.
//
// Chinese (and Japanese, Korean) text has no blanks between words, and the
// index's word splitter would take a whole run of them as one word. Each
// such character is therefore stored as a word of its own, and a run typed
// in the query becomes a phrase: its characters next to each other, in
// order. So any two (or more) consecutive characters of a title find it,
// however long it is. (The index's three-character splitter cannot do
// that: it matches nothing shorter than three characters.)
//
// Latin words and digits stay words; every word of a query matches as a
// prefix. An address is split at its punctuation, so its host and path
// words are words too.

#include <QList>
#include <QString>
#include <QStringList>

namespace pintaro::search {

// The text as the index stores it: folded, each CJK character set apart by
// blanks, every other character that is no letter or digit a blank.
QString IndexText(const QString &text);
// An address without its scheme ("https://"), as IndexText.
QString IndexAddress(const QString &address);

// One word of a query: a Latin word (matched as a prefix), or a run of CJK
// characters (matched as those characters in a row).
struct TQueryTerm
{
    QString Text; // folded; CJK runs without blanks
    bool Cjk = false;
};

// The query's words in the order typed; none for a query of blanks and
// punctuation.
QList<TQueryTerm> QueryTerms(const QString &query);

// The terms as a full-text MATCH expression: every term quoted (a quote in
// it doubled), Latin words with "*", CJK runs as phrases of single
// characters, all of them required. Empty when there are no terms. The
// expression is handed to the database as a bound value, never spliced
// into a statement.
QString MatchExpression(const QList<TQueryTerm> &terms);

// A part of a shown text that a term matched.
struct TMark
{
    int Start = 0; // in UTF-16 units of the shown text
    int Length = 0;
    friend bool operator==(const TMark &, const TMark &) = default;
};

// Where the terms match in text, as the index matches them (a Latin term
// at the start of a word, a CJK run anywhere), in order, overlapping marks
// merged.
QList<TMark> MatchMarks(const QString &text, const QList<TQueryTerm> &terms);

} // namespace pintaro::search
