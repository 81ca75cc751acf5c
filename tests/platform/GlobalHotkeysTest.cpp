// The choice of the hotkey backend and what the desktop's shortcuts portal
// is handed; the portal itself needs a Wayland desktop and is not here.

#include "platform/GlobalHotkeys.h"

#include <QtDBus/QDBusArgument>
#include <QtDBus/QDBusMetaType>
#include <gtest/gtest.h>

using namespace pintaro;
using namespace Qt::StringLiterals;

// Cases by platform name, Wayland session and portal presence. The portal is used only in a
// Wayland session that has one, on an xcb or wayland platform. Otherwise xcb grabs, and every
// other case gets the stub.
TEST(HotkeyBackend, FollowsThePlatformTheSessionAndThePortal)
{
    struct Case
    {
        QString platform;
        bool wayland, portal;
        THotkeyBackend expected;
    };
    const Case cases[] = {
        { u"xcb"_s, false, false, THotkeyBackend::X11Grab },
        { u"xcb"_s, false, true, THotkeyBackend::X11Grab },
        // Through XWayland a grab only works while our window has the focus.
        { u"xcb"_s, true, true, THotkeyBackend::Portal },
        { u"xcb"_s, true, false, THotkeyBackend::X11Grab },
        { u"wayland"_s, true, true, THotkeyBackend::Portal },
        { u"wayland-egl"_s, true, true, THotkeyBackend::Portal },
        { u"wayland"_s, true, false, THotkeyBackend::Stub },
        // Tests run offscreen on a developer's Wayland desktop too.
        { u"offscreen"_s, true, true, THotkeyBackend::Stub },
        { u"minimal"_s, false, false, THotkeyBackend::Stub },
    };
    for (const Case &c : cases)
        EXPECT_EQ(ChooseHotkeyBackend(c.platform, c.wayland, c.portal), c.expected)
            << c.platform.toStdString() << " wayland=" << c.wayland << " portal=" << c.portal;
}

TEST(HotkeyBackend, NoDesktopGivesTheStubThatTakesNothing)
{
    const auto hotkeys = OpenGlobalHotkeys(u"offscreen"_s);
    // The hotkey's fields read as key, Alt, Ctrl, as the cases below show; the stub refuses every
    // registration and reports none registered.
    EXPECT_FALSE(hotkeys->Register(1, { Qt::Key_F2, true, false }));
    EXPECT_FALSE(hotkeys->IsRegistered(1));
}

TEST(ShortcutTrigger, NamesModifiersAndKeyInTheDesktopsNotation)
{
    // CTRL comes before ALT, letter keys are lower case, named keys keep their spelling, and a key
    // with no name gives an empty trigger.
    const std::pair<THotkey, QString> cases[] = {
        { { Qt::Key_F2, true, false }, u"ALT+F2"_s }, { { Qt::Key_F3, true, false }, u"ALT+F3"_s },
        { { Qt::Key_K, true, true }, u"CTRL+ALT+k"_s },
        { { Qt::Key_F6, false, true }, u"CTRL+F6"_s }, { { Qt::Key_1, true, false }, u"ALT+1"_s },
        { { Qt::Key_Home, false, true }, u"CTRL+Home"_s },
        { { Qt::Key_MediaPlay, true, false }, QString() }, // no name: nothing to propose
    };
    for (const auto &[hotkey, trigger] : cases)
        EXPECT_EQ(ShortcutTrigger(hotkey), trigger) << trigger.toStdString();
}

TEST(PortalShortcuts, CarryIdDescriptionAndPreferredTrigger)
{
    // QMap iterates in ascending key order, so the shortcuts come out as 7, 0x4C01, 0x4C02
    // whatever order they are written in.
    const QMap<int, THotkey> hotkeys { { 0x4C02, { Qt::Key_F3, true, false } },
        { 0x4C01, { Qt::Key_F2, true, false } }, { 7, { Qt::Key_MediaPlay, false, true } } };
    const QHash<int, QString> descriptions { { 0x4C01, u"添加新收藏"_s } };
    const QList<TPortalShortcut> shortcuts = PortalShortcuts(hotkeys, descriptions);
    ASSERT_EQ(shortcuts.size(), 3);

    EXPECT_EQ(shortcuts[0].Id, u"hotkey-7"_s);
    EXPECT_FALSE(shortcuts[0].Properties.contains(u"preferred_trigger"_s));

    // Ids are "hotkey-" followed by the decimal hotkey id.
    EXPECT_EQ(shortcuts[1].Id, u"hotkey-%1"_s.arg(0x4C01));
    EXPECT_EQ(shortcuts[1].Properties.value(u"description"_s).toString(), u"添加新收藏"_s);
    EXPECT_EQ(shortcuts[1].Properties.value(u"preferred_trigger"_s).toString(), u"ALT+F2"_s);

    // Without a text of the caller the user still reads which key it is.
    EXPECT_EQ(shortcuts[2].Properties.value(u"description"_s).toString(), u"ALT+F3"_s);
    EXPECT_EQ(shortcuts[2].Properties.value(u"preferred_trigger"_s).toString(), u"ALT+F3"_s);

    // mid(7) skips the seven characters of "hotkey-", so HotkeyIdOfShortcut must turn each id back
    // into its number.
    for (const TPortalShortcut &shortcut : shortcuts)
        EXPECT_EQ(HotkeyIdOfShortcut(shortcut.Id), shortcut.Id.mid(7).toInt());
}

TEST(PortalShortcuts, MarshalAsTheBindCallsArrayOfStructures)
{
    // Both types must be registered before streaming; the expected signature is an array of (id
    // string, property map of string to variant).
    qDBusRegisterMetaType<TPortalShortcut>();
    qDBusRegisterMetaType<QList<TPortalShortcut>>();
    QDBusArgument argument;
    argument << PortalShortcuts({ { 1, { Qt::Key_F2, true, false } } }, {});
    EXPECT_EQ(argument.currentSignature(), u"a(sa{sv})"_s);
}

TEST(PortalShortcuts, ForeignShortcutIdsAreNotOurs)
{
    // No prefix, nothing after the prefix, non-digits, a negative number and an empty id all give
    // -1.
    for (const QString &id : { u"other"_s, u"hotkey-"_s, u"hotkey-x"_s, u"hotkey--3"_s, QString() })
        EXPECT_EQ(HotkeyIdOfShortcut(id), -1) << id.toStdString();
}
