#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

namespace pintaro {

struct TAttribute
{
    QString Name;
    QString Value;
};

// Attributes of one element, written in the order they were added.
using TAttributeList = std::vector<TAttribute>;

// One element of a document under construction.
struct TXMLTag
{
    TAttributeList Attributes;
    int ParentId = 0; // 0: no parent
    int Id = 0;
    QString Name;
    QString Text; // character data, written before the children
    QStringList Children; // ids of the children as decimal texts, in order of creation
};

// Every element of a document in order of creation; ids are handed out 1, 2, 3 ...
class TXMLTagList
{
public:
    int NextId = 0;

    TXMLTag &Append(std::unique_ptr<TXMLTag> tag);
    TXMLTag *FindById(int id);
    const TXMLTag *FindById(int id) const;
    const TXMLTag *First() const { return m_tags.empty() ? nullptr : m_tags.front().get(); }
    int Count() const { return int(m_tags.size()); }

private:
    std::vector<std::unique_ptr<TXMLTag>> m_tags;
};

// Builds a request stanza element by element and writes it as one line.
// It never parses. "<" and ">" in texts and attribute values become "[" and
// "]"; every other character passes unchanged, so callers escape "&" and
// quotes themselves (EscapeText). Elements are always written with an end
// tag, never in the short "/>" form.
class TXMLDoc
{
public:
    // Returns the new element's id. Parent 0 makes a root; the first element
    // created is the one written by ToText.
    int AddElement(int parentId, const QString &name, const QString &text = {});
    // Ignored (with a warning) when no element has that id.
    void AddAttribute(int elementId, const QString &name, const QString &value);
    QString ToText() const;

    const TXMLTagList &Tags() const { return m_tags; }

private:
    void Write(const TXMLTag &tag, QString &out) const;

    TXMLTagList m_tags;
};

} // namespace pintaro
