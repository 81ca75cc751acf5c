/*
 * Shared widgets and helpers for the notification windows. TRowLink recolours itself on hover and
 * leave and emits clicked on a left release inside it. TWaitingBar, TitleStrip and RowStack build
 * the parts a list window lays out, and MakePopup and ShowPopup set and show popups. A keeper
 * object posts the KeepOnTop command through the hub after a popup is hidden. OwnJid, FriendName
 * and OpenCollectDialog read the session or call the hub for the windows.
 */
#include "notify/U_NotifyCommon.h"

#include "notify/NotifyTexts.h"
#include "session/AppContext.h"
#include "session/Commands.h"
#include "session/U_Icons.h"
#include "session/U_Texts.h"

#include <QtCore/QHash>
#include <QtCore/QPointer>
#include <QtGui/QGuiApplication>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QPushButton>

namespace pintaro {

using namespace Qt::StringLiterals;

TRowLink::TRowLink(const QString &text, Look look, QWidget *parent)
    : QLabel(text, parent)
    , m_look(std::move(look))
{
    setCursor(Qt::PointingHandCursor);
    // The default arguments leave a new link neither bold nor underlined.
    SetColour(m_look.Normal);
}

// Palette and font rather than style sheets: a window may hold hundreds of
// rows, and style sheets make each label slow to create. The few text
// colours are made once and shared by every label that shows them.
void SetTextColour(QWidget *widget, const QString &colour)
{
    // Each palette is copied from the application palette when its colour is first asked for, so
    // later changes to the application palette do not reach colours already cached.
    static QHash<QString, QPalette> palettes;
    auto found = palettes.constFind(colour);
    if (found == palettes.constEnd()) {
        QPalette palette = QGuiApplication::palette();
        palette.setColor(QPalette::WindowText, QColor(colour));
        found = palettes.insert(colour, palette);
    }
    // Skips setPalette when the text colour already matches, so repeated hovers over the same link
    // cost nothing.
    if (widget->palette().color(QPalette::WindowText) != found->color(QPalette::WindowText))
        widget->setPalette(*found);
}

void TRowLink::SetColour(const QString &colour, bool bold, bool underline)
{
    SetTextColour(this, colour);
    // Leaving resets the font too, because leaveEvent passes the default false flags: a link with
    // HoverBold turns bold on enter and plain again on leave.
    if (font().bold() == bold && font().underline() == underline)
        return;
    QFont changed = font();
    changed.setBold(bold);
    changed.setUnderline(underline);
    setFont(changed);
}

void TRowLink::mouseReleaseEvent(QMouseEvent *event)
{
    // Needs a left button released inside the label, so pressing and dragging off the link gives
    // no click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
    QLabel::mouseReleaseEvent(event);
}

void TRowLink::enterEvent(QEnterEvent *event)
{
    SetColour(m_look.Hover, m_look.HoverBold, m_look.HoverUnderline);
    QLabel::enterEvent(event);
}

void TRowLink::leaveEvent(QEvent *event)
{
    SetColour(m_look.Left.isEmpty() ? m_look.Normal : m_look.Left);
    QLabel::leaveEvent(event);
}

TWaitingBar::TWaitingBar(QWidget *parent)
    : QWidget(parent)
    , btn_Previous(new QPushButton)
    , lbl_Position(new QLabel)
    , btn_Next(new QPushButton)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(btn_Previous);
    layout->addWidget(lbl_Position);
    layout->addWidget(btn_Next);
    layout->addStretch(1);
    SetTextColour(lbl_Position, u"#999999"_s);
    // Stays hidden until ShowPlace gets a count above one.
    hide();
}

void TWaitingBar::SetTexts(int languageType)
{
    btn_Previous->setText(PreviousText.For(languageType));
    btn_Next->setText(NextText.For(languageType));
}

void TWaitingBar::ShowPlace(int index, int count)
{
    // Index 0 of 3 shows "1/3" with Previous disabled and Next enabled, and index 2 of 3 disables
    // Next. A count of 1 or 0 hides the bar, although the label text is still set.
    setVisible(count > 1);
    lbl_Position->setText(u"%1/%2"_s.arg(index + 1).arg(count));
    btn_Previous->setEnabled(index > 0);
    btn_Next->setEnabled(index + 1 < count);
}

QLabel *ColouredLabel(const QString &text, const QString &colour, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    SetTextColour(label, colour);
    return label;
}

QWidget *TitleStrip(QLabel *mark, int height, QWidget *parent)
{
    auto *strip = new QWidget(parent);
    strip->setObjectName(u"Panel1"_s);
    // A plain QWidget paints a style sheet background only with WA_StyledBackground. The selector
    // on the object name keeps the colour off the child labels.
    strip->setAttribute(Qt::WA_StyledBackground);
    strip->setStyleSheet(u"#Panel1{background:#EFF5FF;}"_s);
    strip->setFixedHeight(height);
    auto *icon = new QLabel(strip);
    icon->setObjectName(u"Image1"_s);
    icon->setPixmap(InfoPicture(16));
    auto *layout = new QHBoxLayout(strip);
    layout->setContentsMargins(16, 0, 8, 0);
    layout->setSpacing(10);
    layout->addWidget(icon);
    // The stretch factor lets the mark take all the width the icon leaves.
    layout->addWidget(mark, 1);
    return strip;
}

QScrollArea *RowStack(QWidget *rows, QVBoxLayout *&rowLayout)
{
    // The stretch is the layout's last item, so rows must be inserted before it to stay above it.
    rowLayout = new QVBoxLayout(rows);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    rowLayout->setSpacing(1);
    rowLayout->addStretch(1);
    auto *scroll = new QScrollArea;
    // Resizable, so the rows widget follows the width of the scroll area.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(rows);
    return scroll;
}

void MakePopup(QWidget *window, bool topmost)
{
    Qt::WindowFlags flags = Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
        | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint;
    if (topmost)
        flags |= Qt::WindowStaysOnTopHint;
    window->setWindowFlags(flags);
    window->setAttribute(Qt::WA_ShowWithoutActivating);
    window->setFont(WindowFont());
    window->setAutoFillBackground(true);
    QPalette palette = window->palette();
    palette.setColor(QPalette::Window, Qt::white);
    window->setPalette(palette);
}

void ShowPopup(QWidget *window)
{
    // Shows only a hidden window, then raises it without activating it, so focus stays where the
    // user is typing.
    if (!window->isVisible())
        window->show();
    window->raise();
}

namespace {

    class TFloatingWindowKeeper : public QObject
    {
    public:
        // Parented to the popup, so the keeper dies with it. The hub is held by QPointer, which
        // turns null when the hub is deleted first.
        TFloatingWindowKeeper(QWidget *popup, TSessionHub &hub)
            : QObject(popup)
            , m_hub(&hub)
        {
            popup->installEventFilter(this);
        }

    protected:
        bool eventFilter(QObject *watched, QEvent *event) override
        {
            // Hidden by the program or closed; not minimised by the user. A
            // popup that outlives the session (a note window at exit) has no
            // floating window to give the place to.
            // Posted, so that it comes after the window manager saw the
            // popup go.
            if (event->type() == QEvent::Hide && !event->spontaneous() && m_hub)
                QMetaObject::invokeMethod(
                    m_hub, [hub = m_hub] { hub->RunCommand(commands::KeepOnTop); },
                    Qt::QueuedConnection);
            // Only watches the event: it never filters it out.
            return QObject::eventFilter(watched, event);
        }

    private:
        QPointer<TSessionHub> m_hub;
    };

} // namespace

void KeepFloatingWindowOnTopAfter(QWidget *popup, TSessionHub &hub)
{
    // Owned by the popup. Each call adds one more keeper, and each keeper posts the command.
    new TFloatingWindowKeeper(popup, hub);
}

QString OwnJid(const TAppContext &context)
{
    // The hub's own callback comes first, then the link's JID, then an empty string.
    if (context.Hub.OwnJid)
        return context.Hub.OwnJid();
    return context.Link ? context.Link->Jid() : QString();
}

QString FriendName(const TAppContext &context, const QString &jid)
{
    const QString name = context.Session ? context.Session->Roster.DisplayName(jid) : QString();
    // Without a session, or with no display name for the JID, the JID itself is shown.
    return name.isEmpty() ? jid : name;
}

bool OpenCollectDialog(TSessionHub &hub, const TCollectFill &fill)
{
    try {
        QObject *dialog = hub.CreateWindow(windows::CollectDialog);
        if (!dialog)
            return false;
        // With no return argument, invokeMethod reports only whether OpenReceived could be called.
        // A dialog without that invokable, or with another signature, gives false.
        return QMetaObject::invokeMethod(
            dialog, "OpenReceived", Qt::DirectConnection, Q_ARG(QVariantMap, fill.ToMap()));
    } catch (...) {
        return false;
    }
}

} // namespace pintaro
