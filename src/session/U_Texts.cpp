#include "session/U_Texts.h"

#include <QtCore/QProcessEnvironment>
#include <QtGui/QFontDatabase>

#include <atomic>

namespace pintaro {

namespace {

int GuessFromEnvironment()
{
    const QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const QString value = env.value(QString::fromLatin1(name));
        if (!value.isEmpty())
            return value.startsWith(QStringLiteral("zh_CN")) ? 0 : 5;
    }
    return 5;
}

std::atomic<int> &LanguageType()
{
    static std::atomic<int> type{GuessFromEnvironment()};
    return type;
}

} // namespace

int WindowLanguageType()
{
    return LanguageType().load();
}

void SetWindowLanguageType(int type)
{
    LanguageType().store(type);
}

QString Bilingual(const QString &chinese, const QString &english)
{
    const int type = WindowLanguageType();
    if (type >= 0 && type <= 4)
        return chinese;
    if (type == 5)
        return english;
    return QString(); // languages without texts of their own
}

QFont WindowFont()
{
    QFont font;
    const QStringList families = QFontDatabase::families();
    for (const QString &family : {QStringLiteral("WenQuanYi Micro Hei"), QStringLiteral("Noto Sans CJK SC")}) {
        if (families.contains(family)) {
            font.setFamily(family);
            break;
        }
    }
    font.setPointSize(9);
    return font;
}

} // namespace pintaro
