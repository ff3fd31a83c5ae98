#pragma once
// clsDesignChanges: the single place that applies every design change a user makes
// to the controls of a panel — a control moved, sized, nudged, drawn, pasted or
// deleted, a property committed in the property grid, the panel options, the
// z-order — and marks the panel modified. The canvas gestures reach it through
// IDesignChanges, the edit commands (clsEditCommands), the property editing and the
// dialogs call it directly; nothing else writes a control's place, adds a control
// or removes one in design mode.
//
// Each member works on the page shown by the canvas it is given (its m_objPage) and
// reports what it did; selection, handles, info texts and the property grid are the
// callers' business. Errors are caught here and answered as failure, never thrown.
//
// Undo: with a design host given, every change that went through is also one step
// of the host's design history (clsDesignHistory) — the moved or sized control's
// two rectangles, the drawn, pasted or deleted model with its place — and a run
// of key nudges on one control is one step. A gesture that changed nothing but
// still marks the panel modified is no step: the flag is set until the history
// decides it again (the next step, undo or redo). Without a host (a dialog tested
// on its own) the flag is only set.
//
// Ownership: owned by the main window; keeps a non-owning pointer to its design
// host (null: no history is written) and no reference to pages, models or widgets
// between calls. User-interface thread only.
#include "canvas/IDesignChanges.h"
#include <QList>
#include <QPoint>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

namespace qv {

class clsCtrlBase;
class clsPage;
class clsDesignCommand;
class clsDesignGroupCommand;
class clsPages;
struct clsPanelOptions;
class clsObject;
class IDesignHost;

class clsDesignChanges : public IDesignChanges {
public:
    explicit clsDesignChanges(IDesignHost* pWindow = nullptr) : m_pWindow(pWindow) {}

    // ---- IDesignChanges (the canvas gestures; nudging uses SetControlRect too)
    bool SetControlRect(uctlPage& canvas, QWidget* ctl, const QRect& rcTwips) override;
    bool SetControlRects(uctlPage& canvas, const QList<std::pair<QWidget*, QRect>>& rects) override;
    // SetControlRects as one step named strStep (empty: "Move" or "Size"); with
    // bNudge, successive nudges of the same controls are one step. Controls
    // without a model on the page, and rectangles with a negative side, are
    // passed over.
    bool SetControlRects(uctlPage& canvas, const QList<std::pair<QWidget*, QRect>>& rects, const QString& strStep,
                         bool bNudge);
    QWidget* DrawControl(uctlPage& canvas, qint32 kind, const QRect& rcTwips) override;
    void MarkModified() override;
    // A change no step can take back (picture-library imports and removals change
    // files on disk): the panel counts as modified until it is next saved.
    void MarkOutsideChange();

    // Attaches a copy of a control model to the canvas's page: a new model of the
    // source's kind marked pasted (AddType 2), with the source's properties as they
    // are now (its left and top at ptTwips, no usage text) and a new key. The
    // source may have lost its live control (deleted since it was copied); its
    // stored values are taken then. The new live control, current on the canvas
    // without handles, or null when nothing could be pasted.
    QWidget* PasteControl(uctlPage& canvas, const std::shared_ptr<clsCtrlBase>& source, const QPoint& ptTwips);
    // PasteControl for several sources as one step, each at its place (the lists
    // pair up). The new live controls in the order of the sources (the ones that
    // could not be pasted left out).
    QList<QWidget*> PasteControls(uctlPage& canvas, const std::vector<std::shared_ptr<clsCtrlBase>>& sources,
                                  const QList<QPoint>& places);
    // Removes a live control and its model from the canvas's page: the canvas stops
    // intercepting the control's window first (which must succeed: a canvas in run
    // mode deletes nothing), then the page drops the model and unloads the control.
    // False when either step fails.
    bool DeleteControl(uctlPage& canvas, QWidget* ctl);
    // DeleteControl for several controls as one step; False when any failed
    // (the ones deleted before it stay deleted, and in the step).
    bool DeleteControls(uctlPage& canvas, const QList<QWidget*>& ctls);
    // Brings live controls of the canvas to the top of the stacking order (or
    // sends them to the bottom), keeping their order among themselves: one
    // z-order step. False when nothing moved.
    bool RestackControls(uctlPage& canvas, const QList<QWidget*>& ctls, bool bToFront);

    // ---- the designer's dialogs
    // Puts a new set of panel-wide options into the panel (the options dialog's OK),
    // marking it modified even when nothing differs: the user confirmed them. The
    // window's follow-ups (canvas size, grid, caption) are the caller's.
    void SetPanelOptions(clsPages& pages, const clsPanelOptions& options);
    // Restacks live controls of a canvas (the z-order dialog's reflect): the window
    // handles in hwndsTopFirst end top-most first, all of them below the surface's
    // other children (the selection handles). canvas is the one they belong to, or
    // null when no page was shown (then only the panel is marked modified). False
    // when a handle was no window any more; the ones before it keep their new place.
    bool ApplyControlOrder(uctlPage* canvas, const QList<qint32>& hwndsTopFirst);
    // Writes one property of a page or control model by name, as the property grid
    // commits it (WriteProperty), and marks the panel modified when
    // bMarkModified (control properties; a page's own properties do not). A value
    // the model or its live control refuses while being written changes nothing:
    // the value read before is written back, the panel is not marked, and the
    // result is False.
    bool CommitProperty(clsObject& target, const QString& strName, const QVariant& vValue, bool bMarkModified);
    // SetControlRect for an arrow key: successive nudges of one control are one
    // undo step.
    bool NudgeControl(uctlPage& canvas, QWidget* ctl, const QRect& rcTwips);
    // A property commit of the grid with the follow-ups its kind needs, as one
    // step: fnCommit writes (through CommitProperty) and follows up; what changed
    // of obj (a page or a control model of the panel) is recorded. Without a host,
    // or for an object that is no part of the panel, fnCommit only runs. The
    // result is fnCommit's.
    bool CommitWithFollowUps(clsObject* obj, const QString& strName, const std::function<bool()>& fnCommit);
    // The same commit on several objects at once (the controls chosen together),
    // as one step named after the property: fnCommit writes (through
    // CommitProperty without marking, the step marks) and follows up for each
    // object in turn, and what changed of each is recorded in the one step. An
    // object that takes nothing adds nothing to it; no object changing makes no
    // step. Without a host fnCommit only runs and the panel is marked. True when
    // fnCommit succeeded for every object.
    bool CommitOnEach(const std::vector<clsObject*>& objs, const QString& strName,
                      const std::function<bool(clsObject&)>& fnCommit);
    // Writes a property by name; a text given to one of the enumerated properties
    // ("Alignment", "BorderStyle", "chartType", ...) becomes the number it starts
    // with ("2 - Center" gives 2). False, with "letproperty Error" on the debug
    // channel, when the write fails. Records and marks nothing.
    static bool WriteProperty(clsObject* obj, const QString& strName, const QVariant& vValue);

    // ---- pages (the edit toolbar): each one step of the history; nothing
    // without a host.
    // A new page after the last, shown.
    void AddPage();
    // The page shown goes, after the user confirmed (a cancel still marks the
    // panel, as it always has).
    void DeletePage();
    // Locks or unlocks the page shown.
    void LockPage(bool bLocked);

private:
    bool ApplyControlRect(uctlPage& canvas, QWidget* ctl, const QRect& rcTwips, bool bNudge);
    // A change went through: the panel is marked, and its step (made before the
    // change, null when no history records) is pushed as applied.
    void Record(std::unique_ptr<clsDesignCommand> step);
    // Adds a prepared model to the page with its insert step; null when the page
    // made no control of it (nothing is recorded then).
    QWidget* AddRecorded(uctlPage& canvas, const std::shared_ptr<clsPage>& page,
                         const std::shared_ptr<clsCtrlBase>& model, qint32 kind, bool bPasted);
    // The model of a paste; null when the source gives none. kind is set.
    std::shared_ptr<clsCtrlBase> PasteModel(uctlPage& canvas, const std::shared_ptr<clsCtrlBase>& source,
                                            const QPoint& ptTwips, qint32& kind);
    // A group step is being gathered: Record adds steps to it instead of the
    // history.
    clsDesignGroupCommand* m_pGroup = nullptr;
    // The host whose history records the changes; null when none does (no host,
    // or an undo or redo is running, which makes its own changes).
    IDesignHost* Recorder() const;

    IDesignHost* m_pWindow = nullptr;
};

} // namespace qv
