/*
 * Runs a modal dialog that lists the picture library from PictureLibrary() in a two-column table
 * (a number from 1 and the file name) and previews the selected picture with its pixel size. In
 * show type 0 it can also import and remove library files. ShowPicMan clears the old selection,
 * refills the table, selects SelectFile's row and runs the dialog through the message service.
 * Table signals feed OnCurrentCellChanged, which records the 1-based m_lSelRow and previews that
 * row; cmdOK_Click copies the row's name into m_strSelectFile. Signal blockers and m_bFilling keep
 * refills and code-driven selection from recording rows or previewing twice.
 */
#include "properties/frmPicMan.h"
#include "persistence/modFile.h"
#include "persistence/modPicLib.h"
#include "platform/clsMessageService.h"
#include "platform/modLocale.h"
#include "platform/modUnits.h"
#include <QCheckBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace qv {

namespace {

// Joins the English text, '#' and the id; for example ("OK", 3002) gives "OK#3002".
QString Caption(const char* english, int id) { return QString::fromUtf8(english) + QLatin1Char('#') + QString::number(id); }

// Pixel size of the preview frame; ShowPreview scales into its contents rect, which is smaller by
// the frame's border.
constexpr int kPreviewWidth = 200;
constexpr int kPreviewHeight = 160;

// Where the last import came from: the next one starts there.
QString& LastImportFolder() {
    // A function-local static, so every dialog in the process shares it; it is empty until the
    // first import picks a file.
    static QString folder;
    return folder;
}

} // namespace

QString frmPicMan::SizeText(const QImage& picture) {
    if (picture.isNull()) return QString();
    return QString::number(picture.width()) + QStringLiteral(" x ") + QString::number(picture.height());
}

frmPicMan::frmPicMan(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmPicMan"));
    setWindowTitle(Caption("Picture Library", 3000));
    setModal(true);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    auto* lblList = new QLabel(Caption("Picture List :", 3006), this);
    // Column 0 holds the 1-based number and column 1 the file name; FileNameOfRow reads only
    // column 1.
    m_grdPicList = new QTableWidget(0, 2, this);
    m_grdPicList->setObjectName(QStringLiteral("grdPicList"));
    lblList->setBuddy(m_grdPicList);
    m_grdPicList->setHorizontalHeaderItem(0, new QTableWidgetItem(Caption("No", 499)));
    m_grdPicList->setHorizontalHeaderItem(1, new QTableWidgetItem(Caption("File Name", 500)));
    m_grdPicList->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_grdPicList->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Fixed);
    m_grdPicList->horizontalHeader()->setStretchLastSection(true);
    m_grdPicList->horizontalHeader()->setHighlightSections(false);
    m_grdPicList->verticalHeader()->hide();
    m_grdPicList->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grdPicList->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grdPicList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grdPicList->setShowGrid(false);
    m_grdPicList->setWordWrap(false);
    m_grdPicList->verticalHeader()->setDefaultSectionSize(m_grdPicList->fontMetrics().height() + 6);
    m_grdPicList->setMinimumSize(300, 280);
    // The number column takes the larger of 500 twips in pixels and the width of "0000" plus 12
    // pixels, so four-digit numbers fit.
    m_grdPicList->setColumnWidth(0, qMax(TwipsToPixelsX(500), m_grdPicList->fontMetrics().horizontalAdvance(QStringLiteral("0000")) + 12));

    m_chkPreview = new QCheckBox(Caption("Preview :", 3005), this);
    m_chkPreview->setObjectName(QStringLiteral("chkPreview"));
    m_imgPreview = new QLabel(this);
    m_imgPreview->setObjectName(QStringLiteral("imgPreview"));
    m_imgPreview->setFixedSize(kPreviewWidth, kPreviewHeight);
    m_imgPreview->setFrameShape(QFrame::Box);
    m_imgPreview->setAlignment(Qt::AlignCenter);
    m_imgPreview->setAutoFillBackground(true);
    m_imgPreview->setBackgroundRole(QPalette::Base);
    m_lblSize = new QLabel(this);
    m_lblSize->setObjectName(QStringLiteral("lblSize"));
    m_lblSize->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    m_cmdImport = new QPushButton(Caption("&Import...", 3004), this);
    m_cmdImport->setObjectName(QStringLiteral("cmdImport"));
    m_cmdRemove = new QPushButton(Caption("&Remove", 3001), this);
    m_cmdRemove->setObjectName(QStringLiteral("cmdRemove"));
    m_cmdOK = new QPushButton(Caption("OK", 3002), this);
    m_cmdOK->setObjectName(QStringLiteral("cmdOK"));
    m_cmdOK->setDefault(true);
    m_cmdCancel = new QPushButton(Caption("Cancel", 3003), this);
    m_cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    // With auto-default off, focusing Import or Remove does not take the default role from OK, so
    // Enter still means OK.
    for (QPushButton* b : {m_cmdImport, m_cmdRemove}) b->setAutoDefault(false);

    auto* left = new QVBoxLayout;
    left->addWidget(lblList);
    left->addWidget(m_grdPicList, 1);
    auto* right = new QVBoxLayout;
    right->addWidget(m_chkPreview);
    right->addWidget(m_imgPreview);
    right->addWidget(m_lblSize);
    right->addStretch(1);
    right->addWidget(m_cmdImport);
    right->addWidget(m_cmdRemove);
    auto* top = new QHBoxLayout;
    top->addLayout(left, 1);
    top->addLayout(right);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_cmdOK);
    buttons->addWidget(m_cmdCancel);
    auto* main = new QVBoxLayout(this);
    main->addLayout(top, 1);
    main->addLayout(buttons);
    // The dialog keeps its layout's size hint and cannot be resized by the user.
    main->setSizeConstraint(QLayout::SetFixedSize);

    // Only the new row and column are used; the previous cell is ignored.
    connect(m_grdPicList, &QTableWidget::currentCellChanged, this,
            [this](int row, int column, int, int) { OnCurrentCellChanged(row, column); });
    // A click on the cell that is already current emits no currentCellChanged, so this still
    // records and previews it.
    connect(m_grdPicList, &QTableWidget::cellClicked, this, &frmPicMan::OnCurrentCellChanged);
    // A double-click on a file is the quick way to take it.
    connect(m_grdPicList, &QTableWidget::cellDoubleClicked, this, [this](int row, int column) {
        // Records the double-clicked row first, so OK takes that file and not an earlier
        // selection.
        OnCurrentCellChanged(row, column);
        cmdOK_Click();
    });
    // Re-runs the preview for the remembered row; when unticked, ShowPreview only clears the frame
    // and the size text.
    connect(m_chkPreview, &QCheckBox::toggled, this, [this] { ShowPreview(FileNameOfRow(m_lSelRow)); });
    connect(m_cmdImport, &QPushButton::clicked, this, &frmPicMan::cmdImport_Click);
    connect(m_cmdRemove, &QPushButton::clicked, this, &frmPicMan::cmdRemove_Click);
    connect(m_cmdOK, &QPushButton::clicked, this, &frmPicMan::cmdOK_Click);
    connect(m_cmdCancel, &QPushButton::clicked, this, &QDialog::reject);

    LocalizeForm(this);
}

frmPicMan::~frmPicMan() = default;

bool frmPicMan::ShowPicMan() {
    // Reset on each showing, so a row from an earlier showing is never used as the choice.
    m_lSelRow = 0;
    m_lSelCol = 0;
    RefreshPicList();
    // With no name given, no row is selected and m_lSelRow stays 0.
    if (!m_strSelectFile.isEmpty()) SelectPicRow();
    {
        // Ticking previews the selected row; a box already ticked previews it too.
        const QSignalBlocker block(m_chkPreview);
        m_chkPreview->setChecked(true);
    }
    ShowPreview(FileNameOfRow(m_lSelRow));
    // Any show type other than 0 hides Import and Remove, and their handlers refuse to run as
    // well.
    const bool manage = m_lShowType == 0;
    m_cmdImport->setVisible(manage);
    m_cmdRemove->setVisible(manage);
    m_bCancel = false;
    // An empty start must not make the first row the choice just because the list
    // took the focus.
    if (m_lSelRow > 0) m_grdPicList->setFocus();
    else m_cmdOK->setFocus();
    // Sizes the dialog first so that width() and height() are final, then centres it on the
    // owner's top-level frame; without a parent, placement is left to the window system.
    if (QWidget* owner = parentWidget()) {
        adjustSize();
        const QRect o = owner->window()->frameGeometry();
        move(o.center() - QPoint(width() / 2, height() / 2));
    }
    const int result = clsMessageService::Instance().ExecDialog(*this);
    // Every end other than Accepted counts as cancelled: Cancel, Escape or the close button.
    m_bCancel = result != QDialog::Accepted;
    return !m_bCancel;
}

void frmPicMan::RefreshPicList() {
    // Blocking stops selection signals during the refill; m_bFilling also guards direct calls made
    // meanwhile.
    const QSignalBlocker block(m_grdPicList);
    m_bFilling = true;
    m_grdPicList->setUpdatesEnabled(false);
    const QList<clsPicLibEntry>& lib = PictureLibrary();
    m_grdPicList->clearSelection();
    // Dropping to zero rows first discards every old item, even when the new count equals the old
    // one.
    m_grdPicList->setRowCount(0);
    m_grdPicList->setRowCount(int(lib.size()));
    // Paints the number column with the button brush so it looks like a fixed column.
    const QBrush fixed = palette().brush(QPalette::Button);
    for (int i = 0; i < lib.size(); ++i) {
        // Library index i shows as number i+1, the same 1-based numbering m_lSelRow uses.
        auto* no = new QTableWidgetItem(QString::number(i + 1));
        no->setTextAlignment(Qt::AlignCenter);
        no->setBackground(fixed);
        m_grdPicList->setItem(i, 0, no);
        m_grdPicList->setItem(i, 1, new QTableWidgetItem(lib[i].strFileName));
    }
    // Leaves no current cell; callers select a row explicitly afterwards.
    m_grdPicList->setCurrentCell(-1, -1);
    m_grdPicList->setUpdatesEnabled(true);
    m_bFilling = false;
}

QString frmPicMan::FileNameOfRow(int lRow) const {
    // lRow counts from 1. For example, with 3 rows, lRow 3 reads table row 2, while 0 or 4 give an
    // empty name.
    if (lRow < 1 || lRow > m_grdPicList->rowCount()) return QString();
    const QTableWidgetItem* item = m_grdPicList->item(lRow - 1, 1);
    return item ? item->text() : QString();
}

void frmPicMan::SelectPicRow() {
    if (m_grdPicList->rowCount() == 0) return;
    // Falls back to row 1 when no name matches. The match ignores case, so "Logo.PNG" selects
    // "logo.png".
    int row = 1;
    for (int r = 1; r <= m_grdPicList->rowCount(); ++r) {
        if (FileNameOfRow(r).compare(m_strSelectFile, Qt::CaseInsensitive) == 0) {
            row = r;
            break;
        }
    }
    SelectRow(row);
}

void frmPicMan::SelectRow(int lRow) {
    if (lRow < 1 || lRow > m_grdPicList->rowCount()) return;
    {
        // With signals blocked, moving the current cell does not call OnCurrentCellChanged; the
        // explicit call below does so once.
        const QSignalBlocker block(m_grdPicList);
        m_grdPicList->setCurrentCell(lRow - 1, 1);
        m_grdPicList->selectRow(lRow - 1);
    }
    m_grdPicList->scrollToItem(m_grdPicList->item(lRow - 1, 1));
    OnCurrentCellChanged(lRow - 1, 1);
}

void frmPicMan::OnCurrentCellChanged(int row, int column) {
    // Ignores calls made during a refill and rows outside the table, such as -1 after the current
    // cell is cleared.
    if (m_bFilling || row < 0 || row >= m_grdPicList->rowCount()) return;
    m_lSelRow = row + 1;
    m_lSelCol = column;
    ShowPreview(FileNameOfRow(m_lSelRow));
}

void frmPicMan::ShowPreview(const QString& strName) {
    m_imgPreview->clear();
    m_lblSize->clear();
    // The frame is cleared first, so every early return leaves an empty preview: no name, preview
    // unticked, or a name IsSafeLibraryName rejects.
    if (strName.isEmpty() || !m_chkPreview->isChecked() || !IsSafeLibraryName(strName)) return;
    QString folder = g_strPicLibFolderPath;
    if (folder.isEmpty()) return;
    // Adds a separator only if it is missing: "C:/lib" and "a.png" give "C:/lib/a.png".
    if (!folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
    const QImage picture = ReadLibraryPicture(folder + strName);
    if (picture.isNull()) return;
    // Fitted to the frame with its proportions kept, small pictures enlarged.
    const QSize box = m_imgPreview->contentsRect().size();
    m_imgPreview->setPixmap(QPixmap::fromImage(picture.scaled(box, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    // The size text gives the picture's own size, not the scaled size.
    m_lblSize->setText(SizeText(picture));
}

void frmPicMan::cmdImport_Click() {
    if (m_lShowType != 0) return;
    // The five localized filter texts are joined with '|' into one filter string for
    // ShowFileDialog.
    const QString filter =
        QStringList{LStr(492), LStr(8033), LStr(493), LStr(494), LStr(495)}.join(QLatin1Char('|'));
    const QString path = ShowFileDialog(0, filter, LastImportFolder(), 0);
    if (path.isEmpty()) return;
    // Remembered only after a file is picked; cancelling the file dialog keeps the previous
    // folder.
    LastImportFolder() = QFileInfo(path).absolutePath();
    // Each failure shows its own message and leaves the list and the selection as they were; only
    // Imported goes on.
    switch (ImportLibraryPicture(path)) {
    case PicImportResult::Duplicate: LMsgBox(496, MsgBox::Exclamation); return;
    case PicImportResult::NotPicture: LMsgBox(547, MsgBox::Exclamation); return;
    case PicImportResult::Failed: LMsgBox(497, MsgBox::Exclamation); return;
    case PicImportResult::Imported: break;
    }
    RefreshPicList();
    m_strSelectFile = QFileInfo(path).fileName();
    // Selects the last row of the refreshed list, and the imported file's name becomes SelectFile.
    SelectRow(m_grdPicList->rowCount());
    emit LibraryChanged();
}

void frmPicMan::cmdRemove_Click() {
    if (m_lShowType != 0 || m_lSelRow < 1 || m_lSelRow > m_grdPicList->rowCount()) return;
    // Table row m_lSelRow - 1 is the library index, because RefreshPicList shows index i as number
    // i+1.
    if (!RemoveLibraryPicture(m_lSelRow - 1)) {
        LMsgBox(498, MsgBox::Exclamation);
        return;
    }
    RefreshPicList();
    ShowPreview(QString());
    m_strSelectFile.clear();
    m_lSelRow = 0;
    m_lSelCol = 0;
    // After a removal the first remaining picture becomes the selection and SelectFile; an emptied
    // library leaves SelectFile empty.
    if (m_grdPicList->rowCount() > 0) {
        SelectRow(1);
        m_strSelectFile = FileNameOfRow(1);
    }
    emit LibraryChanged();
}

void frmPicMan::cmdOK_Click() {
    // When no row was ever selected, OK leaves m_strSelectFile as the caller gave it.
    if (m_lSelRow > 0) {
        const QString name = FileNameOfRow(m_lSelRow);
        if (!name.isEmpty()) m_strSelectFile = name;
    }
    accept();
}

} // namespace qv
