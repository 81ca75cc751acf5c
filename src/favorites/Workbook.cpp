#include "favorites/Workbook.h"
#include "platform/StaleFiles.h"

#include "favorites/ExportWriters.h"
#include "foundation/StanzaText.h"
#include "platform/Registry.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QHash>
#include <QtCore/QTemporaryFile>
#include <QtCore/QXmlStreamReader>
#include <cstdio>
#include <memory>
#include <xlsxwriter.h>
#include <zip.h>

namespace pintaro {

using namespace Qt::StringLiterals;

namespace {

    // ---------------------------------------------------------------------
    // Reading

    class TZip
    {
    public:
        explicit TZip(const QString &file)
        {
            int error = 0;
            m_zip = zip_open(QFile::encodeName(file).constData(), ZIP_RDONLY, &error);
        }
        ~TZip()
        {
            if (m_zip)
                zip_discard(m_zip);
        }
        bool IsOpen() const { return m_zip; }

        std::optional<QByteArray> Entry(const QString &name) const
        {
            zip_stat_t stat;
            const QByteArray path = name.toUtf8();
            if (zip_stat(m_zip, path.constData(), 0, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE)
                || stat.size > 256u * 1024 * 1024)
                return std::nullopt;
            zip_file_t *file = zip_fopen(m_zip, path.constData(), 0);
            if (!file)
                return std::nullopt;
            QByteArray bytes(qsizetype(stat.size), Qt::Uninitialized);
            const zip_int64_t read = zip_fread(file, bytes.data(), stat.size);
            zip_fclose(file);
            if (read != zip_int64_t(stat.size))
                return std::nullopt;
            return bytes;
        }

    private:
        zip_t *m_zip = nullptr;
    };

    // "AB12" -> column 27, row 11 (both from 0).
    bool ParseCellReference(QStringView reference, int &row, int &column)
    {
        qsizetype i = 0;
        column = 0;
        while (i < reference.size() && reference.at(i).isLetter() && i < 4)
            column = column * 26 + (reference.at(i++).toUpper().unicode() - u'A' + 1);
        bool ok = false;
        row = reference.mid(i).toInt(&ok) - 1;
        column -= 1;
        return ok && i > 0 && row >= 0 && row < 1048576 && column >= 0 && column < 16384;
    }

    // The text of the element the reader stands on, joining every <t>
    // inside it (rich text keeps one <t> per run).
    QString JoinedText(QXmlStreamReader &xml)
    {
        QString text;
        const QString element = xml.name().toString();
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isEndElement() && xml.name() == element)
                break;
            if (xml.isStartElement() && xml.name() == u"t")
                text += xml.readElementText();
        }
        return text;
    }

    QStringList SharedStrings(const QByteArray &bytes)
    {
        QStringList strings;
        QXmlStreamReader xml(bytes);
        while (!xml.atEnd()) {
            if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == u"si")
                strings.append(JoinedText(xml));
        }
        return strings;
    }

    TSheet ReadSheet(const QByteArray &bytes, const QStringList &strings)
    {
        TSheet sheet;
        QXmlStreamReader xml(bytes);
        while (!xml.atEnd()) {
            if (xml.readNext() != QXmlStreamReader::StartElement)
                continue;
            if (xml.name() == u"col") {
                const auto attributes = xml.attributes();
                const int min = attributes.value(QLatin1StringView("min")).toInt();
                const int max = attributes.value(QLatin1StringView("max")).toInt();
                const double width = attributes.value(QLatin1StringView("width")).toDouble();
                for (int c = min; c <= max && c > 0 && c <= 16384 && max - min < 64; ++c)
                    sheet.ColumnWidths.emplace_back(c - 1, width);
                continue;
            }
            if (xml.name() != u"c")
                continue;
            TSheetCell cell;
            const QString type = xml.attributes().value(QLatin1StringView("t")).toString();
            if (!ParseCellReference(
                    xml.attributes().value(QLatin1StringView("r")), cell.Row, cell.Column))
                continue;
            QString value;
            bool hasValue = false;
            while (!xml.atEnd()) {
                xml.readNext();
                if (xml.isEndElement() && xml.name() == u"c")
                    break;
                if (!xml.isStartElement())
                    continue;
                if (xml.name() == u"f") {
                    cell.Formula = xml.readElementText();
                } else if (xml.name() == u"v") {
                    value = xml.readElementText();
                    hasValue = true;
                } else if (xml.name() == u"is") {
                    value = JoinedText(xml);
                    hasValue = true;
                }
            }
            if (type == u"s"_s) {
                bool ok = false;
                const int index = value.toInt(&ok);
                cell.Text = ok ? strings.value(index) : QString();
            } else if (type == u"b"_s) {
                cell.Type = TSheetCell::TType::Boolean;
                cell.Number = value.toInt();
            } else if (type == u"str"_s || type == u"inlineStr"_s || type == u"e"_s) {
                cell.Text = value;
            } else if (hasValue) {
                cell.Type = TSheetCell::TType::Number;
                cell.Number = value.toDouble();
                cell.Text = value;
            } else if (cell.Formula.isEmpty()) {
                continue;
            }
            if (!cell.Formula.isEmpty())
                cell.Type = TSheetCell::TType::Formula;
            sheet.Cells.push_back(std::move(cell));
        }
        return sheet;
    }

    // Sheet name -> the part that holds it.
    std::vector<std::pair<QString, QString>> SheetParts(
        const QByteArray &workbook, const QByteArray &relations)
    {
        QHash<QString, QString> targets;
        QXmlStreamReader rels(relations);
        while (!rels.atEnd()) {
            if (rels.readNext() == QXmlStreamReader::StartElement
                && rels.name() == u"Relationship") {
                QString target = rels.attributes().value(QLatin1StringView("Target")).toString();
                target = target.startsWith(u'/') ? target.mid(1) : u"xl/"_s + target;
                targets.insert(rels.attributes().value(QLatin1StringView("Id")).toString(), target);
            }
        }
        std::vector<std::pair<QString, QString>> sheets;
        QXmlStreamReader xml(workbook);
        while (!xml.atEnd()) {
            if (xml.readNext() != QXmlStreamReader::StartElement || xml.name() != u"sheet")
                continue;
            QString id;
            for (const QXmlStreamAttribute &attribute : xml.attributes()) {
                if (attribute.name() == u"id")
                    id = attribute.value().toString();
            }
            sheets.emplace_back(
                xml.attributes().value(QLatin1StringView("name")).toString(), targets.value(id));
        }
        return sheets;
    }

    // ---------------------------------------------------------------------
    // Writing

    std::string Utf8(const QString &text)
    {
        return text.toStdString();
    }

    QString WithoutLeadingEquals(const QString &text)
    {
        return text.startsWith(u'=') ? text.mid(1) : text;
    }

    QString QuotedForFormula(const QString &text)
    {
        return u'"' + QString(text).replace(u"\""_s, u"\"\""_s) + u'"';
    }

    void CopySheet(lxw_worksheet *worksheet, const TSheet &sheet)
    {
        for (const auto &[column, width] : sheet.ColumnWidths)
            worksheet_set_column(worksheet, lxw_col_t(column), lxw_col_t(column), width, nullptr);
        for (const TSheetCell &cell : sheet.Cells) {
            const auto row = lxw_row_t(cell.Row);
            const auto column = lxw_col_t(cell.Column);
            switch (cell.Type) {
            case TSheetCell::TType::Text:
                worksheet_write_string(worksheet, row, column, Utf8(cell.Text).c_str(), nullptr);
                break;
            case TSheetCell::TType::Number:
                worksheet_write_number(worksheet, row, column, cell.Number, nullptr);
                break;
            case TSheetCell::TType::Boolean:
                worksheet_write_boolean(worksheet, row, column, int(cell.Number), nullptr);
                break;
            case TSheetCell::TType::Formula:
                worksheet_write_formula_str(worksheet, row, column, Utf8(cell.Formula).c_str(),
                    nullptr, Utf8(cell.Text).c_str());
                break;
            }
        }
    }

    void WriteExportSheet(
        lxw_worksheet *worksheet, const TFavNode &top, const std::function<void()> &advance)
    {
        static const char *const headings[] = { "分类", "标题", "URL", "关键字", "属性" };
        for (int column = 0; column < 5; ++column)
            worksheet_write_string(worksheet, 0, lxw_col_t(column), headings[column], nullptr);
        worksheet_set_column(worksheet, 1, 1, 30, nullptr);
        worksheet_set_column(worksheet, 2, 2, 50, nullptr);
        worksheet_set_column(worksheet, 3, 3, 20, nullptr);
        lxw_row_t row = 1;
        ForEachBelow(top, [&](const TFavNode &node) {
            if (advance)
                advance();
            if (!node.Chosen())
                return;
            const Rrd_Node &record = node.Record;
            if (node.NodeKind == TFavNodeKind::Folder) {
                worksheet_write_string(
                    worksheet, row++, 0, Utf8(WithoutLeadingEquals(record.Title)).c_str(), nullptr);
                return;
            }
            const QString url = UnescapeText(record.Url);
            if (!IsPageAddress(url))
                return;
            worksheet_write_string(
                worksheet, row, 1, Utf8(WithoutLeadingEquals(record.Title)).c_str(), nullptr);
            // A link formula takes at most 255 characters of address.
            if (url.size() <= 255) {
                const QString formula = u"=HYPERLINK("_s + QuotedForFormula(url) + u","_s
                    + QuotedForFormula(url) + u")"_s;
                worksheet_write_formula_str(
                    worksheet, row, 2, Utf8(formula).c_str(), nullptr, Utf8(url).c_str());
            } else {
                worksheet_write_string(worksheet, row, 2, Utf8(url).c_str(), nullptr);
            }
            worksheet_write_string(
                worksheet, row, 3, Utf8(WithoutLeadingEquals(record.Tags)).c_str(), nullptr);
            worksheet_write_string(
                worksheet, row, 4, record.Spare == u"0"_s ? "公有" : "私有", nullptr);
            ++row;
        });
    }

    void SetError(QString *error, const QString &text)
    {
        if (error)
            *error = text;
    }

} // namespace

std::optional<std::vector<TSheet>> ReadWorkbook(const QString &file)
{
    const TZip zip(file);
    if (!zip.IsOpen())
        return std::nullopt;
    const auto workbook = zip.Entry(u"xl/workbook.xml"_s);
    const auto relations = zip.Entry(u"xl/_rels/workbook.xml.rels"_s);
    if (!workbook || !relations)
        return std::nullopt;
    const QStringList strings
        = SharedStrings(zip.Entry(u"xl/sharedStrings.xml"_s).value_or(QByteArray()));
    std::vector<TSheet> sheets;
    for (const auto &[name, part] : SheetParts(*workbook, *relations)) {
        TSheet sheet = ReadSheet(zip.Entry(part).value_or(QByteArray()), strings);
        sheet.Name = name;
        sheets.push_back(std::move(sheet));
    }
    return sheets;
}

bool WriteWorkbook(const TFavNode &top, const QString &file, int mode, QString *error,
    const std::function<void()> &advance)
{
    if (file.trimmed().isEmpty()) {
        SetError(error, u"no file"_s);
        return false;
    }
    const QString keptName = mode == 2 ? WorkbookBriefSheet : WorkbookWwwSheet;
    TSheet kept;
    if (QFileInfo::exists(file)) {
        const auto sheets = ReadWorkbook(file);
        if (!sheets) {
            SetError(error, u"not a workbook: "_s + file);
            return false;
        }
        for (const TSheet &sheet : *sheets) {
            if (sheet.Name == keptName)
                kept = sheet;
        }
    }

    const QFileInfo target(file);
    QTemporaryFile temporary(target.absolutePath() + u"/."_s + target.fileName() + u"-XXXXXX"_s);
    if (!temporary.open()) {
        SetError(error, u"cannot write in "_s + target.absolutePath());
        return false;
    }
    temporary.close();
    const QByteArray temporaryPath = QFile::encodeName(temporary.fileName());
    lxw_workbook *workbook = workbook_new(temporaryPath.constData());
    if (!workbook) {
        SetError(error, u"cannot create the workbook"_s);
        return false;
    }
    lxw_worksheet *brief = workbook_add_worksheet(workbook, Utf8(WorkbookBriefSheet).c_str());
    lxw_worksheet *www = workbook_add_worksheet(workbook, Utf8(WorkbookWwwSheet).c_str());
    lxw_worksheet *written = mode == 2 ? www : brief;
    CopySheet(mode == 2 ? brief : www, kept);
    WriteExportSheet(written, top, advance);
    worksheet_activate(written);
    const lxw_error closed = workbook_close(workbook);
    if (closed != LXW_NO_ERROR) {
        SetError(error, QString::fromUtf8(lxw_strerror(closed)));
        return false;
    }
    QFile::setPermissions(temporary.fileName(),
        QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    if (::rename(temporaryPath.constData(), QFile::encodeName(file).constData()) != 0) {
        SetError(error, u"cannot replace "_s + file);
        return false;
    }
    temporary.setAutoRemove(false);
    return true;
}

QString DefaultWorkbookFile(const QString &userName)
{
    const QString desktop = RegReadText(RegCurrentUser,
        u"SOFTWARE\\MICROSOFT\\WINDOWS\\CURRENTVERSION\\EXPLORER\\SHELL FOLDERS"_s, u"DESKTOP"_s)
                                .value_or(QString());
    return QString(desktop).replace(u'\\', u'/') + u'/' + SafeFileName(userName) + u".xlsx"_s;
}

int SweepWorkbookLeftovers(const QString &folder)
{
    static const QRegularExpression leftover(QStringLiteral(R"(\..+\.xlsx-[0-9A-Za-z]{6})"));
    return RemoveStaleFiles(folder, leftover);
}

} // namespace pintaro
