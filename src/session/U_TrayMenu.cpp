#include "session/U_TrayMenu.h"

#include "session/AppContext.h"
#include "session/SessionHub.h"
#include "session/U_SkinPictures.h"

#include <QtGui/QAction>
#include <QtWidgets/QMenu>
#include <algorithm>

namespace pintaro {

namespace {

    // The menu's look: a grey face with an icon column, a blue selection.
    // Qt puts the icon column in front of the item's left padding, so 10
    // pixels of padding start the captions 31 pixels in; the minimum height
    // gives entries without an icon the height of those with one.
    const char *const kMenuStyle = R"(
QMenu { background: #D4D0C8; border: 1px solid #808080; padding: 1px; }
QMenu::item { padding: 3px 20px 3px 10px; min-height: 16px; color: black; background: transparent; }
QMenu::item:disabled { color: grey; }
QMenu::item:selected { background: #C1CFEC; border: 1px solid #5F84AA; }
QMenu::icon { left: 2px; }
QMenu::separator { height: 2px; margin: 3px 0 3px 26px;
    border-top: 1px solid #B3B3B3; border-bottom: 1px solid white; }
)";

} // namespace

TTrayMenu::TTrayMenu(TAppContext &context, QWidget *parent)
    : QObject(parent)
    , m_context(context)
    , m_menu(new QMenu(parent))
{
    m_menu->setObjectName(QStringLiteral("PopupMenu"));
    m_menu->setStyleSheet(QLatin1StringView(kMenuStyle));
    AddNewEntries();
    connect(&context.Hub, &TSessionHub::MenuEntryAdded, this, &TTrayMenu::AddNewEntries);
    connect(m_menu, &QMenu::aboutToShow, this, &TTrayMenu::UpdateStates);
}

QAction *TTrayMenu::Entry(QStringView objectName) const
{
    return m_byName.value(objectName.toString());
}

void TTrayMenu::AddNewEntries()
{
    const std::vector<TMenuEntry> &entries = m_context.Hub.MenuEntries();
    if (m_taken == entries.size())
        return;
    for (; m_taken < entries.size(); ++m_taken) {
        const TMenuEntry &entry = entries[m_taken];
        TShown shown { MakeAction(entry), entry.Section, entry.Order };
        // After the entries of the same place: the first one added stays first.
        const auto at = std::upper_bound(
            m_shown.begin(), m_shown.end(), shown, [](const TShown &a, const TShown &b) {
                return std::pair(a.Section, a.Order) < std::pair(b.Section, b.Order);
            });
        m_shown.insert(at, shown);
    }
    Lay();
}

QAction *TTrayMenu::MakeAction(const TMenuEntry &entry)
{
    auto *action = new QAction(CaptionOf(entry), m_menu);
    action->setObjectName(entry.ObjectName);
    if (entry.Icon >= 0)
        action->setIcon(MenuIcon(entry.Icon));
    action->setVisible(entry.Visible);
    // The entry is found by its place in the hub's list: the hub keeps its
    // entries for as long as it lives, the menu does not outlive it.
    const size_t index = m_taken;
    connect(action, &QAction::triggered, this, [this, index] {
        const TMenuEntry &entry = m_context.Hub.MenuEntries().at(index);
        if (entry.Ready && !entry.Ready())
            return;
        m_context.Hub.RunCommand(entry.Command);
    });
    m_byName.insert(entry.ObjectName, action);
    return action;
}

// The actions in their order, a separator where the section changes.
void TTrayMenu::Lay()
{
    for (QAction *action : m_menu->actions()) {
        m_menu->removeAction(action);
        if (action->isSeparator())
            delete action;
    }
    for (size_t i = 0; i < m_shown.size(); ++i) {
        if (i > 0 && m_shown[i].Section != m_shown[i - 1].Section)
            m_menu->addSeparator();
        m_menu->addAction(m_shown[i].Action);
    }
}

QString TTrayMenu::CaptionOf(const TMenuEntry &entry) const
{
    return m_context.Text(entry.CurrentCaption ? entry.CurrentCaption() : entry.Caption);
}

void TTrayMenu::UpdateStates()
{
    const std::vector<TMenuEntry> &entries = m_context.Hub.MenuEntries();
    for (size_t i = 0; i < m_taken; ++i) {
        const TMenuEntry &entry = entries[i];
        if (QAction *action = m_byName.value(entry.ObjectName))
            action->setEnabled(
                entry.EnabledWhen ? entry.EnabledWhen() : m_context.Hub.HasCommand(entry.Command));
    }
}

void TTrayMenu::UpdateCaptions()
{
    const std::vector<TMenuEntry> &entries = m_context.Hub.MenuEntries();
    for (size_t i = 0; i < m_taken; ++i) {
        // setText leaves an unchanged caption alone: the tray hears of a
        // change only.
        if (QAction *action = m_byName.value(entries[i].ObjectName))
            action->setText(CaptionOf(entries[i]));
    }
}

} // namespace pintaro
