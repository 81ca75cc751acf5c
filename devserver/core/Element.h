#pragma once

#include <QList>
#include <QPair>
#include <QString>

namespace devserver {

// One parsed XML element with its attributes in document order. Character
// data directly inside the element is gathered into `text`; mixed content
// keeps its text before the children when written out again, which is all
// the stanzas of this protocol use.
struct Element
{
    QString name;
    QList<QPair<QString, QString>> attributes;
    QString text;
    QList<Element> children;

    QString attr(const QString &attributeName) const;
    bool hasAttr(const QString &attributeName) const;
    void setAttr(const QString &attributeName, const QString &value);
    void removeAttr(const QString &attributeName);

    const Element *child(const QString &childName) const;
    QString childText(const QString &childName) const;
    QList<const Element *> childrenNamed(const QString &childName) const;

    // The first element of that name anywhere below (depth first), or null.
    const Element *find(const QString &elementName) const;

    QString toXml() const;
};

} // namespace devserver
