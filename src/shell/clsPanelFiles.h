#pragma once
// clsPanelFiles: the main window's panel files. It opens a panel file into a panel
// of its own (a file that cannot be read leaves the open panel as it was), attaches
// its pages with their controls, puts the controls' stacking order back and loads
// the picture library beside the file ("<file>.img"); it saves the panel with the
// stacking order and carries the picture library along to a new place; it starts a
// new panel on a fresh temporary library; and it holds the standalone File menu
// (New, Open, Save, Save As, Quit) with its question about unsaved changes.
//
// Failures: OpenFile and SaveFile answer False (the reason on the debug channel)
// and show no message; the File menu's commands show texts 8008 and 8009.
//
// Ownership: owned by the main window (IPanelFileWindow), which outlives it; owns
// the panel-file serializer from the window's start-up to its unload, the file
// path of the panel and the File menu's actions. The panel, its pages and the
// picture library are the window's and modPicLib's. User-interface thread only.
#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

class QAction;
class QMenuBar;

namespace qv {

class clsObject;
class clsPage;
class clsPages;
class clsPanelFile;
class IDesignHost;
class clsPageTabs;
class uctlPage;

// What the panel files need of the main window beside its design host.
class IPanelFileWindow {
public:
    virtual ~IPanelFileWindow() = default;
    virtual IDesignHost& DesignHost() = 0;
    // The window's start-up, when it has not run yet.
    virtual void Load() = 0;
    // Every page detached with its tab and canvas.
    virtual void DeleteAllPages() = 0;
    // The window's panel from now on (its pages are attached afterwards).
    virtual void SetPanel(const std::shared_ptr<clsPages>& pages) = 0;
    // A panel was opened or started: canvas size, layout, caption, toolbar state.
    virtual void PanelShown() = 0;
    // The control last copied belongs to the panel that went.
    virtual void ForgetCopiedControl() = 0;
    // The page tabs, for attaching a file's pages in one go (clsManyPages).
    virtual clsPageTabs& PageTabs() = 0;
};

class clsPanelFiles : public QObject {
    Q_OBJECT
public:
    explicit clsPanelFiles(IPanelFileWindow& window);
    ~clsPanelFiles() override;

    // ---- start-up and unload of the window
    void CreateSerializer();
    void DropSerializer();
    // A fresh, empty temporary picture library (text 490 when it cannot be made).
    void CreateTempLibrary();

    // ---- files, as the automation object asks for them
    // True on success; no message of their own. SaveFile leaves the modified flag
    // alone.
    bool OpenFile(const QString& strPath);
    bool SaveFile(const QString& strPath);
    // The file New and Save use; empty for a panel never saved.
    QString FilePath() const { return m_strFilePath; }
    // The window title as desktops write a document's: the file name (text 8034
    // for a panel never saved), "*" while the panel has unsaved changes, " - ",
    // then the caption the mode gives (strCaption, kept whole).
    QString WindowTitle(const QString& strCaption) const;
    // The folder the Open and Save As dialogs start in: the panel's own, else the
    // last one a panel was opened from or saved to ("" before the first).
    QString DialogFolder() const;
    // The controls of a page's models, loaded onto its canvas (a page attached
    // again by undo, or read from a file).
    void LoadPageControls(const std::shared_ptr<clsPage>& page);

    // ---- the File menu (standalone use)
    // Adds the File menu to the menu bar; its commands are enabled by SetEnabled.
    void BuildMenu(QMenuBar& bar);
    void SetEnabled(bool bEnabled);
    void FileNew();
    void FileOpen();
    bool FileSave();
    bool FileSaveAs();
    // Asks to save unsaved changes: False when the user cancelled.
    bool QuerySaveChanges();

private:
    bool LoadPanelPages();
    void LoadPanelControl(const std::shared_ptr<clsPage>& page, qint32 kind);
    bool ReapplyProperties(clsObject* obj);
    // Each page in tab order with its canvas (null when it has none) until fn
    // answers false; false then.
    bool ForEachPageCanvas(const std::function<bool(const std::shared_ptr<clsPage>&, uctlPage*)>& fn);
    bool StoreControlZOrder();
    bool LoadControlZOrder();
    void ResetToNewPanel();

    IPanelFileWindow& m_w;
    std::unique_ptr<clsPanelFile> m_objSerializer;
    QString m_strFilePath;
    QString m_strLastFolder; // where the last panel was opened or saved; file dialogs start there
    QList<QAction*> m_fileActions;
};

} // namespace qv
