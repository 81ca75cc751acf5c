#pragma once

// The tray menu, made of the commands the features register with their
// menu entries (TSessionHub::RegisterCommand). An entry added later, by a
// feature installed after the menu was made, takes its place at once.

#include "foundation/BiText.h"

#include <QtCore/QHash>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <vector>

class QAction;
class QMenu;
class QWidget;

namespace pintaro {

class TAppContext;
struct TMenuEntry;

class TTrayMenu : public QObject
{
    Q_OBJECT
public:
    // The menu belongs to parent (the window that pops it up).
    TTrayMenu(TAppContext &context, QWidget *parent);

    QMenu *Menu() const { return m_menu; }
    // The entry of that object name; null when no feature added it.
    QAction *Entry(QStringView objectName) const;

    // Enabled: the entries whose command some feature offers (or whose own
    // check says so). Runs before the menu shows.
    void UpdateStates();
    // The captions in the current language, those that follow the sign-in
    // included.
    void UpdateCaptions();

private:
    struct TShown
    {
        QAction *Action = nullptr;
        int Section = 0;
        int Order = 0;
    };

    void AddNewEntries();
    QAction *MakeAction(const TMenuEntry &entry);
    void Lay();
    QString CaptionOf(const TMenuEntry &entry) const;

    TAppContext &m_context;
    QMenu *m_menu;
    size_t m_taken = 0; // how many of the hub's entries the menu has
    std::vector<TShown> m_shown; // in the menu's order
    QHash<QString, QAction *> m_byName;
};

} // namespace pintaro
