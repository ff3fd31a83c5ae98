/*
 * Fills the property grid from the models behind the shown page and carries the grid's edits back
 * into them. RefreshProperties shows the current control's rows, or only the rows the chosen
 * controls share, with differing values marked mixed; RefreshPageProperties shows the page's own
 * rows. The grid's signals drive editing in order: BeforeEdit records the edit's targets as weak
 * references, AfterEdit and the dialog buttons pass the new text through ValidateEdit, and Commit
 * writes through clsDesignChanges and runs FollowUp for the side effects of some properties. Each
 * later handler reads the targets that BeforeEdit set.
 */
#include "design/clsPropertyEditing.h"
#include "canvas/uctlPage.h"
#include "model/clsCtrlBase.h"
#include "model/clsCtrlSlider.h"
#include "model/clsPage.h"
#include "model/modCtrlKinds.h"
#include "model/modModels.h"
#include "model/modNotation.h"
#include "platform/clsError.h"
#include "platform/clsMessageService.h"
#include "platform/modDebug.h"
#include "platform/modLocale.h"
#include "platform/modReflection.h"
#include "platform/modUnits.h"
#include "platform/modVariant.h"
#include "platform/modWindows.h"
#include "properties/frmVarsProperty.h"
#include "runtime/modVarLimits.h"
#include "properties/modCommonDialog.h"
#include "properties/modPropertyCatalogue.h"
#include "properties/uctlPropertyGrid.h"
#include "design/clsDesignChanges.h"
#include "design/IDesignHost.h"
#include "platform/modErrorReport.h"

namespace qv {

namespace {

// The whole number a property text stands for, through its value part.
bool ReadNumber(const QString& text, qint32& out) { return TryReadStrictLong(SplitPropertyPart(text), out); }

// Whether two objects' values of one property read the same.
bool SameValue(const QVariant& a, const QVariant& b) {
    // A string matches only another string with the same text, so 1 and "1" count as differing.
    // Other types compare by their CStr text, and a value CStr cannot convert counts as differing.
    try {
        const VarType ta = VarTypeOf(a), tb = VarTypeOf(b);
        if (ta == VarType::String || tb == VarType::String) return ta == tb && a.toString() == b.toString();
        return CStr(a) == CStr(b);
    } catch (const clsError&) {
        return false;
    }
}

// A value the grid can show as a row.
bool GridValue(clsObject* obj, const QString& name, QVariant& v) {
    if (!GetPropertyByName(obj, name, v)) return false;
    // The same filter that AddPropertiesToGrid applies inline: arrays, objects, nulls and
    // variant-typed values get no row.
    return !(IsArrayVariant(v) || IsObjectVariant(v) || IsNullVariant(v) || VarTypeOf(v) == VarType::Variant);
}

} // namespace

clsPropertyEditing::clsPropertyEditing(IDesignHost& window, uctlPropertyGrid& grid, clsDesignChanges& changes)
    : m_window(window), m_grid(grid), m_changes(changes) {
    // Direct connections run the handlers inside the grid's emit, so the Cancel, Commit and
    // NewString references they set reach the grid before it goes on.
    connect(&m_grid, &uctlPropertyGrid::BeforeEdit, this, &clsPropertyEditing::Grid_BeforeEdit, Qt::DirectConnection);
    connect(&m_grid, &uctlPropertyGrid::AfterEdit, this, &clsPropertyEditing::Grid_AfterEdit, Qt::DirectConnection);
    connect(&m_grid, &uctlPropertyGrid::Commit, this, &clsPropertyEditing::Grid_Commit, Qt::DirectConnection);
    connect(&m_grid, &uctlPropertyGrid::CustomEditClick, this, &clsPropertyEditing::Grid_CustomEditClick,
            Qt::DirectConnection);
    // The colour rows are the ones whose dialog is the colour chooser.
    m_grid.SetColourRows([](const clsPropertyGridItem& row) {
        return row.TypeID() == PROPTYPE_DIALOG && row.Tag().toInt() == 3;
    });
}

clsPropertyEditing::~clsPropertyEditing() = default;

void clsPropertyEditing::InitPropertiesInfo() { qv::InitPropertiesInfo(m_colPropertiesInfo); }

// ---------------------------------------------------------------- filling

void clsPropertyEditing::RefreshProperties() {
    try {
        const PageRef page = m_window.ShownPage();
        // Without a shown page, a canvas or a current control, the grid is left empty; page rows
        // come only from RefreshPageProperties.
        uctlPage* canvas = page ? m_window.PageCanvas(page->m_uctlPageIndex) : nullptr;
        QWidget* ctl = canvas ? canvas->GetCurrentControl() : nullptr;
        if (!ctl) {
            m_grid.Clear();
            return;
        }
        const CtrlRef model = page->GetCurrentCtrlCls(ctl);
        m_grid.Clear();
        if (!model) return;
        // keep holds the models alive while the raw pointers in chosen are in use.
        std::vector<CtrlRef> keep{model};
        std::vector<clsObject*> chosen{model.get()};
        // The current control's model goes first, because AddCommonPropertiesToGrid takes its rows
        // and values from the first object; chosen controls without a model are skipped.
        for (QWidget* other : canvas->Selection().Items())
            if (other != ctl)
                if (const CtrlRef m = page->GetCurrentCtrlCls(other)) {
                    keep.push_back(m);
                    chosen.push_back(m.get());
                }
        if (chosen.size() > 1) AddCommonPropertiesToGrid(chosen);
        else AddPropertiesToGrid(model.get());
    } catch (const std::exception&) {
        m_grid.Clear();
    }
}

void clsPropertyEditing::RefreshPageProperties() {
    try {
        m_grid.Clear();
        if (const PageRef page = m_window.ShownPage()) AddPropertiesToGrid(page.get());
    } catch (const std::exception&) {
        m_grid.Clear();
    }
}

bool clsPropertyEditing::AddPropertiesToGrid(clsObject* obj) {
    if (!obj) return false;
    try {
        const QString className = obj->ClassName();
        for (const clsMemberInfo& m : obj->TypeInfo().Members()) {
            // Rows come only from zero-argument getters that have a catalogue entry keyed
            // "ClassName.Property", and they follow the type's member order.
            if (m.eKind != MemberKind::PropertyGet || m.lArgCount != 0) continue;
            QVariant v;
            if (!GetPropertyByName(obj, m.strName, v)) continue;
            if (IsArrayVariant(v) || IsObjectVariant(v) || IsNullVariant(v) || VarTypeOf(v) == VarType::Variant)
                continue;
            const PropertyItemRef row = m_colPropertiesInfo.Item(className + QLatin1Char('.') + m.strName);
            if (!row) continue;
            m_grid.AddItem(m.strName, row->TypeID(), v, row->Description(), row->Contents(), row->Tag());
        }
        return true;
    } catch (const std::exception& e) {
        LErrorReport(e);
    }
    return false;
}

bool clsPropertyEditing::AddCommonPropertiesToGrid(const std::vector<clsObject*>& objs) {
    if (objs.empty() || !objs.front()) return false;
    clsObject* first = objs.front();
    try {
        const QString className = first->ClassName();
        for (const clsMemberInfo& m : first->TypeInfo().Members()) {
            if (m.eKind != MemberKind::PropertyGet || m.lArgCount != 0) continue;
            // Each control's own key: no value several controls could share.
            if (m.strName == QLatin1String("Name")) continue;
            QVariant v;
            if (!GridValue(first, m.strName, v)) continue;
            const PropertyItemRef row = m_colPropertiesInfo.Item(className + QLatin1Char('.') + m.strName);
            if (!row) continue;
            // A row survives only when every other object has a gridable value and a catalogue row
            // with the same type, tag and content texts; the loop stops at the first object that
            // fails this. mixed is set when any value differs from the first object's.
            bool common = true, mixed = false;
            for (size_t i = 1; i < objs.size() && common; ++i) {
                QVariant w;
                const PropertyItemRef other =
                    GridValue(objs[i], m.strName, w)
                        ? m_colPropertiesInfo.Item(objs[i]->ClassName() + QLatin1Char('.') + m.strName)
                        : nullptr;
                // The same row means the same editor, dialog and choices.
                common = other && other->TypeID() == row->TypeID() && other->Tag() == row->Tag() &&
                         other->ContentTexts() == row->ContentTexts();
                mixed = mixed || !SameValue(v, w);
            }
            if (!common) continue;
            const PropertyItemRef added =
                m_grid.AddItem(m.strName, row->TypeID(), v, row->Description(), row->Contents(), row->Tag());
            // A mixed row keeps the first object's value but is marked mixed and redrawn, using
            // the grid's last row index right after AddItem.
            if (mixed && added) {
                added->SetMixed(true);
                m_grid.RefreshPropertyItem(m_grid.RowCount() - 1);
            }
        }
        return true;
    } catch (const std::exception& e) {
        LErrorReport(e);
    }
    return false;
}

bool clsPropertyEditing::LetPropertyByName(clsObject* obj, const QString& strName, const QVariant& vValue) {
    // Goes straight to clsDesignChanges::WriteProperty and returns its result.
    return clsDesignChanges::WriteProperty(obj, strName, vValue);
}

// ---------------------------------------------------------------- editing

std::shared_ptr<clsObject> clsPropertyEditing::EditModel() const { return m_objEditModel.lock(); }

// The primary comes first, then the other chosen models that are still alive. A model gone since
// BeforeEdit drops out silently, so the list can be shorter than the selection was.
std::vector<std::shared_ptr<clsObject>> clsPropertyEditing::EditModels() const {
    std::vector<std::shared_ptr<clsObject>> models;
    if (std::shared_ptr<clsObject> m = EditModel()) models.push_back(std::move(m));
    for (const std::weak_ptr<clsObject>& o : m_objEditOthers)
        if (std::shared_ptr<clsObject> m = o.lock()) models.push_back(std::move(m));
    return models;
}

void clsPropertyEditing::Grid_BeforeEdit(bool& Cancel) {
    const PageRef page = m_window.ShownPage();
    if (!page) return;
    uctlPage* canvas = m_window.PageCanvas(page->m_uctlPageIndex);
    // The targets are fixed here for the whole edit; ValidateEdit and Grid_Commit use these, not
    // the selection at their own time.
    m_ctlEditTarget = canvas ? canvas->GetCurrentControl() : nullptr;
    m_objEditOthers.clear();
    if (m_ctlEditTarget) {
        m_objEditModel = page->GetCurrentCtrlCls(m_ctlEditTarget.data());
        m_bEditPage = false;
        for (QWidget* other : canvas->Selection().Items())
            if (other != m_ctlEditTarget.data())
                if (const CtrlRef m = page->GetCurrentCtrlCls(other)) m_objEditOthers.push_back(m);
    } else {
        // With no current control, the edit goes to the page itself.
        m_objEditModel = page;
        m_bEditPage = true;
    }
    // Only control edits are cancelled on a locked page; the page's own rows, Locked among them,
    // stay editable.
    Cancel = m_ctlEditTarget && m_window.PageLocked();
}

void clsPropertyEditing::ValidateEdit(const PropertyItemRef& row, bool& Cancel, QString& NewString) {
    if (!m_window.ShownPage() || !row) return;
    const std::shared_ptr<clsObject> model = EditModel();
    if (!model) return;
    bool accepted = false;
    if (m_bEditPage) {
        // Page edits ask the page alone; a model that is no clsPage leaves accepted false, so the
        // edit is refused.
        if (auto* page = dynamic_cast<clsPage*>(model.get())) accepted = page->CheckPropertyValue(row->Caption(), NewString);
    } else {
        // Every control the edit goes to must take it; the first to refuse says why.
        accepted = true;
        // Models that are not ICtrl are passed over, so when none of them is, the edit is
        // accepted.
        for (const std::shared_ptr<clsObject>& each : EditModels())
            if (auto* ctrl = dynamic_cast<ICtrl*>(each.get()); ctrl && accepted)
                accepted = ctrl->CheckPropertyValue(row->Caption(), NewString);
    }
    if (accepted) {
        try {
            row->SetValue(NewString);
        } catch (const clsError&) {
            // A text the row's type cannot take as it stands ("45x" on a number
            // row): the grid reads its number when it converts the edit.
        }
        return;
    }
    // On refusal the text falls back to the row's current value, or to its display text when that
    // cannot be converted, and Cancel is set.
    try {
        NewString = CStr(row->Value());
    } catch (const clsError&) {
        NewString = row->Text();
    }
    Cancel = true;
}

void clsPropertyEditing::Grid_AfterEdit(bool& Cancel, QString& NewString) {
    // The grid's selected row is taken as the row being edited.
    ValidateEdit(m_grid.SelectedItem(), Cancel, NewString);
}

void clsPropertyEditing::ShowModelValue(const PropertyItemRef& row, clsObject& model) {
    QVariant now;
    // A property the model cannot read, or a value the row cannot take, leaves the row as it is.
    if (!GetPropertyByName(&model, row->Caption(), now)) return;
    try {
        row->SetValue(now);
    } catch (const clsError&) {
        return;
    }
    m_grid.RefreshPropertyItem(-1);
}

void clsPropertyEditing::Grid_Commit(const PropertyItemRef& PropertyItem) {
    if (!PropertyItem) return;
    const QString name = PropertyItem->Caption();
    const std::shared_ptr<clsObject> model = EditModel();
    const PageRef page = m_window.ShownPage();
    // With several controls chosen, the value goes to each of them through CommitToEach instead of
    // the single-target path below.
    if (!m_bEditPage && !m_objEditOthers.empty()) {
        // A dialog row's button goes first: the grid is filled again below, and
        // an editor still open would be committed once more on the way.
        if (PropertyItem->TypeID() == PROPTYPE_DIALOG) m_grid.EditControlHide(false, true);
        CommitToEach(PropertyItem);
        return;
    }
    // The commit with its follow-ups is one step of the design history.
    m_changes.CommitWithFollowUps(model.get(), name, [&] {
        if (model && m_bEditPage) {
            const bool written = m_changes.CommitProperty(*model, name, PropertyItem->Value(), false);
            // What the page holds now, whether it took the value or kept its own.
            ShowModelValue(PropertyItem, *model);
            if (written) {
                // Locking is passed to the window only when the page took the new value.
                if (name == QLatin1String("Locked")) {
                    try {
                        m_window.SetPageLocked(CBool(PropertyItem->Value()));
                    } catch (const clsError&) {
                    }
                }
            }
            // The toolbar, the tab lock images and the canvas are refreshed whether or not the
            // value was written.
            m_window.RefreshToolbarState();
            m_window.RefreshTabLockImages();
            if (auto* shown = dynamic_cast<clsPage*>(model.get()))
                if (uctlPage* canvas = m_window.PageCanvas(shown->m_uctlPageIndex)) canvas->RefreshCanvas();
        } else if (auto* ctrl = dynamic_cast<clsCtrlBase*>(model.get())) {
            // The handle is read before the commit, so FollowUp can tell whether the property gave
            // the widget a new handle.
            const qint32 oldHwnd = HwndOf(ctrl->m_objCtrl.data());
            if (m_changes.CommitProperty(*ctrl, name, PropertyItem->Value(), true)) {
                // True from FollowUp means the set of rows may have changed: the grid is rebuilt
                // and the edited row chosen again by name.
                if (FollowUp(*ctrl, name, oldHwnd)) {
                    RefreshProperties();
                    m_grid.SelectItem(name);
                } else {
                    // The model may have made the value its own (29.5 twips are 30).
                    ShowModelValue(PropertyItem, *ctrl);
                }
                if (page) m_window.ShowHandles(true, page->m_uctlPageIndex);
            } else {
                // The model kept its value; so does the grid.
                ShowModelValue(PropertyItem, *ctrl);
            }
        }
        return true;
    });
    // For single-target commits the dialog button is hidden after the step; the multi-target path
    // hides it before.
    if (PropertyItem->TypeID() == PROPTYPE_DIALOG) m_grid.EditControlHide(false, true);
}

void clsPropertyEditing::CommitToEach(const PropertyItemRef& PropertyItem) {
    const QString name = PropertyItem->Caption();
    // The value is read once, before any write, so every target gets the same value.
    const QVariant value = PropertyItem->Value();
    const std::vector<std::shared_ptr<clsObject>> models = EditModels();
    std::vector<clsObject*> targets;
    for (const auto& m : models) targets.push_back(m.get());
    // For each target, objects that are not controls and refused writes report false. FollowUp's
    // result is ignored because the grid is rebuilt after all targets anyway.
    m_changes.CommitOnEach(targets, name, [&](clsObject& obj) {
        auto* ctrl = dynamic_cast<clsCtrlBase*>(&obj);
        if (!ctrl) return false;
        const qint32 oldHwnd = HwndOf(ctrl->m_objCtrl.data());
        if (!m_changes.CommitProperty(*ctrl, name, value, false)) return false;
        FollowUp(*ctrl, name, oldHwnd);
        return true;
    });
    // The rows show what the controls hold now: one value, or a blank where a
    // control made the value its own or refused it.
    RefreshProperties();
    m_grid.SelectItem(name);
    if (const PageRef page = m_window.ShownPage()) m_window.ShowHandles(true, page->m_uctlPageIndex);
}

// Runs the side effects that a committed property needs on the widget or the model. True tells
// Grid_Commit to rebuild the grid; false means the edited row alone is enough.
bool clsPropertyEditing::FollowUp(clsObject& model, const QString& strName, qint32 lOldHwnd) {
    auto* ctrl = dynamic_cast<clsCtrlBase*>(&model);
    if (!ctrl) return false;
    const PageRef page = m_window.ShownPage();
    uctlPage* canvas = page ? m_window.PageCanvas(page->m_uctlPageIndex) : nullptr;
    const auto is = [&strName](const char* n) { return strName == QLatin1String(n); };
    try {
        switch (ctrl->CtrlKind()) {
        case KIND_BUTTON:
        case KIND_IMAGE:
            // A new picture, or Stretch on an image, needs only a repaint; the rows stay as they
            // are.
            if (is("Picture") || (ctrl->CtrlKind() == KIND_IMAGE && is("Stretch")))
                if (ctrl->m_objCtrl) ctrl->m_objCtrl->update();
            return false;
        case KIND_LABEL:
        case KIND_CHECK: return is("Appearance");
        case KIND_PROGRESS:
            if (!is("Scrolling") && !is("Orientation")) return false;
            // For Scrolling and Orientation, the canvas is handed the control's current handle
            // through ReentrySubClassControl.
            if (canvas && ctrl->m_objCtrl) canvas->ReentrySubClassControl(HwndOf(ctrl->m_objCtrl.data()));
            return true;
        case KIND_TEXT: {
            if (!is("Alignment")) return false;
            const qint32 hwnd = HwndOf(ctrl->m_objCtrl.data());
            if (canvas && hwnd) {
                // Alignment can give the text box a new handle: the old handle is passed along,
                // and a changed handle is given to SetSubClassHwndList.
                canvas->ReentrySubClassControl(hwnd, lOldHwnd);
                if (hwnd != lOldHwnd) canvas->SetSubClassHwndList(hwnd);
            }
            return true;
        }
        case KIND_SLIDER: {
            auto* slider = dynamic_cast<clsCtrlSlider*>(ctrl);
            if (!slider) return false;
            if (is("Orientation")) return true;
            if (is("SelectRange")) {
                // Turning SelectRange on needs nothing. Turning it off clears the length and sets
                // the start to Value's number, so a Value of 40 gives SelStart 40.
                if (slider->SelectRange()) return false;
                slider->SetSelLength(0);
                // Max and Value may carry a binding: only their value parts count,
                // and one that is no number leaves the selection as it is.
                qint32 value = 0;
                if (ReadNumber(slider->Value(), value)) slider->SetSelStart(value);
                return true;
            }
            if (is("SelLength") || is("SelStart")) {
                qint32 max = 0;
                const bool haveMax = ReadNumber(slider->Max(), max);
                // Example: SelStart 8, SelLength 5 and Max 10 give 13 > 10, so the length becomes
                // 2. The sum is taken in 64 bits, so two large 32-bit values cannot overflow it.
                if (slider->SelectRange() && haveMax && qint64(slider->SelStart()) + slider->SelLength() > max) {
                    slider->SetSelLength(max - slider->SelStart());
                    return true;
                }
                if (!slider->SelectRange()) {
                    // The value follows the selection start; a binding stays bound.
                    const QString text = slider->Value();
                    const int at = text.indexOf(VarsSeparator());
                    // The separator and everything after it are kept: a SelStart of 7 turns Value
                    // "3" into "7" with the same tail.
                    slider->SetValue(QString::number(slider->SelStart()) + (at < 0 ? QString() : text.mid(at)));
                    return true;
                }
            }
            // With SelectRange on and the selection within Max, nothing more is done.
            return false;
        }
        default: return false;
        }
    } catch (const std::exception& e) {
        DebugPrint(QStringLiteral("clsPropertyEditing::FollowUp - ") + QString::fromUtf8(e.what()));
        // A failure is logged and true returned, so the grid is rebuilt from what the model now
        // holds.
        return true;
    }
}

void clsPropertyEditing::Grid_CustomEditClick(bool& Commit, QString& NewString) {
    Q_UNUSED(NewString);
    // Nothing is committed unless a dialog below ends with a value.
    Commit = false;
    qint32 left = 0, bottom = 0, width = 0, height = 0;
    // The editor's place in twips, used to put the dialog beside it.
    m_grid.GetCurEditCtrlPos(left, bottom, width, height);
    const PropertyItemRef row = m_grid.SelectedItem();
    if (!row) return;
    qint32 tag = 0;
    try {
        // A tag that is not a number opens no dialog.
        tag = CLng(row->Tag());
    } catch (const clsError&) {
        return;
    }
    QString current;
    try {
        // Differing values: the dialog starts from nothing.
        current = row->Mixed() ? QString() : CStr(row->Value());
    } catch (const clsError&) {
        current = row->Text();
    }
    switch (tag) {
    case 1:
    case 3:
    case 5: {
        frmVarsProperty dlg(m_window.HostWidget());
        // Maps tags to the dialog's property types: 1 gives 2, 3 gives 1 and 5 gives 0.
        dlg.SetPropertyType(tag == 1 ? 2 : tag == 3 ? 1 : 0);
        dlg.SetVarsMaxSource(&LargestVariableNumber);
        dlg.SetProperty(current);
        const bool ok = dlg.ShowModal([left, bottom, width](QWidget& d) {
            qint32 l = 0, t = 0;
            GetDialogPosition(&d, left, bottom, l, t);
            // Puts the dialog at the editor's right edge, converting twips to pixels.
            d.move(TwipsToPixelsX(l + width), TwipsToPixelsY(t));
        });
        if (ok) {
            bool cancel = false;
            QString text = dlg.Property();
            // ValidateEdit puts the text into the row when every target takes it; its cancel flag
            // is not read, and Commit is set either way.
            ValidateEdit(row, cancel, text);
            Commit = true;
        }
        break;
    }
    case 4: {
        QVariant result;
        if (ShowCommonDialog(SharedCommonDialog(), COMMONDIALOG_FONT, result, QString(), current)) {
            // Only a non-empty string result counts; any other result commits nothing.
            const QString text = VarTypeOf(result) == VarType::String ? result.toString() : QString();
            if (!text.isEmpty()) {
                bool cancel = false;
                QString s = text;
                ValidateEdit(row, cancel, s);
                Commit = true;
            }
        }
        break;
    }
    // Other tags have no dialog here.
    default: break;
    }
}

} // namespace qv
