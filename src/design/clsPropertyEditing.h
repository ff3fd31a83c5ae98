#pragma once
// clsPropertyEditing: the main window's side of property editing. It fills the
// property grid with the catalogued properties of the current control (or of the
// page shown when no control is current), in the order of the model's interface;
// it answers the grid's edit events — BeforeEdit (a locked page refuses control
// editors, its own rows stay editable), AfterEdit (validation by the model's own
// CheckPropertyValue, which shows its message on refusal), CustomEditClick (the
// binding dialog for values, colours and pictures, the font chooser) and Commit
// (the write through clsDesignChanges and the follow-ups a kind needs: the grid
// refilled, a renewed interception of a recreated window, the slider's selection
// rules).
//
// With several controls chosen the grid holds the rows they have in common (the
// same name, editor kind, dialog kind and list texts), the name left out (each
// control's own key, read-only): a value where all agree, a blank (Mixed) row
// where they differ. A commit is validated by every chosen control's model and
// written to all of them as one step of the design history.
//
// An edit works on the models the editor was opened for (noted at BeforeEdit),
// even when the selection moved on before the edit was committed.
//
// Ownership: owned by the main window; refers to the window, its grid and its
// design-change path, all of which outlive it. It owns the property catalogue.
#include "properties/clsPropertyGridItems.h"
#include <QObject>
#include <QPointer>
#include <memory>
#include <vector>

#include <QWidget>

namespace qv {

class clsObject;
class clsDesignChanges;
class IDesignHost;
class uctlPropertyGrid;

class clsPropertyEditing : public QObject {
    Q_OBJECT
public:
    clsPropertyEditing(IDesignHost& window, uctlPropertyGrid& grid, clsDesignChanges& changes);
    ~clsPropertyEditing() override;

    // Builds the catalogue (in the language in use now); once at start-up.
    void InitPropertiesInfo();
    const clsPropertyGridItems& PropertiesInfo() const { return m_colPropertiesInfo; }

    // The current control's properties, or an empty grid.
    void RefreshProperties();
    // The properties of the page shown, or an empty grid.
    void RefreshPageProperties();
    // Appends an object's catalogued properties to the grid. False (after a
    // message box "0x<number>:<description>") when reading them failed; the rows
    // added before stay.
    bool AddPropertiesToGrid(clsObject* obj);
    // The rows the models have in common (see above), in the first one's order;
    // False as AddPropertiesToGrid.
    bool AddCommonPropertiesToGrid(const std::vector<clsObject*>& objs);

    // Writes a property by name; a text given to one of the enumerated properties
    // ("Alignment", "BorderStyle", "chartType", ...) becomes the number it starts
    // with ("2 - Center" gives 2). False, with "letproperty Error" on the debug
    // channel, when the write fails.
    static bool LetPropertyByName(clsObject* obj, const QString& strName, const QVariant& vValue);

    // The live control whose properties the open (or last) editor edits; null for
    // the page's own properties.
    QWidget* EditTarget() const { return m_ctlEditTarget.data(); }

    // Grid event handlers (connected directly by the constructor).
    void Grid_BeforeEdit(bool& Cancel);
    void Grid_AfterEdit(bool& Cancel, QString& NewString);
    void Grid_Commit(const PropertyItemRef& PropertyItem);
    void Grid_CustomEditClick(bool& Commit, QString& NewString);

private:
    // The AfterEdit rule on a row: validate NewString for the edited model; on
    // acceptance the row takes it as its value, on refusal NewString goes back to
    // the row's value and Cancel is set.
    void ValidateEdit(const PropertyItemRef& row, bool& Cancel, QString& NewString);
    // The follow-up of a committed control property; True when the grid must be
    // filled again.
    bool FollowUp(clsObject& model, const QString& strName, qint32 lOldHwnd);
    // The row shows what the model holds now.
    void ShowModelValue(const PropertyItemRef& row, clsObject& model);
    std::shared_ptr<clsObject> EditModel() const;
    // The edited models: the one of EditModel first, then the others chosen
    // with it (those still alive).
    std::vector<std::shared_ptr<clsObject>> EditModels() const;
    // Commits a row's value to the several controls edited at once.
    void CommitToEach(const PropertyItemRef& PropertyItem);

    IDesignHost& m_window;
    uctlPropertyGrid& m_grid;
    clsDesignChanges& m_changes;
    clsPropertyGridItems m_colPropertiesInfo;
    QPointer<QWidget> m_ctlEditTarget;
    // What BeforeEdit found: the control model or the page being edited.
    std::weak_ptr<clsObject> m_objEditModel;
    // The other controls chosen with it when BeforeEdit ran.
    std::vector<std::weak_ptr<clsObject>> m_objEditOthers;
    bool m_bEditPage = false;
};

} // namespace qv
