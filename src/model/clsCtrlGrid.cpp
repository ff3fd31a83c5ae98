/*
 * Describes the grid's properties, pushes its stored sizes, colours and font to the live grid on
 * set-up, and in run mode turns list and array values into labels, sizes and cell texts. Each
 * run-time step reads the live grid's Rows, Cols, FixedRows and FixedCols through LiveLong, which
 * falls back to 0, so a grid whose sizes cannot be read gets no labels, sizes or cells written.
 * SetStartCell and SetEndCell set the area that FillCells fills and AreaTexts reads, so they must
 * come before Text to take effect there.
 */
#include "model/clsCtrlGrid.h"
#include "platform/modVariant.h"

namespace qv {

namespace {
QString CellName(const char* base, qint64 row, qint64 col) {
    // CellName("TextMatrix", 2, 3) gives "TextMatrix(2,3)".
    return QStringLiteral("%1(%2,%3)").arg(QLatin1String(base)).arg(row).arg(col);
}

QVariantList ElementsOf(const QVariant& v) {
    // A string list becomes one element per string; any other value goes through toList, which
    // gives an empty list for a value Qt cannot convert.
    if (v.typeId() == QMetaType::QStringList) {
        QVariantList l;
        for (const QString& s : v.toStringList()) l << s;
        return l;
    }
    return v.toList();
}
} // namespace

const clsTypeInfo& clsCtrlGrid::TypeInfo() const {
    // Built once on the first call and shared by every grid.
    static const clsTypeInfo info = [] {
        using G = clsCtrlGrid;
        clsTypeBuilder<G> b(QStringLiteral("clsCtrlGrid"));
        AddCtrlCommonHead(b);
        b.Property("Cols", &G::Cols, &G::SetCols);
        b.Property("Rows", &G::Rows, &G::SetRows);
        b.Property("FixedCols", &G::FixedCols, &G::SetFixedCols);
        b.Property("FixedRows", &G::FixedRows, &G::SetFixedRows);
        b.Property("ColLabels", &G::ColLabels, &G::SetColLabels);
        b.Property("RowLabels", &G::RowLabels, &G::SetRowLabels);
        b.Property("MergeCells", &G::MergeCells, &G::SetMergeCells);
        AddCtrlFont(b);
        b.Property("SetStartCell", &G::SetStartCell, &G::SetSetStartCell);
        b.Property("SetEndCell", &G::SetEndCell, &G::SetSetEndCell);
        b.Property("Text", &G::Text, &G::SetText);
        b.Property("ColsWidth", &G::ColsWidth, &G::SetColsWidth);
        b.Property("RowsHeight", &G::RowsHeight, &G::SetRowsHeight);
        b.Property("BackColor", &G::BackColor, &G::SetBackColor);
        b.Property("BackColorBkg", &G::BackColorBkg, &G::SetBackColorBkg);
        b.Property("BackColorFixed", &G::BackColorFixed, &G::SetBackColorFixed);
        b.Property("BackColorSel", &G::BackColorSel, &G::SetBackColorSel);
        b.Property("ForeColor", &G::ForeColor, &G::SetForeColor);
        b.Property("ForeColorFixed", &G::ForeColorFixed, &G::SetForeColorFixed);
        b.Property("ForeColorSel", &G::ForeColorSel, &G::SetForeColorSel);
        b.Property("GridColor", &G::GridColor, &G::SetGridColor);
        b.Property("GridColorFixed", &G::GridColorFixed, &G::SetGridColorFixed);
        b.Property("Redraw", &G::Redraw, &G::SetRedraw);
        AddCtrlEnabled(b);
        AddCtrlVisible(b);
        AddCtrlAutoUpdate(b);
        AddCtrlGeometry(b);
        return b.Build();
    }();
    return info;
}

// ---------------------------------------------------------------- design time

void clsCtrlGrid::SetGridColor(const QString& v) {
    // The text is stored before it is checked, so a colour part that fails to read is still kept
    // while TypeMismatch is thrown; an empty value part leaves the live grid untouched.
    m_strGridColor = v;
    ILiveControl* lc = Live();
    if (!lc) return;
    const QString part = qv::SplitPropertyPart(v);
    if (part.isEmpty()) return;
    qint32 color = 0;
    if (!TryReadColor(part, color)) throw clsError::TypeMismatch();
    ApplyValue(lc, "GridColor", color); // a colour the grid refuses is ignored, as the initial one is
}

bool clsCtrlGrid::SetPropertiesToCtrl(QWidget* objCtrl) {
    ILiveControl* lc = AsLiveControl(objCtrl);
    // A newly added grid gets 3 by 3 cells with one fixed row and one fixed column before the live
    // control is checked.
    if (AddType() == ADDTYPE_NEW) {
        m_strCols = QStringLiteral("3");
        m_strRows = QStringLiteral("3");
        m_strFixedCols = QStringLiteral("1");
        m_strFixedRows = QStringLiteral("1");
    }
    if (!lc) return false;
    // Labels, sizes, the selected area and cell texts are not pushed here; they take effect only
    // in run mode.
    ApplyWholeText(lc, "Cols", m_strCols);
    ApplyWholeText(lc, "Rows", m_strRows);
    ApplyWholeText(lc, "FixedCols", m_strFixedCols);
    ApplyWholeText(lc, "FixedRows", m_strFixedRows);
    ApplyValue(lc, "MergeCells", m_lMergeCells);
    ApplyColor(lc, "BackColor", m_strBackColor);
    ApplyColor(lc, "BackColorBkg", m_strBackColorBkg);
    ApplyColor(lc, "BackColorFixed", m_strBackColorFixed);
    ApplyColor(lc, "BackColorSel", m_strBackColorSel);
    ApplyColor(lc, "ForeColor", m_strForeColor);
    ApplyColor(lc, "ForeColorFixed", m_strForeColorFixed);
    ApplyColor(lc, "ForeColorSel", m_strForeColorSel);
    ApplyColor(lc, "GridColor", m_strGridColor);
    ApplyColor(lc, "GridColorFixed", m_strGridColorFixed);
    SetFontToCtrl(objCtrl, FontText());
    ApplyGeometry(lc);
    return true;
}

// ---------------------------------------------------------------- run time

qint32 clsCtrlGrid::LiveLong(ILiveControl* lc, const char* liveName, qint32 fallback) const {
    try {
        // Any std::exception from reading or converting the property yields fallback instead.
        return CLng(lc->GetProp(QString::fromLatin1(liveName)));
    } catch (const std::exception&) {
        return fallback;
    }
}

QList<std::optional<QString>> clsCtrlGrid::BarList(const QVariant& v, qsizetype limit) {
    QList<std::optional<QString>> items;
    // A limit of zero or less yields no items, so a grid without target cells never walks the
    // value.
    if (limit <= 0) return items;
    if (IsArrayVariant(v)) {
        const QVariantList elements = ElementsOf(v);
        // An element that is no text gives an empty slot, keeping later elements at their
        // positions.
        for (qsizetype i = 0; i < elements.size() && i < limit; ++i) {
            QString t;
            if (TryVariantToText(elements[i], t)) items << t;
            else items << std::nullopt;
        }
        return items;
    }
    QString text;
    if (!TryVariantToText(v, text) || text.isEmpty()) return items;
    // Walk the text instead of splitting it whole: only the pieces that can be used
    // are made.
    qsizetype from = 0;
    // Example: "a|b|c" with limit 2 gives a and b; with limit 5 it gives a, b and c. "|" gives two
    // empty items, since the piece after the last bar is taken too.
    while (items.size() < limit) {
        const qsizetype bar = text.indexOf(QLatin1Char('|'), from);
        items << text.mid(from, bar < 0 ? -1 : bar - from);
        if (bar < 0) break;
        from = bar + 1;
    }
    return items;
}

bool clsCtrlGrid::ReadCell(const QVariant& v, qint32& row, qint32& col) const {
    ILiveControl* lc = Live();
    if (!lc) return false;
    if (IsArrayVariant(v)) {
        const QVariantList e = ElementsOf(v);
        // An array needs at least two elements: the first is the row, the second the column; any
        // more are ignored.
        if (e.size() < 2) return false;
        return TryVariantToLong(e[0], row) && TryVariantToLong(e[1], col);
    }
    QString text;
    if (!TryVariantToText(v, text)) return false;
    const qsizetype colon = text.indexOf(QLatin1Char(':'));
    const QString first = colon < 0 ? text : text.left(colon);
    qint32 n = 0;
    double d = 0;
    // A text is read as "row:column". A numeric part must read as a strict whole number or the
    // cell is refused; a part that is not numeric, or a missing column, falls back to the live
    // FixedRows or FixedCols. With one fixed row and column, "2:3" gives (2,3), "x:4" gives (1,4)
    // and "5" gives (5,1).
    if (TryParseNumber(first, d)) {
        if (!TryReadStrictLong(first, n)) return false; // numeric but out of range: the step fails
        row = n;
    } else {
        row = LiveLong(lc, "FixedRows", 0);
    }
    if (colon >= 0) {
        // Only the text between the first and second colon is read; anything after a second colon
        // is ignored.
        const QString second = text.mid(colon + 1).section(QLatin1Char(':'), 0, 0);
        if (TryParseNumber(second, d)) {
            if (!TryReadStrictLong(second, n)) return false;
            col = n;
            return true;
        }
    }
    col = LiveLong(lc, "FixedCols", 0);
    return true;
}

void clsCtrlGrid::FillLabels(const QVariant& v, bool columnLabels) {
    ILiveControl* lc = Live();
    if (!lc) return;
    const qint64 rows = LiveLong(lc, "Rows", 0), cols = LiveLong(lc, "Cols", 0);
    const qint64 fixedRows = LiveLong(lc, "FixedRows", 0), fixedCols = LiveLong(lc, "FixedCols", 0);
    // Column labels fill the fixed rows across all columns; row labels fill the rows below them
    // across the fixed columns, row by row. With 5 rows, 4 columns and one fixed row and column,
    // column labels go to cells (0,0) to (0,3) and row labels to (1,0) to (4,0).
    const qint64 r0 = columnLabels ? 0 : fixedRows, r1 = columnLabels ? fixedRows : rows;
    const qint64 c1 = columnLabels ? cols : fixedCols;
    // Negative spans count as zero, so the product, and with it the list limit, is never negative.
    const qint64 cells = qMax<qint64>(0, r1 - r0) * qMax<qint64>(0, c1);
    const auto list = BarList(v, static_cast<qsizetype>(cells));
    if (list.isEmpty()) return;
    qsizetype k = 0;
    for (qint64 r = r0; r < r1; ++r) {
        for (qint64 c = 0; c < c1; ++c) {
            if (k >= list.size()) return;
            const std::optional<QString>& t = list[k++];
            if (t) ApplyValue(lc, CellName("TextMatrix", r, c).toLatin1().constData(), *t);
        }
    }
}

void clsCtrlGrid::FillSizes(const QVariant& v, bool widths) {
    ILiveControl* lc = Live();
    if (!lc) return;
    const qint32 count = LiveLong(lc, widths ? "Cols" : "Rows", 0);
    // At least two items are made so the second can be tested for "%", even for a grid with one
    // row or column.
    const auto list = BarList(v, qMax<qsizetype>(count, 2));
    if (list.isEmpty()) return;
    // One item, or "%" as the second, gives every row or column the first size. Otherwise item i
    // sets index i, and an item that is missing or not a strict whole number repeats the previous
    // size (0 at first): "100|x|200" gives 100, 100, 200.
    const bool same = list.size() == 1 || list[1] == QLatin1String("%");
    const QString name = QLatin1String(widths ? "ColWidth(%1)" : "RowHeight(%1)");
    qint32 size = 0;
    for (qint32 i = 0; i < count; ++i) {
        const qsizetype k = same ? 0 : i;
        qint32 n = 0;
        if (k < list.size() && list[k] && TryReadStrictLong(*list[k], n)) size = n;
        ApplyValue(lc, name.arg(i).toLatin1().constData(), size);
    }
}

void clsCtrlGrid::FillCells(const QVariant& v) {
    ILiveControl* lc = Live();
    if (!lc || !IsArrayVariant(v)) return;
    const QVariantList outer = ElementsOf(v);
    if (outer.isEmpty()) return;
    // Only an array of arrays is taken; a single element that is not an array stops the whole
    // write.
    for (const QVariant& row : outer)
        if (!IsArrayVariant(row)) return; // one-dimensional: no cell is written
    const qint64 rows = LiveLong(lc, "Rows", 0), cols = LiveLong(lc, "Cols", 0);
    // Writing starts no higher or further left than the first non-fixed cell, so fixed cells are
    // never written here. With start (0,0), end (2,5) and a 3 by 3 grid with one fixed row and
    // column, rows 1 and 2 and columns 1 and 2 are written.
    const qint64 r0 = qMax<qint64>(m_lStartRow, LiveLong(lc, "FixedRows", 0));
    const qint64 c0 = qMax<qint64>(m_lStartCol, LiveLong(lc, "FixedCols", 0));
    for (qint64 j = 0; j < outer.size(); ++j) {
        const qint64 r = r0 + j;
        if (r > m_lEndRow || r >= rows) break;
        const QVariantList cells = ElementsOf(outer[j]);
        for (qint64 k = 0; k < cells.size(); ++k) {
            const qint64 c = c0 + k;
            if (c > m_lEndCol || c >= cols) break;
            QString t;
            // An element that is no text is skipped, but the next element still goes to the next
            // column.
            if (TryVariantToText(cells[k], t)) ApplyValue(lc, CellName("TextMatrix", r, c).toLatin1().constData(), t);
        }
    }
}

QStringList clsCtrlGrid::AreaTexts() const {
    ILiveControl* lc = RequireLive();
    const qint64 rows = LiveLong(lc, "Rows", 0), cols = LiveLong(lc, "Cols", 0);
    // The area is cut to the existing cells; if the end lies before the start, the list is empty.
    // Texts come row by row, and since unreadable cells are dropped, the list can be shorter than
    // the area.
    const qint64 r0 = qMax<qint64>(0, m_lStartRow), r1 = qMin<qint64>(m_lEndRow, rows - 1);
    const qint64 c0 = qMax<qint64>(0, m_lStartCol), c1 = qMin<qint64>(m_lEndCol, cols - 1);
    QStringList texts;
    for (qint64 r = r0; r <= r1; ++r) {
        for (qint64 c = c0; c <= c1; ++c) {
            try {
                texts << CStr(lc->GetProp(CellName("TextMatrix", r, c)));
            } catch (const std::exception&) {
                // a cell that cannot be read is left out
            }
        }
    }
    return texts;
}

bool clsCtrlGrid::SetVarsProperty(const QString& strPropName, const QVariant& vValue, bool) {
    try {
        if (strPropName == QLatin1String("ColLabels")) {
            FillLabels(vValue, true);
        } else if (strPropName == QLatin1String("RowLabels")) {
            FillLabels(vValue, false);
        } else if (strPropName == QLatin1String("SetStartCell")) {
            qint32 r = 0, c = 0;
            // Start row and column change together, and only when the whole value reads as a cell;
            // the same holds for the end below.
            if (ReadCell(vValue, r, c)) { m_lStartRow = r; m_lStartCol = c; }
        } else if (strPropName == QLatin1String("SetEndCell")) {
            qint32 r = 0, c = 0;
            if (ReadCell(vValue, r, c)) { m_lEndRow = r; m_lEndCol = c; }
        } else if (strPropName == QLatin1String("Text")) {
            FillCells(vValue);
        } else if (strPropName == QLatin1String("ColsWidth")) {
            FillSizes(vValue, true);
        } else if (strPropName == QLatin1String("RowsHeight")) {
            FillSizes(vValue, false);
        } else if (strPropName == QLatin1String("Enabled")) {
            VarsSwitch("Enabled", vValue);
        } else if (strPropName == QLatin1String("Visible")) {
            VarsSwitch("Visible", vValue);
        }
    } catch (const std::exception&) {
        // run-time pushes never fail
    }
    // Any std::exception is swallowed and the push reports success, also for unknown names.
    return true;
}

bool clsCtrlGrid::GetVarsProperty(const QString& strPropName, QVariant& vValue, bool&) {
    // Only Text is reported; for any other name vValue is left as given.
    if (strPropName == QLatin1String("Text")) vValue = AreaTexts();
    return true;
}

} // namespace qv
