#pragma once
// modPropertyCatalogue: the property catalogue as data — one row per property of
// the page and of each control model class that the property grid shows and that
// loading a panel writes back into its models. Rows are keyed "class.property"
// ("clsCtrlLabel.Caption"); keys compare without regard to letter case, so the
// chart's members chartType and seriesType find their rows ChartType and
// SeriesType. The table is fixed at compile time; texts are fetched by number in
// the language of the string table in use when asked.
#include "properties/clsPropertyGridItems.h"
#include <QString>
#include <QStringList>
#include <vector>

namespace qv {

// Editor kinds of dialog-edited rows (type 9).
enum : qint32 { CATALOGUE_TAG_PICTURE = 1, CATALOGUE_TAG_COLOR = 3, CATALOGUE_TAG_FONT = 4, CATALOGUE_TAG_VALUE = 5 };

struct clsCatalogueRow {
    const char* strKey;   // "class.property"
    qint32 lTypeID;       // 1 read-only, 2 text, 3 yes/no, 4 whole, 6 real, 7 list, 9 dialog
    qint32 lDescription;  // text number of the help text; 0 for the one fixed text
    qint32 lListFirst;    // type 7: the list texts are these numbers, in order
    qint32 lListLast;
    qint32 lTag;          // type 9: editor kind, else 0
};

// Every row, pages first, then the kinds in kind order, each in its listed order.
const std::vector<clsCatalogueRow>& PropertyCatalogueRows();
// The row of property strProperty of class strClass; null when there is none.
const clsCatalogueRow* FindCatalogueRow(const QString& strClass, const QString& strProperty);
// The help text of a row in the language in use.
QString CatalogueDescription(const clsCatalogueRow& row);
// The list texts of a type 7 row (position k holds the text beginning "k - ").
QStringList CatalogueListTexts(const clsCatalogueRow& row);

// Clears colPropertiesInfo and fills it with every row of the table, in table
// order, its texts fetched now in the language in use: Caption is the key,
// Description the help text, Contents the list texts (type 7), Tag the editor kind
// (type 9). Value and Text stay empty. Built once by the main window at start-up.
void InitPropertiesInfo(clsPropertyGridItems& colPropertiesInfo);

} // namespace qv
