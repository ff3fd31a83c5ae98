#pragma once
// frmVarsProperty: the variable binding dialog. Edits one property text of a
// control model — its value part and, optionally, a binding to a controller
// variable with a direction and a variable number ("value;#" + "+", "-" or "*" +
// number) — and shows the composed text (lblReflectValue) while it is edited. The
// property grid's host opens it for dialog-edited values (PropertyType 0), colours
// (1, "..." opens the colour chooser at the value's colour, or at the one chosen
// last when the value is no colour number) and pictures (2, "..." opens the
// picture library in choosing mode), placed under the grid's editor.
//
// Use: set PropertyType and Property, place it, ShowModal(); then read Cancel and,
// when False, Property. Each ShowModal loads the dialog afresh: texts, fields from
// Property, and the largest variable number, asked of the source its caller gave
// (SetVarsMaxSource; the caller knows the variable store, the dialog does not); a
// source that fails (clsError or another exception: the store cannot be opened)
// shows text 501 and the dialog works on without a limit, as it does without a
// source. The characters "#", ";" and "*" never stay in the value (text 502). The
// limit is forgotten when the dialog closes.
//
// Ownership: the caller owns the dialog and the source; the dialog owns its widgets.
#include <QDialog>
#include <functional>
#include <memory>

class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace qv {

class frmVarsProperty : public QDialog {
    Q_OBJECT
public:
    explicit frmVarsProperty(QWidget* parent = nullptr);
    ~frmVarsProperty() override;

    // 0 plain value, 1 colour, 2 picture.
    qint32 PropertyType() const { return m_lPropertyType; }
    void SetPropertyType(qint32 v) { m_lPropertyType = v; }
    // On entry the property's current text; after OK the composed text.
    QString Property() const { return m_strProperty; }
    void SetProperty(const QString& v) { m_strProperty = v; }
    // True when the dialog was closed with Cancel (or Esc, or not shown at all).
    bool Cancel() const { return m_bCancel; }

    // The load handler: texts, fields from Property, the variable link.
    void Load();
    // Load, then shown modally through the dialog service; False when cancelled.
    // fnPlace, when given, moves the loaded (and so sized) dialog before it shows.
    bool ShowModal(const std::function<void(QWidget&)>& fnPlace = {});

    // Asked on each Load for the largest variable number the store allows; it may
    // throw when the store cannot be opened.
    using VarsMaxSource = std::function<qint32()>;
    void SetVarsMaxSource(VarsMaxSource fnSource) { m_fnVarsMax = std::move(fnSource); }
    // The largest variable number the store allows; -1 while none is known.
    qint32 VarsMax() const { return m_lVarsMax; }

    // The dialog's parts, for placing and for tests.
    QLabel* lblReflectValue() const { return m_lblReflectValue; }
    QLineEdit* txtInitValue() const { return m_txtInitValue; }
    QLineEdit* txtVarsNo() const { return m_txtVarsNo; }
    QCheckBox* chkVars() const { return m_chkVars; }
    QRadioButton* optVarsType(int i) const { return m_optVarsType[i]; }
    QPushButton* cmdRefer() const { return m_cmdRefer; }
    QPushButton* cmdOK() const { return m_cmdOK; }
    QPushButton* cmdCancel() const { return m_cmdCancel; }

public slots:
    void reject() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ReadVarsMax();
    void txtInitValue_Change();
    void txtVarsNo_Change();
    void txtVarsNo_Validate();
    void chkVars_Click();
    void optVarsType_Click(int index);
    void cmdRefer_Click();
    void cmdOK_Click();
    QChar DirectionChar() const;
    void ReplaceDirection();

    qint32 m_lPropertyType = 0;
    QString m_strProperty;
    bool m_bCancel = true;
    qint32 m_lVarsMax = -1;
    bool m_bBadKey = false;
    QChar m_iBadKey;
    bool m_bLoading = false;

    VarsMaxSource m_fnVarsMax;

    QFrame* m_fraBorder = nullptr;
    QLabel* m_lblReflectValue = nullptr;
    QLineEdit* m_txtInitValue = nullptr;
    QPushButton* m_cmdRefer = nullptr;
    QCheckBox* m_chkVars = nullptr;
    QRadioButton* m_optVarsType[3] = {nullptr, nullptr, nullptr};
    QLineEdit* m_txtVarsNo = nullptr;
    QPushButton* m_cmdOK = nullptr;
    QPushButton* m_cmdCancel = nullptr;
};

} // namespace qv
