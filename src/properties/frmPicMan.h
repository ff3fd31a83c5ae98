#pragma once
// frmPicMan: the picture library dialog. Lists the panel's picture library (the
// process-wide one of modPicLib: the files of the library folder, by name),
// previews the selected picture with its size in pixels, and in managing mode
// imports files into the library and removes them. It is modal and shown through
// the dialog service, so tests drive it like a user.
//
// Two ways to use it:
//
//   Managing (the edit toolbar's "piclib"):
//     frmPicMan dlg(mainWindow);
//     dlg.SetShowType(0);
//     dlg.ShowPicMan();
//
//   Choosing a picture (the binding dialog's "..." for a picture property):
//     frmPicMan dlg(parent);
//     dlg.SetShowType(1);               // Import and Remove hidden
//     dlg.SetSelectFile(currentValue);  // that row is selected (letter case ignored)
//     if (dlg.ShowPicMan())             // False: cancelled, SelectFile as given
//         currentValue = dlg.SelectFile();
//
// OK gives the file name of the row the user last selected; when no row was ever
// selected (an empty library, say) SelectFile stays as it was given. Imports and
// removals change the library folder and the loaded library at once, whether the
// dialog then ends with OK or Cancel; each is reported by LibraryChanged, which
// the caller turns into a mark on the panel (the dialog knows no panel).
// Messages (texts 496, 497, 498, 547) and the file question go through the
// message service.
//
// Ownership: the dialog owns its widgets only; the library belongs to modPicLib.
// Nothing is kept between showings.
#include <QDialog>

class QCheckBox;
class QLabel;
class QPushButton;
class QTableWidget;

namespace qv {

class frmPicMan : public QDialog {
    Q_OBJECT
public:
    explicit frmPicMan(QWidget* parent = nullptr);
    ~frmPicMan() override;

    // 0 manage (Import and Remove shown), 1 choose only. Set before ShowPicMan.
    qint32 ShowType() const { return m_lShowType; }
    void SetShowType(qint32 lShowType) { m_lShowType = lShowType; }
    // On entry the file name to select; after OK the chosen one.
    QString SelectFile() const { return m_strSelectFile; }
    void SetSelectFile(const QString& strFile) { m_strSelectFile = strFile; }
    // True when the dialog was closed without OK (Cancel, Escape, the window's
    // close button, or not shown at all).
    bool Cancel() const { return m_bCancel; }

    // Fills the list, selects SelectFile's row, shows the dialog modally through
    // the dialog service. True when it was closed with OK.
    bool ShowPicMan();

    // The size text of a picture: "320 x 240" (pixels); empty for none.
    static QString SizeText(const QImage& picture);

signals:
    // A picture was imported into the library or removed from it (files on disk
    // changed, whatever the dialog ends with).
    void LibraryChanged();

private:
    void RefreshPicList();
    void SelectPicRow();
    // Makes a data row (from 1) the selected one, remembers and previews it.
    void SelectRow(int lRow);
    void OnCurrentCellChanged(int row, int column);
    void ShowPreview(const QString& strName);
    QString FileNameOfRow(int lRow) const;
    void cmdImport_Click();
    void cmdRemove_Click();
    void cmdOK_Click();

    qint32 m_lShowType = 0;
    QString m_strSelectFile;
    bool m_bCancel = true;
    int m_lSelRow = 0; // data row last selected, from 1; 0 none
    int m_lSelCol = 0;
    bool m_bFilling = false;

    QTableWidget* m_grdPicList = nullptr;
    QCheckBox* m_chkPreview = nullptr;
    QLabel* m_imgPreview = nullptr;
    QLabel* m_lblSize = nullptr;
    QPushButton* m_cmdImport = nullptr;
    QPushButton* m_cmdRemove = nullptr;
    QPushButton* m_cmdOK = nullptr;
    QPushButton* m_cmdCancel = nullptr;
};

} // namespace qv
