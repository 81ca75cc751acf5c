#pragma once

// Pieces the notification windows share: links drawn as coloured labels,
// the title strip with its counter, the popup window flags, and the way to
// the collect dialog.

#include "notify/CollectFill.h"

#include <QtWidgets/QLabel>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QVBoxLayout>

class QPushButton;
class QWidget;

namespace pintaro {

class TAppContext;
class TSessionHub;

// A label that acts as a link: a hand cursor, a click signal and the
// colours (and weight) of normal, hovered and left states.
class TRowLink : public QLabel
{
    Q_OBJECT
public:
    struct Look
    {
        QString Normal;
        QString Hover;
        QString Left; // after the mouse left; empty: Normal
        bool HoverBold = false;
        bool HoverUnderline = false;
    };
    TRowLink(const QString &text, Look look, QWidget *parent = nullptr);
    void SetColour(const QString &colour, bool bold = false, bool underline = false);

signals:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    Look m_look;
};

// Previous, "i/n" and next under the text of a list window that shows one
// of several notes or replies; hidden while there is only one.
class TWaitingBar : public QWidget
{
    Q_OBJECT
public:
    explicit TWaitingBar(QWidget *parent = nullptr);
    void SetTexts(int languageType);
    // index counts from 0.
    void ShowPlace(int index, int count);

    QPushButton *btn_Previous;
    QLabel *lbl_Position;
    QPushButton *btn_Next;
};

void SetTextColour(QWidget *widget, const QString &colour);
// A plain label in one colour.
QLabel *ColouredLabel(const QString &text, const QString &colour, QWidget *parent = nullptr);

// The strip across the top: the icon and the counter or title label.
QWidget *TitleStrip(QLabel *mark, int height, QWidget *parent = nullptr);

// The scrolled column of rows a notification window lists: rows go into
// rowLayout above its closing stretch, so they stay at the top.
QScrollArea *RowStack(QWidget *rows, QVBoxLayout *&rowLayout);

// Pops up without taking the keyboard focus from what the user is typing
// in; a window of its own on the taskbar; above other windows when topmost.
void MakePopup(QWidget *window, bool topmost);
// Shows a popup without activating it.
void ShowPopup(QWidget *window);
// A topmost popup that closes or hides gives the floating window back its
// place above the other windows.
void KeepFloatingWindowOnTopAfter(QWidget *popup, TSessionHub &hub);

// The own bare JID and a friend's name as the friend list shows it.
QString OwnJid(const TAppContext &context);
QString FriendName(const TAppContext &context, const QString &jid);

// Opens the collect dialog for a received thing. The dialog is found by its
// window name through the hub and takes the fill through its invokable
// OpenReceived(QVariantMap); false when there is no such dialog (yet) or it
// refused. Errors are swallowed, as the dialog keeps what it shows.
bool OpenCollectDialog(TSessionHub &hub, const TCollectFill &fill);

} // namespace pintaro
