#pragma once

// Text written by other people or by the service is shown as text, never
// as markup. A QLabel left to guess renders anything that looks like HTML:
// a friend's title could draw fake lines and buttons into our windows, open
// an address the window never showed, or name a local file as a picture
// (/dev/zero made the program read until memory ran out). Tooltips are
// labels too. So the rule lives in one place that no window can forget: an
// application-wide filter makes every label plain text before it first
// lays out its text, unless the program marks one of its own captions as
// markup on purpose.

#include <QtGui/QTextDocument>

class QLabel;
class QTextEdit;

namespace pintaro {

// Installs the filter on the application; more calls change nothing.
// Every label (tooltips included) then shows its text literally.
void InstallPlainTextLabels();

// For a caption of the program's own that carries markup (a link): the
// filter leaves this label as it is. Never for text that came from outside.
void AllowOwnRichText(QLabel *label);

// A document that loads nothing: no local file, no address, no inline
// data. Markup a friend styled shows each of its pictures as a grey box.
class TNoResourceDocument : public QTextDocument
{
public:
    using QTextDocument::QTextDocument;

protected:
    QVariant loadResource(int type, const QUrl &name) override;
};

// Makes the box show its documents with TNoResourceDocument and follow no
// link: for boxes that show styled text someone else wrote.
void RefuseResources(QTextEdit *box);

} // namespace pintaro
