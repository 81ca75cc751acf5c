#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <optional>

namespace devserver {

struct Element;

// One child element an `item` of a request may carry.
struct FieldSpec
{
    QString name;
    int maxChars = 1024;
    bool required = false;
};

// The texts of an `item`'s children, checked against the fields its
// namespace knows: an unknown, repeated, nested, over-long or missing field
// gives nothing and a reason the error reply can carry. Absent optional
// fields read as empty texts.
class ItemFields
{
public:
    // The request's query must hold exactly one `item` and nothing else.
    static std::optional<ItemFields> read(
        const Element &query, const QList<FieldSpec> &specs, QString *why);

    QString text(const QString &name) const { return values_.value(name); }
    // User text as the client escapes it: "%25" stands for "%".
    QString userText(const QString &name) const;
    bool has(const QString &name) const { return values_.contains(name); }

private:
    QHash<QString, QString> values_;
};

// An address as the client sends it, in the form the service keeps and
// compares: its "%25" read back as "%", and entities that an extra escaping
// left in the text ("&amp;") read once more.
QString normalisedAddress(const QString &address);

// True for a whole number that fits a database integer (an optional minus
// sign, then 1 to 18 digits).
bool isNumberText(const QString &text);

} // namespace devserver
