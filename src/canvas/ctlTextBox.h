#pragma once
// ctlTextBox: the live text box (kind 1), a multi-line plain-text editor. Owned by
// the canvas; the text model only points at it and sets it by property name.
//
// Names accepted by SetProp and reported by GetProp (besides the common ones of
// clsLiveControlBase: Left/Top/Width/Height, Enabled, Visible, Font*):
//   "Text"        QString  the whole text (plain; line breaks kept).
//   "Alignment"   qint32   0 left, 1 right, 2 centre.
//   "Appearance"  qint32   0 flat, 1 three-dimensional (sunken frame).
//   "BorderStyle" qint32   0 none, 1 fixed single.
//   "Locked"      bool     read-only for the user (run mode).
//   "BackColor"   qint32   colour number 0..&HFFFFFF or &H800000nn (system colour
//   "ForeColor"   qint32   through the widget's palette).
//   "Tag"         any      free value for the canvas; kept and reported.
//   "MultiLine"   bool     read only, always true.
// Numbers outside these ranges are refused with clsError 380 (13 for no number).
// Signals: textChanged() of QTextEdit, also for texts set through "Text".
#include "canvas/clsLiveControlBase.h"
#include <QTextEdit>

namespace qv {

class ctlTextBox : public QTextEdit, public clsLiveControlBase {
    Q_OBJECT
public:
    explicit ctlTextBox(QWidget* parent = nullptr);

protected:
    bool SetKindProp(const QString& name, const QVariant& value) override;
    bool GetKindProp(const QString& name, QVariant& out) const override;
    QList<QPalette::ColorRole> BackRoles() const override;
    QList<QPalette::ColorRole> ForeRoles() const override;

private:
    void ApplyFrame();
    void ApplyAlignment();

    qint32 m_lAlignment = 0;
    qint32 m_lAppearance = 1;
    qint32 m_lBorderStyle = 1;
    QVariant m_varTag;
};

} // namespace qv
