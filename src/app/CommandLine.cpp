/*
 * Turns the program's argument list into one TCommandLine: the command to run and the text to
 * print, in Chinese or English as languageType picks from each TBiText pair. ReadCommandLine
 * declares help, version, the two one-shot commands and the pass-through -platform and -display
 * options to a QCommandLineParser. It then checks in a fixed order: parse errors, help, version,
 * stray positional arguments, the conflicting command pair, and finally the desktop start. Error
 * results carry their message followed by the --help hint, and AsWritten rebuilds how an unknown
 * option was typed so the message quotes it.
 */
#include "app/CommandLine.h"

#include "foundation/BiText.h"
#include "foundation/Language.h"
#include "platform/Locale.h"

#include <QtCore/QCommandLineParser>

namespace pintaro {
namespace {

    // The full help in both languages, Chinese first; its option list and exit codes have to stay
    // in step with the options ReadCommandLine declares and with how callers treat each TCommand.
    constexpr TBiText HelpText {
        u"用法：pintaro [选项] [Debug]\n"
        u"Pintaro书签：收藏网页，与好友分享，接收好友的分享。\n"
        u"不带选项时程序在桌面上启动并请您登录。\n"
        u"\n"
        u"选项：\n"
        u"  -h, --help          显示本说明后退出\n"
        u"  -v, --version       显示版本后退出\n"
        u"  --detect-page       显示最前面的浏览器网页（窗口、标题、网址）后退出，\n"
        u"                      不需要登录；收藏窗口用同样的办法找网页\n"
        u"  --list-favorites    列出可导入的浏览器书签后退出，不需要显示器\n"
        u"  -platform 名称      Qt 的显示插件（xcb、wayland、offscreen），同 QT_QPA_PLATFORM\n"
        u"  -display 显示器     使用的 X 显示器，同 DISPLAY\n"
        u"\n"
        u"参数：\n"
        u"  Debug               在中文系统上也用英文显示\n"
        u"\n"
        u"环境变量：\n"
        u"  PINTARO_CONFIG      使用这个服务配置文件，不再查找通常的位置\n"
        u"  PINTARO_HOME        设置和缓存放在这个文件夹，而不是用户的配置文件夹\n"
        u"  PINTARO_SECRET_BACKEND  密码存放处：keyring（桌面钥匙环）或 file\n"
        u"  PINTARO_TRAFFIC_LOG 把与服务的往来写入这个文件（不含密码）\n"
        u"\n"
        u"服务配置 pintaro.conf 依次从这些位置读取，后读的覆盖先读的：\n"
        u"  <程序文件夹>/../share/pintaro/pintaro.conf（安装时附带的默认值）\n"
        u"  <程序文件夹>/pintaro.conf\n"
        u"  /etc/xdg/Pintaro/pintaro.conf（$XDG_CONFIG_DIRS 中的每个文件夹）\n"
        u"  ~/.config/Pintaro/pintaro.conf（$XDG_CONFIG_HOME）\n"
        u"\n"
        u"退出码：0 正常，1 命令没有结果，2 命令行有误。\n",
        u"Usage: pintaro [option] [Debug]\n"
        u"Pintaro书签 (Pintaro Bookmarks): collect web pages, share them with friends\n"
        u"and receive theirs. Without an option the program starts on the desktop and\n"
        u"asks for the sign-in.\n"
        u"\n"
        u"Options:\n"
        u"  -h, --help          show this help and exit\n"
        u"  -v, --version       print the version and exit\n"
        u"  --detect-page       print the browser page in front (window, title, address)\n"
        u"                      and exit; needs no sign-in. The collect dialog finds\n"
        u"                      its page the same way\n"
        u"  --list-favorites    list the browsers' bookmarks that can be imported and\n"
        u"                      exit; needs no display\n"
        u"  -platform NAME      Qt display plugin (xcb, wayland, offscreen), as\n"
        u"                      QT_QPA_PLATFORM\n"
        u"  -display DISPLAY    the X display to use, as DISPLAY\n"
        u"\n"
        u"Arguments:\n"
        u"  Debug               English texts even on a Chinese system\n"
        u"\n"
        u"Environment:\n"
        u"  PINTARO_CONFIG      use this service configuration file instead of the\n"
        u"                      usual places\n"
        u"  PINTARO_HOME        keep settings and caches in this folder instead of the\n"
        u"                      user's configuration folder\n"
        u"  PINTARO_SECRET_BACKEND  where passwords are kept: keyring (the desktop's)\n"
        u"                      or file\n"
        u"  PINTARO_TRAFFIC_LOG write the exchange with the service to this file\n"
        u"                      (without passwords)\n"
        u"\n"
        u"The service configuration pintaro.conf is read from these places, each\n"
        u"later one overriding the earlier ones:\n"
        u"  <program folder>/../share/pintaro/pintaro.conf (the installed default)\n"
        u"  <program folder>/pintaro.conf\n"
        u"  /etc/xdg/Pintaro/pintaro.conf (every folder of $XDG_CONFIG_DIRS)\n"
        u"  ~/.config/Pintaro/pintaro.conf ($XDG_CONFIG_HOME)\n"
        u"\n"
        u"Exit status: 0 done, 1 the command found nothing, 2 bad command line.\n",
    };

    // Failure appends this to every error message, so each error ends with the hint in the same
    // language.
    constexpr TBiText TryHelp { u"请用 “pintaro --help” 查看所有选项。\n",
        u"Try \"pintaro --help\" for every option.\n" };
    // %1 becomes the option as AsWritten rebuilds it, e.g. "--frob" or "-x", not the bare name the
    // parser reports.
    constexpr TBiText UnknownOption { u"pintaro：未知选项 %1\n", u"pintaro: unknown option %1\n" };
    // %1 becomes the last argument on the command line, which is the option left without its
    // value.
    constexpr TBiText MissingValue { u"pintaro：选项 %1 需要一个值\n",
        u"pintaro: option %1 needs a value\n" };
    constexpr TBiText UnexpectedArgument { u"pintaro：多余的参数 %1\n",
        u"pintaro: unexpected argument %1\n" };
    constexpr TBiText TwoCommands { u"pintaro：--detect-page 和 --list-favorites 只能选一个\n",
        u"pintaro: --detect-page and --list-favorites cannot be combined\n" };

    // The option as the user typed it, with its dashes, without a value.
    QString AsWritten(const QStringList &arguments, const QString &name)
    {
        // Starts at 1 because element 0 is the program itself, and the first match wins. For
        // "--colour=red" the part before '=' is "--colour", its two dashes are counted, and
        // "colour" is compared with name, so "--colour" is returned.
        for (qsizetype i = 1; i < arguments.size(); ++i) {
            const QString &argument = arguments[i];
            if (argument.startsWith(u'-')) {
                QString bare = argument.section(u'=', 0, 0);
                qsizetype dashes = 0;
                while (dashes < bare.size() && bare[dashes] == u'-')
                    ++dashes;
                if (bare.mid(dashes) == name)
                    return bare;
            }
        }
        // If no argument matches, the option is shown in the long form with two dashes.
        return QStringLiteral("--") + name;
    }

    // Builds an Error result: the message followed by the --help hint in the same language.
    TCommandLine Failure(const QString &why, int languageType)
    {
        return { TCommand::Error, why + TryHelp.For(languageType) };
    }

} // namespace

// Only a parse error comes before --help, so "pintaro --help extra" prints the help instead of
// complaining about "extra", and --version also wins over a stray argument.
TCommandLine ReadCommandLine(const QStringList &arguments, int languageType)
{
    QCommandLineParser parser;
    // Qt's own options are written with one dash ("-platform xcb").
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help(QStringList { QStringLiteral("h"), QStringLiteral("help") });
    const QCommandLineOption version(
        QStringList { QStringLiteral("v"), QStringLiteral("version") });
    const QCommandLineOption detectPage(QStringLiteral("detect-page"));
    const QCommandLineOption listFavorites(QStringLiteral("list-favorites"));
    // Passed on to the application object, which reads them itself.
    const QCommandLineOption platform(QStringLiteral("platform"), {}, QStringLiteral("name"));
    const QCommandLineOption display(QStringLiteral("display"), {}, QStringLiteral("display"));
    // No positional arguments are declared, so the parser collects them without checking and the
    // loop below vets them.
    parser.addOptions({ help, version, detectPage, listFavorites, platform, display });

    // parse() rather than process(): process() would print and exit on its own, whereas here the
    // caller chooses the output stream and the exit code.
    if (!parser.parse(arguments)) {
        // When several unknown options are given, only the first is reported.
        const QStringList unknown = parser.unknownOptionNames();
        if (!unknown.isEmpty()) {
            return Failure(
                UnknownOption.For(languageType).arg(AsWritten(arguments, unknown.first())),
                languageType);
        }
        // The only other failure: an option that takes a value came last.
        const QString last = arguments.isEmpty() ? QString() : arguments.last();
        // For "pintaro -display" last is "-display" and the message names it; an empty argument
        // list gives an empty name.
        return Failure(MissingValue.For(languageType).arg(last), languageType);
    }
    if (parser.isSet(help))
        return { TCommand::Help, HelpText.For(languageType) };
    if (parser.isSet(version))
        return { TCommand::Version, QStringLiteral("Pintaro书签 " PINTARO_VERSION_TEXT "\n") };
    // "Debug" is the one positional argument accepted, and the check is case-sensitive, so "debug"
    // is an error; it has no effect on which command is chosen.
    for (const QString &argument : parser.positionalArguments()) {
        if (argument != QLatin1StringView("Debug"))
            return Failure(UnexpectedArgument.For(languageType).arg(argument), languageType);
    }
    // The conflict is checked before either command is returned, so giving both is an error rather
    // than whichever is tested first.
    if (parser.isSet(detectPage) && parser.isSet(listFavorites))
        return Failure(TwoCommands.For(languageType), languageType);
    if (parser.isSet(detectPage))
        return { TCommand::DetectPage, {} };
    if (parser.isSet(listFavorites))
        return { TCommand::ListFavorites, {} };
    // No command option was given: the default TCommandLine, TCommand::Desktop with empty text.
    // -platform, -display or Debug alone also end here.
    return {};
}

int CommandLineLanguage(const QStringList &arguments)
{
    // The system language id goes in as a decimal string, together with the country code and the
    // arguments.
    return TLanguage(arguments, QString::number(SystemLanguageId()), SystemCountryCode()).Type;
}

} // namespace pintaro
