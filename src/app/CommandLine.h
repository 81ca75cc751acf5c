#pragma once

// The program's command line, read before any application object exists:
// --help and --version must answer without a display, and a mistyped option
// must not start the windows.

#include <QtCore/QString>
#include <QtCore/QStringList>

namespace pintaro {

enum class TCommand {
    Desktop, // the normal start: windows, sign-in
    Help, // Text on stdout, exit 0
    Version, // Text on stdout, exit 0
    DetectPage, // print the page in front and exit
    ListFavorites, // print the importable bookmarks and exit
    Error, // Text on stderr, exit 2
};

struct TCommandLine
{
    TCommand Command = TCommand::Desktop;
    QString Text;
};

// arguments as main() receives them: the program first. languageType is a
// LanguageType of foundation/Language.h and picks the help's language.
TCommandLine ReadCommandLine(const QStringList &arguments, int languageType);

// The language the command line answers in: the system's, as the windows
// choose it (a Chinese system that is not set to China gets English).
int CommandLineLanguage(const QStringList &arguments);

// Exit code of a command that ends the program before the desktop start.
constexpr int CommandLineErrorExit = 2;

} // namespace pintaro
