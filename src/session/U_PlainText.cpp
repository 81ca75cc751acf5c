#include "session/U_PlainText.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QEvent>
#include <QtCore/QVariant>
#include <QtGui/QImage>
#include <QtWidgets/QLabel>
#include <QtWidgets/QTextEdit>

namespace pintaro {

namespace {

    constexpr char OwnRichText[] = "pintaroOwnRichText";

    // A label lays out its text only once it is polished (its size hint and
    // its painting polish it first), so the polish is early enough: the
    // guessed format never reaches a document.
    class TPlainTextLabels : public QObject
    {
    protected:
        bool eventFilter(QObject *watched, QEvent *event) override
        {
            if (event->type() != QEvent::Polish)
                return false;
            auto *label = qobject_cast<QLabel *>(watched);
            if (label && label->textFormat() != Qt::PlainText
                && !label->property(OwnRichText).toBool())
                label->setTextFormat(Qt::PlainText);
            return false;
        }
    };

} // namespace

void InstallPlainTextLabels()
{
    static TPlainTextLabels filter;
    static bool installed = false;
    if (installed)
        return;
    if (QCoreApplication *app = QCoreApplication::instance()) {
        app->installEventFilter(&filter);
        installed = true;
    }
}

void AllowOwnRichText(QLabel *label)
{
    label->setProperty(OwnRichText, true);
    label->setTextFormat(Qt::RichText);
}

QVariant TNoResourceDocument::loadResource(int type, const QUrl &)
{
    if (type != ImageResource)
        return {};
    // Not nothing: a picture the document cannot have is then read from
    // its name as a file, past this function.
    static const QImage stand = [] {
        QImage box(16, 16, QImage::Format_ARGB32);
        box.fill(QColor(0xDD, 0xDD, 0xDD));
        return box;
    }();
    return stand;
}

void RefuseResources(QTextEdit *box)
{
    box->setDocument(new TNoResourceDocument(box));
    box->setTextInteractionFlags(box->isReadOnly()
            ? Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard
            : Qt::TextEditorInteraction);
}

} // namespace pintaro
