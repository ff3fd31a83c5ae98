// The picture library dialog as a user works it, on a small library folder of its
// own: imports (duplicates in another letter case, files that are no pictures,
// copies that fail, the file question and its filters), removals, the preview and
// its size text, OK and Cancel in both modes, and the texts in both languages.
// The dialog, its messages and its file question are answered through the message
// service with real mouse and key events.
#include "persistence/modPicLib.h"
#include "platform/clsMessageService.h"
#include "platform/modLocale.h"
#include "properties/frmPicMan.h"
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <memory>

using namespace qv;

namespace {

// Finds a descendant widget by its object name. The tests dereference the result at once, so a
// renamed widget makes the test crash rather than fail cleanly.
template <typename T>
T* Child(QWidget& w, const char* name) {
    return w.findChild<T*>(QLatin1String(name));
}

// Writes a solid-colour bitmap and returns the path even if saving failed, which only logs a
// warning. The sizes chosen in init become the expected size texts, for example "16 x 8".
QString WriteBmp(const QString& path, int w, int h, QColor colour = Qt::red) {
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(colour);
    if (!img.save(path, "BMP")) qWarning("cannot write %s", qPrintable(path));
    return path;
}

// Gives an empty array when the file cannot be opened, so a later comparison against the real
// bytes fails instead of throwing.
QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Writing an empty array leaves a zero-length file, which the "empty file" import row relies on.
void WriteBytes(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly)) qWarning("cannot write %s", qPrintable(path));
    f.write(bytes);
}

// Joins each row's number and name cells, for example "1 A.BMP". Both cells must exist in every
// row.
QStringList Rows(QTableWidget* grid) {
    QStringList out;
    for (int r = 0; r < grid->rowCount(); ++r) out << grid->item(r, 0)->text() + ' ' + grid->item(r, 1)->text();
    return out;
}

// The row a user clicks on.
void ClickRow(QTableWidget* grid, int row) {
    // Aims at the file-name column and clicks through the viewport, so the click travels the same
    // path as a user's.
    const QRect cell = grid->visualRect(grid->model()->index(row, 1));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
}

// The preview counts as showing something only when the label holds a non-null pixmap.
bool HasPicture(QLabel* l) { return !l->pixmap().isNull(); }

} // namespace

class tst_picman : public QObject {
    Q_OBJECT
private slots:
    // initTestCase runs once; init and cleanup surround every test function and every data row.
    void initTestCase();
    void init();
    void cleanup();

    void opening_data();
    void opening();
    void import_data();
    void import();
    void importCancelledAsksNothing();
    void removeEntries_data();
    void removeEntries();
    void removeFailureKeepsEntry();
    void previewToggle();
    void closing_data();
    void closing();
    void texts_data();
    void texts();

private:
    // Despite its extension, panel.img is a folder, created by init with mkpath.
    QString Lib() const { return m_dir->path() + "/panel.img"; }
    // Import sources are prepared here so that copying them into the library can be observed.
    QString Outside() const { return m_dir->path() + "/outside"; }
    // Shows the dialog; drive runs while it is open.
    bool Show(frmPicMan& dlg, std::function<void(frmPicMan&)> drive) {
        // Stored so the dialog answerer installed in initTestCase can call it while the dialog is
        // open. It is reset afterwards so a later dialog never runs a stale lambda.
        m_fnDrive = std::move(drive);
        // Connected anew for each dialog; the connection ends with the local dialog.
        connect(&dlg, &frmPicMan::LibraryChanged, this, [this] { m_bChanged = true; });
        const bool ok = dlg.ShowPicMan();
        m_fnDrive = nullptr;
        return ok;
    }

    // Recreated in init. Replacing the previous QTemporaryDir deletes its folder, so no files
    // carry over between tests.
    std::unique_ptr<QTemporaryDir> m_dir;
    bool m_bChanged = false; // the dialog reported a change of the library
    std::function<void(frmPicMan&)> m_fnDrive;
    // Returned as the answer to the file question. init clears it, and importCancelledAsksNothing
    // relies on that cleared answer.
    QString m_strFileAnswer;
    // Records every file question so the tests can check how many were asked, and their kind,
    // title and filter.
    QList<FileRequest> m_fileRequests;
};

void tst_picman::initTestCase() {
    auto& service = clsMessageService::Instance();
    // Every message box is answered OK; the tests then inspect the service's history to see what
    // was said.
    service.SetMessageAnswerer([](const MessageRequest&) { return int(MsgBox::OK); });
    service.SetFileAnswerer([this](const FileRequest& r) {
        m_fileRequests << r;
        return m_strFileAnswer;
    });
    // Shows the dialog, waits until it is active so key events reach it, then runs the drive
    // lambda (only for frmPicMan). It returns the result code that the dialog's closing set.
    service.SetDialogAnswerer([this](QDialog& d) {
        d.show();
        // A dialog that never becomes active only logs a warning; the key clicks that follow may
        // then miss it.
        if (!QTest::qWaitForWindowActive(&d)) qWarning("dialog not active");
        if (auto* p = qobject_cast<frmPicMan*>(&d); p && m_fnDrive) m_fnDrive(*p);
        return d.result();
    });
}

void tst_picman::init() {
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    QVERIFY(QDir().mkpath(Lib()));
    QVERIFY(QDir().mkpath(Outside()));
    // One upper-case and one lower-case name make the letter-case rows meaningful. The grid lists
    // them as "1 A.BMP" and "2 b.bmp".
    WriteBmp(Lib() + "/A.BMP", 16, 8);
    WriteBmp(Lib() + "/b.bmp", 10, 20, Qt::blue);
    // The global path must be set before loading, because LoadPictureLibrary is called without
    // arguments.
    g_strPicLibFolderPath = Lib();
    QVERIFY(LoadPictureLibrary());
    m_bChanged = false;
    m_strFileAnswer.clear();
    m_fileRequests.clear();
    clsMessageService::Instance().ClearHistory();
}

void tst_picman::cleanup() {
    SetUiLanguage(QString());
    // The library and its path are emptied so the next init loads from scratch.
    ClearPictureLibrary();
    g_strPicLibFolderPath.clear();
}

// ---------------------------------------------------------------- opening

void tst_picman::opening_data() {
    QTest::addColumn<int>("showType");
    QTest::addColumn<QString>("selectFile");
    QTest::addColumn<int>("selectedRow"); // -1 none
    QTest::addColumn<QString>("sizeText");
    QTest::newRow("manage, nothing to select") << 0 << "" << -1 << "";
    // "B.BMP" is matched to b.bmp regardless of case and selects row 1. An unknown name falls back
    // to row 0.
    QTest::newRow("choose, other letter case") << 1 << "B.BMP" << 1 << "10 x 20";
    QTest::newRow("choose, unknown name gives the first") << 1 << "zz.bmp" << 0 << "16 x 8";
}

void tst_picman::opening() {
    QFETCH(int, showType);
    QFETCH(QString, selectFile);
    QFETCH(int, selectedRow);
    QFETCH(QString, sizeText);
    frmPicMan dlg;
    dlg.SetShowType(showType);
    dlg.SetSelectFile(selectFile);
    Show(dlg, [&](frmPicMan& d) {
        auto* grid = Child<QTableWidget>(d, "grdPicList");
        QCOMPARE(Rows(grid), QStringList({"1 A.BMP", "2 b.bmp"}));
        QCOMPARE(grid->horizontalHeaderItem(0)->text(), QString("No"));
        QCOMPARE(grid->horizontalHeaderItem(1)->text(), QString("File Name"));
        const QModelIndexList sel = grid->selectionModel()->selectedRows();
        // Turns "no selection" into -1 so it matches the data column.
        QCOMPARE(sel.isEmpty() ? -1 : sel.first().row(), selectedRow);
        QVERIFY(Child<QCheckBox>(d, "chkPreview")->isChecked());
        // The preview must show a picture exactly when a row is selected.
        QCOMPARE(HasPicture(Child<QLabel>(d, "imgPreview")), selectedRow >= 0);
        QCOMPARE(Child<QLabel>(d, "lblSize")->text(), sizeText);
        QCOMPARE(Child<QPushButton>(d, "cmdImport")->isVisible(), showType == 0);
        QCOMPARE(Child<QPushButton>(d, "cmdRemove")->isVisible(), showType == 0);
        // OK being the default button is what lets Enter accept the dialog in the closing test.
        QVERIFY(Child<QPushButton>(d, "cmdOK")->isDefault());
        QTest::keyClick(&d, Qt::Key_Escape);
    });
    // Escape counts as Cancel, and SelectFile keeps the text it was given: "B.BMP" stays upper
    // case even though row 1 was selected.
    QVERIFY(dlg.Cancel());
    QCOMPARE(dlg.SelectFile(), selectFile);
}

// ---------------------------------------------------------------- import

void tst_picman::import_data() {
    QTest::addColumn<QString>("source");   // file name in the outside folder
    QTest::addColumn<QByteArray>("bytes"); // empty: a 320 x 240 bitmap
    // A non-zero value is compared as the text LStr(message) of the single message expected.
    QTest::addColumn<int>("message");      // 0 none
    QTest::newRow("picture") << "pic.bmp" << QByteArray() << 0;
    // "a.bmp" differs from the existing A.BMP only in letter case and must be rejected.
    QTest::newRow("duplicate in another letter case") << "a.bmp" << QByteArray() << 496;
    QTest::newRow("text file named .bmp") << "x.bmp" << QByteArray("just some text\n") << 547;
    // The leading 'e' sends this row to the WriteBytes branch, so a zero-length file is written.
    QTest::newRow("empty file") << "e.gif" << QByteArray("") << 547;
    QTest::newRow("PNG picture") << "pic.png" << QByteArray() << 0;
    QTest::newRow("JPEG picture named .jpeg") << "pic.jpeg" << QByteArray() << 0;
    // This file receives BMP bytes because only png and jpeg pick other formats; it is rejected
    // for its .tga name alone.
    QTest::newRow("picture of an unlisted type") << "pic.tga" << QByteArray() << 547;
    QTest::newRow("no library folder") << "nofolder.bmp" << QByteArray() << 497;
    QTest::newRow("name with a backslash") << "a\\b.bmp" << QByteArray() << 497;
}

void tst_picman::import() {
    QFETCH(QString, source);
    QFETCH(QByteArray, bytes);
    QFETCH(int, message);
    const QString path = Outside() + "/" + source;
    // An empty bytes column means "make a real 320 x 240 picture" in the format given by the
    // extension. The 'e' test keeps the empty-file row out of this branch.
    if (bytes.isEmpty() && !source.startsWith('e')) {
        QImage img(320, 240, QImage::Format_RGB32);
        img.fill(Qt::green);
        QVERIFY(img.save(path, source.endsWith("png") ? "PNG" : source.endsWith("jpeg") ? "JPEG" : "BMP"));
    } else {
        WriteBytes(path, bytes);
    }
    if (source == "nofolder.bmp") g_strPicLibFolderPath = m_dir->path() + "/missing.img";
    // Snapshots the library folder, hidden files included, to prove later that A.BMP was not
    // overwritten and that no stray file was left.
    const QByteArray aBefore = ReadAll(Lib() + "/A.BMP");
    const QStringList filesBefore = QDir(Lib()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    // The file question will answer with the prepared source file.
    m_strFileAnswer = path;
    frmPicMan dlg;
    dlg.SetShowType(0);
    Show(dlg, [&](frmPicMan& d) {
        auto* grid = Child<QTableWidget>(d, "grdPicList");
        QTest::mouseClick(Child<QPushButton>(d, "cmdImport"), Qt::LeftButton);
        if (message == 0) {
            // A successful import is appended as row 3, selected and previewed at its 320 x 240
            // size.
            QCOMPARE(grid->rowCount(), 3);
            QCOMPARE(grid->item(2, 1)->text(), source);
            QCOMPARE(grid->item(2, 0)->text(), QString("3"));
            QCOMPARE(grid->selectionModel()->selectedRows().value(0).row(), 2);
            QVERIFY(HasPicture(Child<QLabel>(d, "imgPreview")));
            QCOMPARE(Child<QLabel>(d, "lblSize")->text(), QString("320 x 240"));
        } else {
            // A rejected file adds no row.
            QCOMPARE(grid->rowCount(), 2);
        }
        QTest::mouseClick(Child<QPushButton>(d, "cmdOK"), Qt::LeftButton);
    });
    // The question: title "Open", the five filters (PNG and JPEG one of its own).
    QCOMPARE(m_fileRequests.size(), 1);
    QCOMPARE(m_fileRequests[0].lKind, 0);
    QCOMPARE(m_fileRequests[0].strTitle, QString("Open"));
    // The filter alternates display text and pattern, so 10 parts make five filters.
    QCOMPARE(m_fileRequests[0].strFilter.split('|').size(), 10);
    QVERIFY(m_fileRequests[0].strFilter.startsWith("Picture File (*.bmp;*.jpg;*.gif)|*.bmp;*.jpg;*.gif|"
                                                   "PNG and JPEG File (*.png;*.jpeg)|*.png;*.jpeg|Icon File"));
    QVERIFY(m_fileRequests[0].strFilter.endsWith("|run-length File (*.rle)|*.rle"));

    const QList<MessageRequest>& told = clsMessageService::Instance().History();
    // A rejection produces exactly one exclamation message; a success produces none.
    QCOMPARE(told.size(), message ? 1 : 0);
    if (message) {
        QCOMPARE(told[0].strPrompt, LStr(message));
        QCOMPARE(told[0].lButtons, int(MsgBox::Exclamation));
    }
    // LibraryChanged is expected only when a file was actually added.
    QCOMPARE(m_bChanged, message == 0);
    QCOMPARE(PictureLibrary().size(), message ? 2 : 3);
    // A.BMP is byte-for-byte unchanged, so the case-duplicate did not overwrite it.
    QCOMPARE(ReadAll(Lib() + "/A.BMP"), aBefore);
    QStringList filesAfter = QDir(Lib()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    if (message == 0) {
        // The imported copy equals the source, and SelectFile holds its name after OK because the
        // new row was selected.
        QCOMPARE(ReadAll(Lib() + "/" + source), ReadAll(path));
        QCOMPARE(dlg.SelectFile(), source);
        // With the imported file removed from the list, anything left over would show as a
        // difference from the snapshot.
        filesAfter.removeOne(source);
    }
    // Nothing half-written is left behind.
    QCOMPARE(filesAfter, filesBefore);
}

void tst_picman::importCancelledAsksNothing() {
    frmPicMan dlg;
    Show(dlg, [&](frmPicMan& d) {
        // m_strFileAnswer was cleared by init, so the file question gets that cleared answer.
        QTest::mouseClick(Child<QPushButton>(d, "cmdImport"), Qt::LeftButton);
        QTest::mouseClick(Child<QPushButton>(d, "cmdCancel"), Qt::LeftButton);
    });
    // Exactly one question is asked, and then nothing follows: no message, no new entry, no change
    // signal.
    QCOMPARE(m_fileRequests.size(), 1);
    QVERIFY(clsMessageService::Instance().History().isEmpty());
    QCOMPARE(PictureLibrary().size(), 2);
    QVERIFY(!m_bChanged);
}

// ---------------------------------------------------------------- remove

void tst_picman::removeEntries_data() {
    QTest::addColumn<bool>("onlyOne");
    QTest::newRow("first of two") << false;
    QTest::newRow("the only entry") << true;
}

void tst_picman::removeEntries() {
    QFETCH(bool, onlyOne);
    if (onlyOne) {
        // Deleting b.bmp and reloading leaves a library of one entry.
        QVERIFY(QFile::remove(Lib() + "/b.bmp"));
        QVERIFY(LoadPictureLibrary());
    }
    frmPicMan dlg;
    const bool ok = Show(dlg, [&](frmPicMan& d) {
        auto* grid = Child<QTableWidget>(d, "grdPicList");
        ClickRow(grid, 0);
        QCOMPARE(Child<QLabel>(d, "lblSize")->text(), QString("16 x 8"));
        QTest::mouseClick(Child<QPushButton>(d, "cmdRemove"), Qt::LeftButton);
        if (onlyOne) {
            QCOMPARE(grid->rowCount(), 0);
            QVERIFY(!HasPicture(Child<QLabel>(d, "imgPreview")));
            QCOMPARE(Child<QLabel>(d, "lblSize")->text(), QString());
        } else {
            // After removal the rows are renumbered from 1, and the remaining row is selected and
            // previewed.
            QCOMPARE(Rows(grid), QStringList{"1 b.bmp"});
            QCOMPARE(grid->selectionModel()->selectedRows().value(0).row(), 0);
            QCOMPARE(Child<QLabel>(d, "lblSize")->text(), QString("10 x 20"));
        }
        // Remove with nothing left to remove does nothing.
        if (onlyOne) QTest::mouseClick(Child<QPushButton>(d, "cmdRemove"), Qt::LeftButton);
        QTest::mouseClick(Child<QPushButton>(d, "cmdOK"), Qt::LeftButton);
    });
    QVERIFY(ok);
    // Removal deletes the file from the folder, not only from the list.
    QVERIFY(!QFile::exists(Lib() + "/A.BMP"));
    QCOMPARE(PictureLibrary().size(), onlyOne ? 0 : 1);
    // After OK, SelectFile is the row left selected, or empty when no row is left.
    QCOMPARE(dlg.SelectFile(), onlyOne ? QString() : QString("b.bmp"));
    QVERIFY(m_bChanged);
    QVERIFY(clsMessageService::Instance().History().isEmpty());
}

void tst_picman::removeFailureKeepsEntry() {
    // A folder where the file was cannot be deleted as a file.
    QVERIFY(QFile::remove(Lib() + "/b.bmp"));
    // A folder with inner content stands where b.bmp was. The library loaded in init still lists
    // b.bmp, but the file delete fails.
    QVERIFY(QDir().mkpath(Lib() + "/b.bmp/inner"));
    frmPicMan dlg;
    // Preselects b.bmp so Remove acts on it without a click.
    dlg.SetSelectFile("b.bmp");
    Show(dlg, [&](frmPicMan& d) {
        QTest::mouseClick(Child<QPushButton>(d, "cmdRemove"), Qt::LeftButton);
        QCOMPARE(Child<QTableWidget>(d, "grdPicList")->rowCount(), 2);
        QTest::keyClick(&d, Qt::Key_Escape);
    });
    QCOMPARE(clsMessageService::Instance().History().size(), 1);
    // The prompt is compared as literal English because cleanup restored the language.
    QCOMPARE(clsMessageService::Instance().History()[0].strPrompt, QString("Failed Remove a File in Library."));
    QCOMPARE(PictureLibrary().size(), 2);
    // The failed removal leaves the folder untouched.
    QVERIFY(QFileInfo(Lib() + "/b.bmp/inner").isDir());
    QVERIFY(!m_bChanged);
}

// ---------------------------------------------------------------- preview

void tst_picman::previewToggle() {
    frmPicMan dlg;
    Show(dlg, [&](frmPicMan& d) {
        auto* grid = Child<QTableWidget>(d, "grdPicList");
        auto* chk = Child<QCheckBox>(d, "chkPreview");
        auto* img = Child<QLabel>(d, "imgPreview");
        auto* size = Child<QLabel>(d, "lblSize");
        ClickRow(grid, 0);
        QVERIFY(HasPicture(img));
        // Clicks inside the check box near its left edge, at mid-height.
        QTest::mouseClick(chk, Qt::LeftButton, {}, QPoint(8, chk->height() / 2));
        QVERIFY(!chk->isChecked());
        QVERIFY(!HasPicture(img));
        QCOMPARE(size->text(), QString());
        // A row chosen while the preview is off shows nothing either.
        QTest::keyClick(grid, Qt::Key_Down);
        QVERIFY(!HasPicture(img));
        // Turning the preview back on shows the row chosen while it was off: b.bmp at 10 x 20.
        QTest::mouseClick(chk, Qt::LeftButton, {}, QPoint(8, chk->height() / 2));
        QVERIFY(HasPicture(img));
        QCOMPARE(size->text(), QString("10 x 20"));
        // A picture whose file went away shows nothing, and says nothing.
        QVERIFY(QFile::remove(Lib() + "/A.BMP"));
        ClickRow(grid, 0);
        QVERIFY(!HasPicture(img));
        QCOMPARE(size->text(), QString());
        QTest::keyClick(&d, Qt::Key_Escape);
    });
    QVERIFY(clsMessageService::Instance().History().isEmpty());
}

// ---------------------------------------------------------------- closing

void tst_picman::closing_data() {
    QTest::addColumn<bool>("emptyLibrary");
    // Values of the button column other than enter, escape and double-click are object names of
    // push buttons.
    QTest::addColumn<int>("clickRow"); // -1 none
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("cancel");
    QTest::addColumn<QString>("selectFile");
    QTest::newRow("OK returns the clicked row") << false << 1 << "cmdOK" << false << "b.bmp";
    QTest::newRow("Enter returns the clicked row") << false << 0 << "enter" << false << "A.BMP";
    QTest::newRow("double-click takes the row") << false << -1 << "double-click" << false << "b.bmp";
    // With an empty library OK still accepts, but SelectFile keeps "old.bmp".
    QTest::newRow("OK on an empty library keeps the text") << true << -1 << "cmdOK" << false << "old.bmp";
    QTest::newRow("Cancel keeps the text") << false << 1 << "cmdCancel" << true << "old.bmp";
    QTest::newRow("Escape keeps the text") << false << 0 << "escape" << true << "old.bmp";
}

void tst_picman::closing() {
    QFETCH(bool, emptyLibrary);
    QFETCH(int, clickRow);
    QFETCH(QString, button);
    QFETCH(bool, cancel);
    QFETCH(QString, selectFile);
    if (emptyLibrary) ClearPictureLibrary();
    frmPicMan dlg;
    dlg.SetShowType(1);
    dlg.SetSelectFile("old.bmp");
    const bool ok = Show(dlg, [&](frmPicMan& d) {
        auto* grid = Child<QTableWidget>(d, "grdPicList");
        if (clickRow >= 0) ClickRow(grid, clickRow);
        if (button == "double-click") {
            // A single click first selects row 1, so the double-click that follows acts on b.bmp.
            const QPoint at = grid->visualRect(grid->model()->index(1, 1)).center();
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, at);
            QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, at);
        } else if (button == "enter") QTest::keyClick(grid, Qt::Key_Return);
        else if (button == "escape") QTest::keyClick(grid, Qt::Key_Escape);
        else QTest::mouseClick(Child<QPushButton>(d, qPrintable(button)), Qt::LeftButton);
        // Every way of closing hides the dialog before the answerer returns its result.
        QVERIFY(!d.isVisible());
    });
    // ShowPicMan returns true exactly when the dialog was not cancelled.
    QCOMPARE(ok, !cancel);
    QCOMPARE(dlg.Cancel(), cancel);
    QCOMPARE(dlg.SelectFile(), selectFile);
    // Only choosing a file, without importing or removing, must not report a library change.
    QVERIFY(!m_bChanged);
}

// ---------------------------------------------------------------- texts

void tst_picman::texts_data() {
    QTest::addColumn<QString>("lang");
    QTest::newRow("English") << "en";
    QTest::newRow("Japanese") << "ja";
}

void tst_picman::texts() {
    QFETCH(QString, lang);
    QVERIFY(SetUiLanguage(lang));
    // The dialog is never shown: the constructor alone must set every text in the current
    // language.
    frmPicMan d;
    QCOMPARE(d.windowTitle(), LStr(3000));
    auto* grid = Child<QTableWidget>(d, "grdPicList");
    QCOMPARE(grid->horizontalHeaderItem(0)->text(), LStr(499));
    QCOMPARE(grid->horizontalHeaderItem(1)->text(), LStr(500));
    QCOMPARE(Child<QCheckBox>(d, "chkPreview")->text(), LStr(3005));
    QCOMPARE(Child<QPushButton>(d, "cmdImport")->text(), LStr(3004));
    QCOMPARE(Child<QPushButton>(d, "cmdRemove")->text(), LStr(3001));
    QCOMPARE(Child<QPushButton>(d, "cmdOK")->text(), LStr(3002));
    QCOMPARE(Child<QPushButton>(d, "cmdCancel")->text(), LStr(3003));
    // Each label's text is checked for '#', and the offending text is printed on failure.
    for (QLabel* l : d.findChildren<QLabel*>()) QVERIFY2(!l->text().contains('#'), qPrintable(l->text()));
    // A Japanese run must give a title different from the English one, so strings that fall back
    // to English are caught.
    QVERIFY(lang == "en" ? LStr(3000) == "Picture Library" : LStr(3000) != "Picture Library");
}

// Unlike the variant-dates test, this needs a full application because it shows and clicks real
// widgets.
QTEST_MAIN(tst_picman)
#include "tst_picman.moc"
