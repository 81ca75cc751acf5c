#pragma once

// The names of the user settings under the current user's
// "Software\\Pintaro" key, their kinds and the value a missing one stands
// for. TRegEdit itself returns false or an empty text for a missing value;
// callers that want the stand-in ask SettingDefault() or
// TRegEdit::ReadSetting().

#include <QtCore/QLatin1StringView>
#include <QtCore/QString>

namespace pintaro {
namespace settings {

    inline constexpr QLatin1StringView PintaroKey { "Software\\Pintaro" };
    inline constexpr QLatin1StringView ShellFoldersKey {
        "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders"
    };
    inline constexpr QLatin1StringView InternationalKey { "\\Control Panel\\International" };
    inline constexpr QLatin1StringView TypedUrlsKey {
        "\\Software\\Microsoft\\Internet Explorer\\TypedUrls\\"
    };

    // Under ShellFoldersKey and InternationalKey.
    inline constexpr QLatin1StringView AppData { "AppData" };
    inline constexpr QLatin1StringView Desktop { "DESKTOP" };
    inline constexpr QLatin1StringView Favorites { "Favorites" };
    inline constexpr QLatin1StringView Country { "iCountry" };

    // Under PintaroKey.
    inline constexpr QLatin1StringView AutoRun { "AutoRun" };
    inline constexpr QLatin1StringView FirstRun { "FirstRun" };
    inline constexpr QLatin1StringView Remember { "Remember" };
    inline constexpr QLatin1StringView Name { "Name" };
    inline constexpr QLatin1StringView Password { "Password" }; // secret store
    inline constexpr QLatin1StringView NotOpenQuickLaunch { "NotOpenQuickLaunch" };
    inline constexpr QLatin1StringView SyncInternetTime { "SyncInternetTime" };
    inline constexpr QLatin1StringView AutoOpenBrief { "AutoOpenBrief" };
    inline constexpr QLatin1StringView AutoOpenWWW { "AutoOpenWWW" };
    inline constexpr QLatin1StringView MyPintaro { "MyPintaro" };
    inline constexpr QLatin1StringView GenerallyBrowser { "GenerallyBrowser" };
    inline constexpr QLatin1StringView Skins { "Skins" };
    inline constexpr QLatin1StringView UseBrowserProxyInfo { "UseBrowserProxyInfo" };
    inline constexpr QLatin1StringView ProxyType { "ProxyType" };
    inline constexpr QLatin1StringView ProxyAddress { "ProxyAddress" };
    inline constexpr QLatin1StringView ProxyPort { "ProxyPort" };
    inline constexpr QLatin1StringView ProxyUserName { "ProxyUserName" };
    inline constexpr QLatin1StringView ProxyPassword { "ProxyPassword" }; // secret store
    inline constexpr QLatin1StringView ProxyDomain { "ProxyDomain" };
    // The user's language ("" the system's, "zh", "en") and hotkeys (the
    // key sequence's portable text, "" the default).
    inline constexpr QLatin1StringView LanguageChoice { "Language" };
    inline constexpr QLatin1StringView CollectHotkey { "CollectHotkey" };
    inline constexpr QLatin1StringView CaptureHotkey { "CaptureHotkey" };
    // The hotkeys the user was told the desktop holds, space-separated.
    inline constexpr QLatin1StringView HotkeysTakenTold { "HotkeysTakenTold" };
    // The user let the program turn the desktop's accessibility bus on.
    inline constexpr QLatin1StringView UseAccessibilityBus { "UseAccessibilityBus" };
    inline constexpr QLatin1StringView SearchHotkey { "SearchHotkey" }; // as CollectHotkey

    enum class Kind { Flag, Text };

    struct Setting
    {
        QLatin1StringView Name;
        Kind Type;
        QLatin1StringView WhenMissing; // "" or the text a missing value stands for
        bool Secret; // kept in the secret store, never in the settings file
    };

    inline constexpr Setting All[] = {
        { AutoRun, Kind::Flag, {}, false },
        { FirstRun, Kind::Flag, {}, false },
        { Remember, Kind::Flag, {}, false },
        { Name, Kind::Text, {}, false },
        { Password, Kind::Text, {}, true },
        { NotOpenQuickLaunch, Kind::Flag, {}, false },
        { SyncInternetTime, Kind::Flag, {}, false },
        { AutoOpenBrief, Kind::Flag, {}, false },
        { AutoOpenWWW, Kind::Flag, {}, false },
        { MyPintaro, Kind::Text, QLatin1StringView("0"), false },
        { GenerallyBrowser, Kind::Text, {}, false },
        { Skins, Kind::Text, QLatin1StringView("1"), false },
        { UseBrowserProxyInfo, Kind::Flag, {}, false },
        { ProxyType, Kind::Text, QLatin1StringView("0"), false },
        { ProxyAddress, Kind::Text, {}, false },
        { ProxyPort, Kind::Text, {}, false },
        { ProxyUserName, Kind::Text, {}, false },
        { ProxyPassword, Kind::Text, {}, true },
        { ProxyDomain, Kind::Text, {}, false },
        { LanguageChoice, Kind::Text, {}, false },
        { CollectHotkey, Kind::Text, {}, false },
        { CaptureHotkey, Kind::Text, {}, false },
        { HotkeysTakenTold, Kind::Text, {}, false },
        { UseAccessibilityBus, Kind::Flag, {}, false },
        { SearchHotkey, Kind::Text, {}, false },
    };

    // The entry of a setting under PintaroKey, or nullptr.
    const Setting *Find(const QString &name);
    QString SettingDefault(const QString &name);
    bool IsSecret(const QString &name);

} // namespace settings
} // namespace pintaro
