#pragma once
// ctlCheckBox: the live check box. Style 0 is the standard check box (kind 3) with
// the values 0 unchecked, 1 checked, 2 greyed; style 1 is the graphical style, a
// push button that stays down while its value is not 0 — the toggle (kind 12).
// The style is fixed at creation. Owned by the canvas; the check-box and toggle
// models only point at it.
//
// Names accepted by SetProp and reported by GetProp (besides the common ones of
// clsLiveControlBase: Left/Top/Width/Height, Enabled, Visible, Font*):
//   "Caption"     QString  the caption ("&" marks the access key).
//   "Value"       qint32   0, 1 or 2; any other number: 380, the box unchanged.
//   "Alignment"   qint32   0 box at the left, 1 box at the right.
//   "Appearance"  qint32   0 flat, 1 three-dimensional.
//   "BackColor"   qint32   colour number 0..&HFFFFFF or &H800000nn.
//   "ForeColor"   qint32   likewise (caption colour).
// Read only:
//   "Style"       qint32   0 standard, 1 graphical.
// Numbers outside these ranges are refused with clsError 380 (13 for no number).
// Signals: Click() after a user click and whenever "Value" changes through SetProp
// (the click notification of the toolkit's check box, on which the toggle groups
// rely); QAbstractButton::clicked() for user clicks only.
// A user click on a box that is 0 or 2 makes it 1; on a box that is 1 makes it 0.
#include "canvas/clsLiveControlBase.h"
#include <QCheckBox>

namespace qv {

class ctlCheckBox : public QCheckBox, public clsLiveControlBase {
    Q_OBJECT
public:
    explicit ctlCheckBox(int style, QWidget* parent = nullptr);

    int Style() const { return m_lStyle; }
    qint32 Value() const;

signals:
    void Click();

protected:
    bool SetKindProp(const QString& name, const QVariant& value) override;
    bool GetKindProp(const QString& name, QVariant& out) const override;
    QList<QPalette::ColorRole> BackRoles() const override;
    QList<QPalette::ColorRole> ForeRoles() const override;
    void nextCheckState() override;
    bool hitButton(const QPoint& pos) const override;
    void paintEvent(QPaintEvent* event) override;

private:
    int m_lStyle;
    qint32 m_lAlignment = 0;
    qint32 m_lAppearance = 1;
};

} // namespace qv
