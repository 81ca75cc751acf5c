// The built programs run as a user types them in a terminal without any
// display: the answers to --help, --version and mistakes must come before
// anything needs one.

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <gtest/gtest.h>

namespace {

const QString Devserver = QStringLiteral(PINTARO_DEVSERVER_PATH);
// The client is looked up relative to the devserver's own folder: "../pintaro" from the folder
// that holds the devserver names a file called pintaro one level above it.
const QString Client = QFileInfo(Devserver).dir().filePath(QStringLiteral("../pintaro"));

struct Outcome
{
    int exitCode = -1;
    QString out;
    QString err;
};

// Runs one program the way a terminal user without a display would. The display variables are
// dropped, and HOME and PINTARO_HOME both point at the given folder, so the program sees the empty
// test folder as its home. A run that outlasts 30 seconds gives exit code -1 with empty texts, and
// a crash or kill gives -2 with only standard error.
Outcome RunProgram(
    const QString &program, const QStringList &arguments, const QString &lang, const QString &home)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // LC_ALL, LC_MESSAGES and LANGUAGE all outrank LANG when the message language is chosen, so
    // they are removed and LANG alone decides; QT_QPA_PLATFORM is removed too, so no platform can
    // be forced from outside the test.
    for (const char *name :
        { "DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "LC_ALL", "LC_MESSAGES", "LANGUAGE" })
        env.remove(QString::fromLatin1(name));
    env.insert(QStringLiteral("LANG"), lang);
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("PINTARO_HOME"), home);
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(program, arguments);
    // A timeout returns the default Outcome, whose exit code -1 matches no expected code, so a
    // program that waits for a display fails the test instead of hanging it.
    if (!process.waitForFinished(30000)) {
        process.kill();
        process.waitForFinished();
        return {};
    }
    if (process.exitStatus() != QProcess::NormalExit)
        return { -2, {}, QString::fromUtf8(process.readAllStandardError()) };
    return { process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
        QString::fromUtf8(process.readAllStandardError()) };
}

} // namespace

TEST(CommandLine, AnswersWithoutADisplayAndRefusesMistakes)
{
    ASSERT_TRUE(QFileInfo(Client).isExecutable()) << Client.toStdString();
    QTemporaryDir home;
    const QString english = QStringLiteral("en_US.UTF-8");
    // Every refused command line expects exit code 2, nothing on standard output and the message
    // on standard error; the zh_CN cases check that LANG alone switches the language of the
    // messages.
    const struct
    {
        const QString &program;
        QStringList arguments;
        QString lang;
        int exitCode;
        const char *out; // in standard output; "" for none at all, null: not looked at
        const char *err; // in standard error; "" for none at all, null: not looked at
    } cases[] = {
        { Client, { QStringLiteral("--help") }, english, 0, "--detect-page", "" },
        { Client, { QStringLiteral("-h") }, english, 0, "--list-favorites", "" },
        { Client, { QStringLiteral("--help") }, QStringLiteral("zh_CN.UTF-8"), 0, "用法", "" },
        { Client, { QStringLiteral("--version") }, english, 0, "Pintaro书签 " PINTARO_VERSION_TEXT,
            "" },
        { Client, { QStringLiteral("-v") }, english, 0, PINTARO_VERSION_TEXT, "" },
        { Client, { QStringLiteral("Debug"), QStringLiteral("--version") }, english, 0, "Pintaro",
            "" },
        { Client, { QStringLiteral("--bogus") }, english, 2, "", "unknown option --bogus" },
        { Client, { QStringLiteral("-x") }, english, 2, "", "unknown option -x" },
        { Client, { QStringLiteral("--bogus") }, QStringLiteral("zh_CN.UTF-8"), 2, "",
            "未知选项 --bogus" },
        { Client, { QStringLiteral("extra") }, english, 2, "", "unexpected argument extra" },
        { Client, { QStringLiteral("--detect-page"), QStringLiteral("--list-favorites") }, english,
            2, "", "cannot be combined" },
        { Client, { QStringLiteral("-platform") }, english, 2, "", "needs a value" },
        // Whatever it lists (nothing here), it needs no display either.
        { Client, { QStringLiteral("--list-favorites") }, english, 0, nullptr, nullptr },
        { Devserver, { QStringLiteral("--help") }, english, 0, "--version", "" },
        { Devserver, { QStringLiteral("--version") }, english, 0,
            "pintaro-devserver " PINTARO_VERSION_TEXT, "" },
        { Devserver, { QStringLiteral("--bogus") }, english, 2, "", "Unknown option 'bogus'" },
    };
    for (const auto &c : cases) {
        // Labels any failure with the program, its arguments and the locale, for example "pintaro
        // --bogus zh_CN.UTF-8".
        SCOPED_TRACE(
            (QFileInfo(c.program).fileName() + u' ' + c.arguments.join(u' ') + u' ' + c.lang)
                .toStdString());
        const Outcome got = RunProgram(c.program, c.arguments, c.lang, home.path());
        EXPECT_EQ(got.exitCode, c.exitCode) << got.err.toStdString();
        // A null expectation skips the stream and an empty one demands no output at all. Any other
        // text must occur somewhere in the stream; it is decoded as UTF-8 so the Chinese strings
        // compare.
        const auto expect = [](const char *wanted, const QString &got) {
            if (!wanted)
                return;
            if (*wanted == 0)
                EXPECT_EQ(got, QString());
            else
                EXPECT_TRUE(got.contains(QString::fromUtf8(wanted))) << got.toStdString();
        };
        expect(c.out, got.out);
        expect(c.err, got.err);
    }
}

// Every option the program takes is in its help, in both languages.
TEST(CommandLine, HelpNamesEveryOption)
{
    // Both languages share one empty home. Each help text must contain every name verbatim, so the
    // Chinese help has to keep the option names, the environment variable names and the config
    // path untranslated.
    QTemporaryDir home;
    for (const QString &lang : { QStringLiteral("en_US.UTF-8"), QStringLiteral("zh_CN.UTF-8") }) {
        const QString help
            = RunProgram(Client, { QStringLiteral("--help") }, lang, home.path()).out;
        for (const char *option :
            { "--help", "--version", "--detect-page", "--list-favorites", "-platform", "-display",
                "Debug", "PINTARO_CONFIG", "PINTARO_HOME", "/etc/xdg/Pintaro/pintaro.conf" })
            EXPECT_TRUE(help.contains(QString::fromLatin1(option)))
                << lang.toStdString() << ' ' << option;
    }
}
