/*
 * Reads .xlsx workbooks into plain cell lists and writes one export sheet into a workbook without
 * touching its other parts, using libzip for the archive and Qt's XML stream classes for the
 * parts. Reading opens the zip, pairs each sheet name with its part through workbook.xml and its
 * relationships, loads the shared strings once, and parses every sheet against them. Writing
 * starts from the existing file's bytes, or from a fresh two-sheet workbook made by libxlsxwriter,
 * and renders the chosen favorites as standalone sheet XML. TArchive then swaps that sheet into
 * the archive in memory. workbook.xml, the relationships and the content types are patched only
 * when the sheet is new, and the whole result replaces the file in one call.
 */
#include "favorites/Workbook.h"

#include "favorites/ExportWriters.h"
#include "favorites/StoreText.h"
#include "foundation/StanzaText.h"
#include "platform/FileReplace.h"
#include "platform/Registry.h"
#include "platform/StaleFiles.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QHash>
#include <QtCore/QRegularExpression>
#include <QtCore/QTemporaryDir>
#include <QtCore/QXmlStreamReader>
#include <QtCore/QXmlStreamWriter>
#include <list>
#include <xlsxwriter.h>
#include <zip.h>

namespace pintaro {

using namespace Qt::StringLiterals;

namespace {

    // error may be null, so every failure path can report through this without checking first.
    void SetError(QString *error, const QString &text)
    {
        if (error)
            *error = text;
    }

    std::optional<QByteArray> ReadEntry(zip_t *zip, const QString &name)
    {
        zip_stat_t stat;
        const QByteArray path = name.toUtf8();
        // An entry fails when it is missing, when its size is unknown, or when it is larger than
        // 256 MiB, so a damaged or huge archive cannot force an unbounded allocation below.
        if (zip_stat(zip, path.constData(), 0, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE)
            || stat.size > zip_uint64_t(256) * 1024 * 1024)
            return std::nullopt;
        zip_file_t *file = zip_fopen(zip, path.constData(), 0);
        if (!file)
            return std::nullopt;
        // The buffer is sized from the stat, so a short read leaves uninitialized bytes; the count
        // check below rejects that case.
        QByteArray bytes(qsizetype(stat.size), Qt::Uninitialized);
        const zip_int64_t read = zip_fread(file, bytes.data(), stat.size);
        zip_fclose(file);
        if (read != zip_int64_t(stat.size))
            return std::nullopt;
        return bytes;
    }

    // ---------------------------------------------------------------------
    // Reading

    class TZip
    {
    public:
        explicit TZip(const QString &file)
        {
            int error = 0;
            // The libzip error code is dropped; callers learn of failure only through IsOpen.
            m_zip = zip_open(QFile::encodeName(file).constData(), ZIP_RDONLY, &error);
        }
        ~TZip()
        {
            // zip_discard closes a read-only archive without writing anything back.
            if (m_zip)
                zip_discard(m_zip);
        }
        bool IsOpen() const { return m_zip; }

        std::optional<QByteArray> Entry(const QString &name) const
        {
            return ReadEntry(m_zip, name);
        }

    private:
        zip_t *m_zip = nullptr;
    };

    // "AB12" -> column 27, row 11 (both from 0).
    bool ParseCellReference(QStringView reference, int &row, int &column)
    {
        // Up to four letters are read as base-26 digits with A=1, and the result is shifted to
        // base 0. For "AB12": A gives 1, then 1*26+2 = 28, so column 27; the rest "12" gives row
        // 11.
        qsizetype i = 0;
        column = 0;
        while (i < reference.size() && reference.at(i).isLetter() && i < 4)
            column = column * 26 + (reference.at(i++).toUpper().unicode() - u'A' + 1);
        bool ok = false;
        row = reference.mid(i).toInt(&ok) - 1;
        column -= 1;
        // A reference without letters or without a number fails, as does one beyond the sheet
        // limits of 1048576 rows and 16384 columns.
        return ok && i > 0 && row >= 0 && row < 1048576 && column >= 0 && column < 16384;
    }

    // The text of the element the reader stands on, joining every <t>
    // inside it (rich text keeps one <t> per run).
    QString JoinedText(QXmlStreamReader &xml)
    {
        QString text;
        // The loop stops at the end tag with the starting element's name; readElementText consumes
        // each <t> through its own end tag.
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
            // Each <si> is appended in document order, so a list index equals the shared-string
            // index that cells of type "s" store.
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
                // min and max are 1-based and inclusive. The range is kept only when it is within
                // the sheet and spans fewer than 64 columns, so one <col> adds at most 64 widths,
                // each stored at base 0.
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
            // The type and the reference are read while the reader still stands on <c>; after the
            // inner loop advances, these attributes are gone.
            const QString type = xml.attributes().value(QLatin1StringView("t")).toString();
            if (!ParseCellReference(
                    xml.attributes().value(QLatin1StringView("r")), cell.Row, cell.Column))
                continue;
            QString value;
            bool hasValue = false;
            // The inner loop walks the cell's children up to </c>. <f> gives the formula, and <v>
            // or an inline <is> gives the value, with rich runs joined.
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
                // An index that is not a number, or that lies outside the shared strings, leaves
                // the text empty.
                cell.Text = ok ? strings.value(index) : QString();
            } else if (type == u"b"_s) {
                cell.Type = TSheetCell::TType::Boolean;
                // Boolean cells store 0 or 1 in Number and keep Text empty.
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
            // A formula overrides the type but keeps the Text or Number already taken from the
            // cached value.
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
                // Targets are relative to xl/ unless they start with '/', which makes them
                // relative to the archive root. For example, "worksheets/sheet1.xml" becomes
                // "xl/worksheets/sheet1.xml".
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
            // The relationship id attribute carries a namespace prefix that differs between files,
            // so it is matched by local name alone.
            for (const QXmlStreamAttribute &attribute : xml.attributes()) {
                if (attribute.name() == u"id")
                    id = attribute.value().toString();
            }
            // A sheet whose id has no relationship gets an empty part; reading it later fails, and
            // the sheet comes out with no cells.
            sheets.emplace_back(
                xml.attributes().value(QLatin1StringView("name")).toString(), targets.value(id));
        }
        return sheets;
    }

    // ---------------------------------------------------------------------
    // Writing
    //
    // The export sheet is written as its own XML part and put into the
    // workbook's zip in place of the sheet of that name (or beside the
    // others when there is none). Every other part stays as the program
    // that made the workbook wrote it: the user's other sheets, their
    // styles, shared strings, pictures and names. The sheet holds its
    // texts inline and uses no style, so it needs nothing from the parts
    // around it.

    QString WithoutLeadingEquals(const QString &text)
    {
        // Only one leading '=' is removed: "==a" becomes "=a".
        return text.startsWith(u'=') ? text.mid(1) : text;
    }

    QString QuotedForFormula(const QString &text)
    {
        // Embedded quotes are doubled as formulas require: ab"c becomes "ab""c".
        return u'"' + QString(text).replace(u"\""_s, u"\"\""_s) + u'"';
    }

    // Characters XML 1.0 cannot carry are left out.
    QString XmlSafe(const QString &text)
    {
        QString out;
        out.reserve(text.size());
        for (qsizetype i = 0; i < text.size(); ++i) {
            const QChar c = text.at(i);
            // A high surrogate followed by a low one is copied as a pair. Lone surrogates, U+FFFE,
            // U+FFFF and controls below U+0020 other than tab, LF and CR are dropped, so "a\x01b"
            // becomes "ab".
            if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
                out += c;
                out += text.at(++i);
                continue;
            }
            const char16_t u = c.unicode();
            if (c.isSurrogate() || u == 0xFFFE || u == 0xFFFF
                || (u < 0x20 && u != u'\t' && u != u'\n' && u != u'\r'))
                continue;
            out += c;
        }
        return out;
    }

    class TSheetXml
    {
    public:
        // The writer appends into m_bytes, which is declared before m_xml and so is constructed
        // first.
        TSheetXml()
            : m_xml(&m_bytes)
        {
            m_xml.writeStartDocument(u"1.0"_s, true);
            m_xml.writeStartElement(u"worksheet"_s);
            m_xml.writeDefaultNamespace(
                u"http://schemas.openxmlformats.org/spreadsheetml/2006/main"_s);
        }

        // Columns must be called exactly once, before any cell, because it also opens <sheetData>,
        // inside which the cells go. Widths are written as one-column ranges, 1-based.
        void Columns(std::initializer_list<std::pair<int, double>> widths)
        {
            m_xml.writeStartElement(u"cols"_s);
            for (const auto &[column, width] : widths) {
                m_xml.writeEmptyElement(u"col"_s);
                m_xml.writeAttribute(u"min"_s, QString::number(column + 1));
                m_xml.writeAttribute(u"max"_s, QString::number(column + 1));
                m_xml.writeAttribute(u"width"_s, QString::number(width));
                m_xml.writeAttribute(u"customWidth"_s, u"1"_s);
            }
            m_xml.writeEndElement();
            m_xml.writeStartElement(u"sheetData"_s);
        }

        void Text(int row, int column, const QString &text)
        {
            // Inline strings keep the text in the sheet itself, so no shared-string part has to
            // change; xml:space="preserve" keeps leading and trailing spaces.
            StartCell(row, column, u"inlineStr"_s);
            m_xml.writeStartElement(u"is"_s);
            m_xml.writeStartElement(u"t"_s);
            m_xml.writeAttribute(u"xml:space"_s, u"preserve"_s);
            m_xml.writeCharacters(XmlSafe(text));
            m_xml.writeEndElement();
            m_xml.writeEndElement();
            m_xml.writeEndElement();
        }

        // formula without "=", shown as result until the sheet is computed.
        void Formula(int row, int column, const QString &formula, const QString &result)
        {
            // Type "str" with a cached <v> lets a reader that does not compute formulas still show
            // the result.
            StartCell(row, column, u"str"_s);
            m_xml.writeTextElement(u"f"_s, XmlSafe(formula));
            m_xml.writeTextElement(u"v"_s, XmlSafe(result));
            m_xml.writeEndElement();
        }

        QByteArray Finish()
        {
            // A row is still open only if any cell was written.
            if (m_row >= 0)
                m_xml.writeEndElement(); // row
            m_xml.writeEndElement(); // sheetData
            m_xml.writeEndElement(); // worksheet
            m_xml.writeEndDocument();
            return m_bytes;
        }

    private:
        void StartCell(int row, int column, const QString &type)
        {
            // A new <row> opens whenever the row differs from the open one, so cells must come row
            // by row in rising order or duplicate rows result.
            if (row != m_row) {
                if (m_row >= 0)
                    m_xml.writeEndElement();
                m_xml.writeStartElement(u"row"_s);
                m_xml.writeAttribute(u"r"_s, QString::number(row + 1));
                m_row = row;
            }
            m_xml.writeStartElement(u"c"_s);
            // The column letter is one character, which covers the columns 0-4 that the export
            // writes.
            m_xml.writeAttribute(u"r"_s, QChar(u'A' + column) + QString::number(row + 1));
            m_xml.writeAttribute(u"t"_s, type);
        }

        QByteArray m_bytes;
        QXmlStreamWriter m_xml;
        int m_row = -1;
    };

    QByteArray ExportSheet(const TFavNode &top, const std::function<void()> &advance)
    {
        TSheetXml sheet;
        // Widths go to columns B, C and D; A and E keep the default width.
        sheet.Columns({ { 1, 30 }, { 2, 50 }, { 3, 20 } });
        static const char16_t *const headings[] = { u"分类", u"标题", u"URL", u"关键字", u"属性" };
        for (int column = 0; column < 5; ++column)
            sheet.Text(0, column, QString::fromUtf16(headings[column]));
        int row = 1;
        // advance runs for every node visited, chosen or not, so progress counts all nodes below
        // top. Only chosen folders and chosen items with a page address take a row.
        ForEachBelow(top, [&](const TFavNode &node) {
            if (advance)
                advance();
            if (!node.Chosen())
                return;
            const Rrd_Node &record = node.Record;
            if (node.NodeKind == TFavNodeKind::Folder) {
                // A folder uses a row of its own with only column A filled, and the items below it
                // follow on the next rows.
                sheet.Text(row++, 0, WithoutLeadingEquals(record.Title));
                return;
            }
            const QString url = ServiceText(record.Url);
            // Items whose service text is not a page address are skipped without using a row.
            if (!IsPageAddress(url))
                return;
            sheet.Text(row, 1, WithoutLeadingEquals(record.Title));
            // A link formula takes at most 255 characters of address.
            if (url.size() <= 255)
                sheet.Formula(row, 2,
                    u"HYPERLINK("_s + QuotedForFormula(url) + u","_s + QuotedForFormula(url)
                        + u")"_s,
                    url);
            else
                sheet.Text(row, 2, url);
            sheet.Text(row, 3, WithoutLeadingEquals(record.Tags));
            // Any value of Spare other than "0" gives the second label.
            sheet.Text(row, 4, record.Spare == u"0"_s ? u"公有"_s : u"私有"_s);
            // row advances only after a complete item, so skipped items leave no gaps.
            ++row;
        });
        return sheet.Finish();
    }

    // An empty workbook with the two sheets of the download, in their
    // order; empty when it could not be made.
    QByteArray EmptyWorkbook(QString *error)
    {
        // libxlsxwriter writes only to a file, so the workbook is made in a temporary folder and
        // read back; the folder is removed when it goes out of scope.
        QTemporaryDir folder;
        const QByteArray path = QFile::encodeName(folder.filePath(u"new.xlsx"_s));
        lxw_workbook *workbook = folder.isValid() ? workbook_new(path.constData()) : nullptr;
        if (!workbook) {
            SetError(error, u"cannot create the workbook"_s);
            return {};
        }
        // The brief sheet is added first, so the two sheets always keep this order in a new file.
        workbook_add_worksheet(workbook, WorkbookBriefSheet.toUtf8().constData());
        workbook_add_worksheet(workbook, WorkbookWwwSheet.toUtf8().constData());
        const lxw_error closed = workbook_close(workbook);
        if (closed != LXW_NO_ERROR) {
            SetError(error, QString::fromUtf8(lxw_strerror(closed)));
            return {};
        }
        return ReadWholeFile(folder.filePath(u"new.xlsx"_s));
    }

    QByteArray XmlEscaped(const QString &text)
    {
        // toHtmlEscaped also escapes '"', which keeps the name valid inside the double-quoted
        // attribute it is put into.
        return text.toHtmlEscaped().toUtf8();
    }

    // Puts markup in front of the closing tag of element (with whatever
    // prefix the document gives it); false when there is no such tag.
    bool InsertBeforeClosing(QByteArray &document, const char *element, const QByteArray &markup)
    {
        // The optional group captures a namespace prefix such as "x:" so that prefixed documents
        // match too.
        const QRegularExpression closing(
            u"</([A-Za-z_][\\w.-]*:)?"_s + QLatin1StringView(element) + u"\\s*>"_s);
        const QString text = QString::fromUtf8(document);
        QRegularExpressionMatch last;
        // The last closing tag is used, so the markup lands at the end of the outermost element's
        // list.
        for (const QRegularExpressionMatch &match : closing.globalMatch(text))
            last = match;
        if (!last.hasMatch())
            return false;
        const QString prefix = last.captured(1);
        QString with = QString::fromUtf8(markup);
        // Every '<' in markup gets the prefix, so "<sheet" becomes "<x:sheet" when the document
        // writes "</x:sheets>". The markup passed in holds one element.
        if (!prefix.isEmpty())
            with.replace(u"<"_s, u'<' + prefix);
        document
            = (text.left(last.capturedStart()) + with + text.mid(last.capturedStart())).toUtf8();
        return true;
    }

    // Drops the elements of document that mention part.
    void DropMentions(QByteArray &document, const char *element, const QString &part)
    {
        // Only self-closing elements whose attributes contain part are removed, for example
        // <Override PartName="/xl/calcChain.xml" .../>.
        const QRegularExpression mention(u"<([A-Za-z_][\\w.-]*:)?"_s + QLatin1StringView(element)
            + u"\\b[^>]*"_s + QRegularExpression::escape(part) + u"[^>]*/>"_s);
        document = QString::fromUtf8(document).remove(mention).toUtf8();
    }

    // The zip archive of a workbook, changed in memory.
    class TArchive
    {
    public:
        explicit TArchive(const QByteArray &bytes)
            : m_bytes(bytes)
        {
            zip_error_t error;
            zip_error_init(&error);
            // The buffer source reads m_bytes without copying it, so m_bytes must outlive the
            // source.
            m_source = zip_source_buffer_create(
                m_bytes.constData(), zip_uint64_t(m_bytes.size()), 0, &error);
            if (m_source) {
                // The extra reference keeps the source alive through zip_close, so Close can read
                // the rewritten archive back out of it; the destructor drops that reference.
                zip_source_keep(m_source);
                m_zip = zip_open_from_source(m_source, 0, &error);
            }
            zip_error_fini(&error);
        }
        ~TArchive()
        {
            if (m_zip)
                zip_discard(m_zip);
            if (m_source)
                zip_source_free(m_source);
        }
        TArchive(const TArchive &) = delete;
        TArchive &operator=(const TArchive &) = delete;

        bool IsOpen() const { return m_zip; }
        bool Has(const QString &name) const
        {
            return zip_name_locate(m_zip, name.toUtf8().constData(), 0) >= 0;
        }
        std::optional<QByteArray> Entry(const QString &name) const
        {
            return ReadEntry(m_zip, name);
        }
        // Adds or replaces the part name.
        bool Put(const QString &name, const QByteArray &bytes)
        {
            // libzip reads added buffers only when the archive is closed. std::list never moves
            // its elements, so every earlier buffer stays valid until Close.
            m_kept.push_back(bytes);
            zip_source_t *source = zip_source_buffer(
                m_zip, m_kept.back().constData(), zip_uint64_t(m_kept.back().size()), 0);
            if (!source)
                return false;
            // ZIP_FL_OVERWRITE replaces an entry of the same name, which is how an existing sheet
            // is swapped out.
            if (zip_file_add(
                    m_zip, name.toUtf8().constData(), source, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8)
                < 0) {
                zip_source_free(source);
                return false;
            }
            return true;
        }
        void Drop(const QString &name)
        {
            const zip_int64_t index = zip_name_locate(m_zip, name.toUtf8().constData(), 0);
            if (index >= 0)
                zip_delete(m_zip, zip_uint64_t(index));
        }
        // Writes the changes and returns the new archive; empty on failure.
        QByteArray Close()
        {
            // Closing writes all changes into the buffer source. m_zip is cleared only on success,
            // so the destructor still discards after a failed close.
            if (zip_close(m_zip) != 0)
                return {};
            m_zip = nullptr;
            QByteArray out;
            if (zip_source_open(m_source) != 0)
                return {};
            char chunk[65536];
            zip_int64_t read = 0;
            // The whole rewritten archive is copied out in 64 KiB chunks; a negative read is an
            // error, and the result is then empty.
            while ((read = zip_source_read(m_source, chunk, sizeof chunk)) > 0)
                out.append(chunk, qsizetype(read));
            zip_source_close(m_source);
            return read < 0 ? QByteArray() : out;
        }

    private:
        QByteArray m_bytes;
        std::list<QByteArray> m_kept;
        zip_source_t *m_source = nullptr;
        zip_t *m_zip = nullptr;
    };

    // The workbook with sheet in place of the sheet named name, or with
    // sheet added after the others; empty (and error set) on failure.
    QByteArray WithSheet(const QByteArray &workbookBytes, const QString &name,
        const QByteArray &sheet, QString *error)
    {
        TArchive archive(workbookBytes);
        // workbook.xml, its relationships and the content types must all exist; relations and
        // types are copies that get edited and put back below.
        const auto workbook = archive.IsOpen() ? archive.Entry(u"xl/workbook.xml"_s) : std::nullopt;
        const QString relationsPart = u"xl/_rels/workbook.xml.rels"_s;
        const QString typesPart = u"[Content_Types].xml"_s;
        auto relations = archive.IsOpen() ? archive.Entry(relationsPart) : std::nullopt;
        auto types = archive.IsOpen() ? archive.Entry(typesPart) : std::nullopt;
        if (!workbook || !relations || !types) {
            SetError(error, u"not a workbook"_s);
            return {};
        }
        QString part;
        // If several sheets share the name, the last one wins.
        for (const auto &[sheetName, sheetPart] : SheetParts(*workbook, *relations)) {
            if (sheetName == name)
                part = sheetPart;
        }
        if (part.isEmpty()) {
            // The new part takes the first free number: with sheet1.xml and sheet2.xml present it
            // becomes xl/worksheets/sheet3.xml.
            int number = 1;
            while (archive.Has(u"xl/worksheets/sheet%1.xml"_s.arg(number)))
                ++number;
            part = u"xl/worksheets/sheet%1.xml"_s.arg(number);
            QString id = u"rIdExport"_s;
            // Tries rIdExport, then rIdExport2, rIdExport3 and so on until the id text appears
            // nowhere in the relationships.
            for (int n = 2; relations->contains((u"Id=\""_s + id + u'"').toUtf8()); ++n)
                id = u"rIdExport%1"_s.arg(n);
            int sheetId = 0;
            const QRegularExpression ids(u"sheetId=\"(\\d+)\""_s);
            for (const QRegularExpressionMatch &match :
                ids.globalMatch(QString::fromUtf8(*workbook)))
                sheetId = std::max(sheetId, match.captured(1).toInt());
            QByteArray newWorkbook = *workbook;
            // The r-namespace is declared on the new element itself under its own prefix, so the
            // markup does not depend on the prefixes the workbook declares. The relationship
            // target drops "xl/" because relationship targets are relative to xl/.
            const bool added
                = InsertBeforeClosing(newWorkbook, "sheets",
                      "<sheet xmlns:er=\"http://schemas.openxmlformats.org/"
                      "officeDocument/2006/relationships\" name=\""
                          + XmlEscaped(name) + "\" sheetId=\"" + QByteArray::number(sheetId + 1)
                          + "\" er:id=\"" + id.toUtf8() + "\"/>")
                && InsertBeforeClosing(*relations, "Relationships",
                    "<Relationship Id=\"" + id.toUtf8()
                        + "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                          "relationships/worksheet\" Target=\""
                        + part.mid(3).toUtf8() + "\"/>")
                && InsertBeforeClosing(*types, "Types",
                    "<Override PartName=\"/" + part.toUtf8()
                        + "\" ContentType=\"application/vnd.openxmlformats-officedocument."
                          "spreadsheetml.worksheet+xml\"/>");
            // Only workbook.xml is stored here; the edited relations and types are stored below
            // together with the sheet, so both paths write them.
            if (!added || !archive.Put(u"xl/workbook.xml"_s, newWorkbook)) {
                SetError(error, u"the workbook's parts cannot be read"_s);
                return {};
            }
        }
        // The order of computation names cells of the sheet being replaced;
        // a spreadsheet program builds it again when it is missing.
        if (archive.Has(u"xl/calcChain.xml"_s)) {
            // The part, its relationship and its content-type override are all removed, so no
            // reference to the missing part is left behind.
            archive.Drop(u"xl/calcChain.xml"_s);
            DropMentions(*relations, "Relationship", u"calcChain.xml"_s);
            DropMentions(*types, "Override", u"/xl/calcChain.xml"_s);
        }
        // The sheet is put after any new-sheet edits; ZIP_FL_OVERWRITE makes this a replacement
        // when the part already existed.
        if (!archive.Put(part, sheet) || !archive.Put(relationsPart, *relations)
            || !archive.Put(typesPart, *types)) {
            SetError(error, u"the workbook cannot be changed"_s);
            return {};
        }
        QByteArray out = archive.Close();
        if (out.isEmpty())
            SetError(error, u"the workbook cannot be written"_s);
        return out;
    }

} // namespace

std::optional<std::vector<TSheet>> ReadWorkbook(const QString &file)
{
    // The file is opened read-only and closed without writing when zip goes out of scope.
    const TZip zip(file);
    if (!zip.IsOpen())
        return std::nullopt;
    const auto workbook = zip.Entry(u"xl/workbook.xml"_s);
    const auto relations = zip.Entry(u"xl/_rels/workbook.xml.rels"_s);
    if (!workbook || !relations)
        return std::nullopt;
    // A workbook without shared strings is valid; the empty list then turns every "s" cell into
    // empty text.
    const QStringList strings
        = SharedStrings(zip.Entry(u"xl/sharedStrings.xml"_s).value_or(QByteArray()));
    std::vector<TSheet> sheets;
    for (const auto &[name, part] : SheetParts(*workbook, *relations)) {
        // A sheet whose part is missing or unreadable still appears, named but with no cells, so
        // sheet order and count follow workbook.xml.
        TSheet sheet = ReadSheet(zip.Entry(part).value_or(QByteArray()), strings);
        sheet.Name = name;
        sheets.push_back(std::move(sheet));
    }
    return sheets;
}

bool WriteWorkbook(const TFavNode &top, const QString &file, int mode, QString *error,
    const std::function<void()> &advance)
{
    // A blank or whitespace-only name fails before any file access.
    if (file.trimmed().isEmpty()) {
        SetError(error, u"no file"_s);
        return false;
    }
    QByteArray existing;
    if (QFileInfo::exists(file)) {
        existing = ReadWholeFile(file);
        // The existing file is parsed as a check before the write, so a file that is not a
        // readable workbook is never replaced.
        if (!ReadWorkbook(file)) {
            SetError(error, u"not a workbook: "_s + file);
            return false;
        }
    } else {
        existing = EmptyWorkbook(error);
        if (existing.isEmpty())
            return false;
    }
    const QByteArray written = WithSheet(existing,
        mode == 2 ? WorkbookWwwSheet : WorkbookBriefSheet, ExportSheet(top, advance), error);
    if (written.isEmpty())
        return false;
    if (!ReplaceFileContents(file, written)) {
        SetError(error, u"cannot replace "_s + file);
        return false;
    }
    return true;
}

QString DefaultWorkbookFile(const QString &userName)
{
    const QString desktop = RegReadText(RegCurrentUser,
        u"SOFTWARE\\MICROSOFT\\WINDOWS\\CURRENTVERSION\\EXPLORER\\SHELL FOLDERS"_s, u"DESKTOP"_s)
                                .value_or(QString());
    // A missing registry value gives an empty folder, and the result is then "/name.xlsx".
    // Backslashes become forward slashes for Qt.
    return QString(desktop).replace(u'\\', u'/') + u'/' + SafeFileName(userName) + u".xlsx"_s;
}

int SweepWorkbookLeftovers(const QString &folder)
{
    // Hidden ".name.xlsx-XXXXXX" of earlier versions, and the checked
    // replace's own "name.xlsx.XXXXXX".
    static const QRegularExpression leftover(
        QStringLiteral(R"(\..+\.xlsx-[0-9A-Za-z]{6}|.+\.xlsx\.[0-9A-Za-z]{6})"));
    // Examples of names the pattern matches: ".a.xlsx-Ab12Cd" and "a.xlsx.Ab12Cd", each with a
    // six-character alphanumeric tail.
    return RemoveStaleFiles(folder, leftover);
}

} // namespace pintaro
