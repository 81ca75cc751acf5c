#pragma once

// The spreadsheet of the download: an .xlsx workbook with the sheet "收藏"
// (collected pages) and the sheet "导航" (navigation sites). An export
// replaces the sheet of its kind and keeps the other one as the existing
// workbook has it.

#include "favorites/FavTree.h"

#include <QtCore/QString>
#include <functional>
#include <optional>
#include <vector>

namespace pintaro {

// One cell read back from a workbook.
struct TSheetCell
{
    enum class TType { Text, Number, Boolean, Formula };
    int Row = 0; // from 0
    int Column = 0;
    TType Type = TType::Text;
    QString Text; // text, or the formula's last result
    double Number = 0;
    QString Formula; // without "="
};

struct TSheet
{
    QString Name;
    std::vector<TSheetCell> Cells;
    std::vector<std::pair<int, double>> ColumnWidths; // column from 0, width
};

// The sheets of an existing workbook, in order; std::nullopt when the file
// is not a workbook that can be read.
std::optional<std::vector<TSheet>> ReadWorkbook(const QString &file);

// Writes the chosen nodes of the download tree to the sheet of mode (1
// collected pages, 2 navigation sites) of file: a folder's title in column
// A, an item's title, a link to its URL, description and "公有"/"私有" in
// columns B-E, below the heading row. The workbook is written beside and
// renamed over; an existing file that is not a readable workbook is left
// alone and the write fails. error receives the reason of a failure.
bool WriteWorkbook(const TFavNode &top, const QString &file, int mode, QString *error = nullptr,
    const std::function<void()> &advance = {});

// Removes the hidden half-written workbooks (".name.xlsx-XXXXXX") that an
// export killed in the middle left in folder.
int SweepWorkbookLeftovers(const QString &folder);

// The default file: the desktop folder, the user name and ".xlsx".
QString DefaultWorkbookFile(const QString &userName);

inline const QString WorkbookBriefSheet = QStringLiteral("收藏");
inline const QString WorkbookWwwSheet = QStringLiteral("导航");

} // namespace pintaro
