#pragma once
// ICtrl: the contract every control model keeps, so that the page, the run cycle,
// the run-time actions, the property commit and the paste command can work on a
// model without knowing its kind. Models implement it through clsCtrlBase.
//
// The live control handed to SetPropertiesToCtrl belongs to the canvas; the model
// only keeps a non-owning pointer to it (m_objCtrl).
#include <QString>
#include <QVariant>

class QWidget;

namespace qv {

class clsObject;

class ICtrl {
public:
    virtual ~ICtrl() = default;

    // Interface write of AutoUpdate: deliberately without effect (the model's own
    // AutoUpdate property stores). The read gives the model's AutoUpdate.
    virtual void ICtrl_LetAutoUpdate(bool bValue) = 0;
    virtual bool ICtrl_AutoUpdate() const = 0;
    // True while the user changed the live control in run mode since the run cycle
    // last wrote the model's outputs.
    virtual void ICtrl_LetModifyData(bool bValue) = 0;
    virtual bool ICtrl_ModifyData() const = 0;

    // Gives a run-time value to the live control's property; the stored text stays.
    // Unknown names, unconvertible values and refusals are skipped; always True.
    virtual bool SetVarsProperty(const QString& strPropName, const QVariant& vValue, bool bCancel = false) = 0;
    // The live control's current value of a property, for an output variable.
    // Names the kind does not handle leave vValue as it was. bCancel is in/out and
    // no kind sets it. Throws clsError when the live control is missing or fails.
    virtual bool GetVarsProperty(const QString& strPropName, QVariant& vValue, bool& bCancel) = 0;
    // Applies every stored property (value parts) to a new live control; values the
    // control refuses are skipped, so attaching always completes.
    virtual bool SetPropertiesToCtrl(QWidget* objCtrl) = 0;
    // Validates a text typed in the property grid; a refusal has shown its message.
    virtual bool CheckPropertyValue(const QString& strPropName, const QVariant& vValue) = 0;
    // Makes this fresh model a copy of a model of the same kind, for pasting.
    virtual bool CopyProperty(clsObject* cSourceCtrl) = 0;
};

} // namespace qv
