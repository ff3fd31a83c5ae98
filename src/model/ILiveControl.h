#pragma once
// ILiveControl: a live control as the control models see it. The models drive and
// read their control only through this, so the document needs nothing of the canvas;
// the canvas's live controls (real QWidgets) implement it, and the run cycle and the
// canvas itself use it too. The canvas owns the widget, models only point at it.
//
// Properties are reached by the names the models use ("Caption", "BackColor",
// "Value", "Left", "FontName", ...). Positions and sizes are in twips; colours are
// colour numbers (qint32, 800000nn = system colour nn, drawn with the desktop
// palette). SetProp throws clsError 380 when the control refuses a value and 438 for
// a name it does not have; GetProp throws 438 for an unknown name.
#include <QString>
#include <QVariant>
#include <QWidget>

namespace qv {

class ILiveControl {
public:
    virtual ~ILiveControl() = default;
    // Control kind 0-16 (a graphical-style check box, the toggle, is kind 12).
    virtual int Kind() const = 0;
    // Position in the canvas's array of live controls of this kind.
    virtual int Index() const = 0;
    // Opaque window handle id the canvas gave this control (unique per process).
    virtual qint32 Hwnd() const = 0;
    // Name of the canvas array the control belongs to (e.g. "cmdButton").
    virtual QString ArrayName() const = 0;
    virtual QWidget* Widget() = 0;
    virtual void SetProp(const QString& name, const QVariant& value) = 0;
    virtual QVariant GetProp(const QString& name) const = 0;
};

// The interface of a widget, or null when the widget is no live control.
inline ILiveControl* AsLiveControl(QWidget* w) { return dynamic_cast<ILiveControl*>(w); }
inline const ILiveControl* AsLiveControl(const QWidget* w) { return dynamic_cast<const ILiveControl*>(w); }

} // namespace qv
