#pragma once
// frmSetting: the options dialog. Edits the panel-wide options of one panel (grid,
// canvas size, run-window options) in a modal dialog shown through the dialog
// service; OK applies them through clsDesignChanges::SetPanelOptions (which marks
// the panel modified), Cancel changes nothing. The caller then applies the options to its
// windows (canvas size, grid, layout, caption).
//
// The four number fields check themselves when the focus leaves them: a text that
// is no number keeps the focus with the whole text selected; a number is rounded
// and held within its limits (grid 30-500 twips, canvas 100-10000 pixels); an empty
// field gives the lower limit. OK checks them again, so the values applied are
// always numbers within the limits; Cancel and Escape leave without a check.
//
// Ownership: the dialog owns its widgets; it shares the panel (m_objPages) with
// its caller and uses the caller's clsDesignChanges, which must outlive it. It keeps no state between showings: ShowSetting fills every field
// again from the panel.
#include <QDialog>
#include <memory>
#include <optional>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace qv {

class clsDesignChanges;
class clsPages;

class frmSetting : public QDialog {
    Q_OBJECT
public:
    explicit frmSetting(clsDesignChanges& changes, QWidget* parent = nullptr);
    ~frmSetting() override;

    // The panel the dialog edits; set before ShowSetting.
    std::shared_ptr<clsPages> m_objPages;

    // Fills the fields from m_objPages and shows the dialog modally through the
    // dialog service. True when it was closed with OK (the options then applied).
    bool ShowSetting();

    // The display presets in list order (position = m_lDisplay).
    static const QStringList& DisplayPresetNames();
    // The value a number field shows after its check: the text rounded (half to
    // even) and held within lMin..lMax, lMin for an empty text; none for a text
    // that is no number or does not fit a 32-bit number.
    static std::optional<qint32> CheckNumberText(const QString& text, qint32 lMin, qint32 lMax);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Fill();
    // Checks one field and shows the result; False (focus kept, text selected)
    // for a text that is no number.
    bool ValidateField(QLineEdit* field);
    void cmdOK_Click();

    clsDesignChanges& m_changes;
    QCheckBox* m_chkShowGrid = nullptr;
    QLineEdit* m_txtGridWidth = nullptr;
    QLineEdit* m_txtGridHeight = nullptr;
    QRadioButton* m_optType[2] = {nullptr, nullptr};
    QComboBox* m_cmbDisplay = nullptr;
    QLineEdit* m_txtCanvasWidth = nullptr;
    QLineEdit* m_txtCanvasHeight = nullptr;
    QCheckBox* m_chkShowOnTop = nullptr;
    QCheckBox* m_chkHideToolBar = nullptr;
    QPushButton* m_cmdOK = nullptr;
    QPushButton* m_cmdCancel = nullptr;
};

} // namespace qv
