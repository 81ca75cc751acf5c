#pragma once

// The staging or upload tree as compact text for comparisons:
// "root(profile(folder(link,link),link))"; a link shows "title=url".

#include "favorites/FavTree.h"

#include <QtCore/QString>
#include <QtCore/QStringList>
#include <ostream>

// Readable failure messages for texts.
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

inline QString TreeText(const pintaro::TFavNode &node, const QStringList &urls = {})
{
    QStringList parts;
    for (int i = 0; i < node.Count(); ++i) {
        const pintaro::TFavNode &child = *node.Child(i);
        QString text = child.Caption;
        if (child.NodeKind == pintaro::TFavNodeKind::Link)
            text += QLatin1Char('=') + (urls.isEmpty() ? child.Record.Url : urls.value(child.Data));
        else
            text += QLatin1Char('(') + TreeText(child, urls) + QLatin1Char(')');
        parts.append(text);
    }
    return parts.join(QLatin1Char(','));
}
