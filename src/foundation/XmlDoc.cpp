/*
 * Assembles an element tree in memory and serialises it to one line of XML text. TXMLTagList owns
 * every TXMLTag in creation order, and ids double as positions in that list. TXMLDoc::AddElement
 * and AddAttribute fill the list, and each child is linked into its parent's Children by decimal
 * id. ToText then walks from the first element created through those ids, so an element whose
 * parent was unknown is stored but never written.
 */
#include "foundation/XmlDoc.h"

#include <QDebug>

namespace pintaro {

namespace {

    QString WithoutAngleBrackets(QString text)
    {
        text.replace(QLatin1Char('<'), QLatin1Char('['));
        text.replace(QLatin1Char('>'), QLatin1Char(']'));
        return text;
    }

} // namespace

TXMLTag &TXMLTagList::Append(std::unique_ptr<TXMLTag> tag)
{
    // The returned reference stays valid as the vector grows, because the vector holds unique_ptrs
    // and the tags themselves never move.
    m_tags.push_back(std::move(tag));
    return *m_tags.back();
}

TXMLTag *TXMLTagList::FindById(int id)
{
    // Ids are 1, 2, 3 ... in order of creation, so the id is the position.
    if (id < 1 || id > int(m_tags.size()))
        return nullptr;
    // The Id check keeps a tag stored out of sequence from being returned for the wrong id.
    TXMLTag *tag = m_tags[size_t(id - 1)].get();
    return tag->Id == id ? tag : nullptr;
}

const TXMLTag *TXMLTagList::FindById(int id) const
{
    return const_cast<TXMLTagList *>(this)->FindById(id);
}

int TXMLDoc::AddElement(int parentId, const QString &name, const QString &text)
{
    auto tag = std::make_unique<TXMLTag>();
    tag->Name = name;
    tag->Text = WithoutAngleBrackets(text);
    tag->ParentId = parentId;
    // Ids start at 1: an empty list has NextId 0, so the first element gets 1, then 2, 3.
    tag->Id = m_tags.NextId + 1;
    m_tags.NextId = tag->Id;
    if (parentId != 0) {
        if (TXMLTag *parent = m_tags.FindById(parentId))
            parent->Children.append(QString::number(tag->Id));
        else
            qWarning("TXMLDoc: element %d added under unknown parent %d", tag->Id, parentId);
    }
    return m_tags.Append(std::move(tag)).Id;
}

void TXMLDoc::AddAttribute(int elementId, const QString &name, const QString &value)
{
    TXMLTag *tag = m_tags.FindById(elementId);
    if (!tag) {
        qWarning("TXMLDoc: attribute for unknown element %d ignored", elementId);
        return;
    }
    tag->Attributes.push_back({ name, WithoutAngleBrackets(value) });
}

QString TXMLDoc::ToText() const
{
    QString out;
    // An empty document gives an empty text.
    if (const TXMLTag *root = m_tags.First())
        Write(*root, out);
    return out;
}

void TXMLDoc::Write(const TXMLTag &tag, QString &out) const
{
    out += QLatin1Char('<') + tag.Name;
    for (const TAttribute &attribute : tag.Attributes)
        out += QLatin1Char(' ') + attribute.Name + QLatin1String("=\"") + attribute.Value
            + QLatin1Char('"');
    out += QLatin1Char('>') + tag.Text;
    for (const QString &childId : tag.Children) {
        bool ok = false;
        // A child entry that is not a decimal number, or whose id has no tag, is skipped silently.
        const int id = childId.toInt(&ok);
        if (!ok)
            continue;
        if (const TXMLTag *child = m_tags.FindById(id))
            Write(*child, out);
    }
    out += QLatin1String("</") + tag.Name + QLatin1Char('>');
}

} // namespace pintaro
