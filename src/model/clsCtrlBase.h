#pragma once
// clsCtrlBase: the part every control model shares — the common fields, the private
// state (AddType, AutoUpdate, ModifyData, font text, time-stamp table), the common
// properties and operations, and the helpers the kinds use to talk to their live
// control and to validate property texts. A model owns nothing: m_objCtrl points at
// the live control, which belongs to the page canvas.
//
// How to add a kind
// -----------------
// 1. Derive `class clsCtrlXxx : public clsCtrlBase` in src/model/clsCtrlXxx.{h,cpp}.
//    Keep the kind's stored values as private members with their initial values;
//    colours, captions, numbers that may carry a binding are QString texts.
// 2. Implement CtrlKind(), GenericInvalidText() (its "Invalid Value." text number),
//    SetVarsProperty, GetVarsProperty, SetPropertiesToCtrl, and, when the kind has
//    rules beyond Height/Width, CheckKindProperty. Excluded paste properties go in
//    CopyExcluded.
// 3. TypeInfo(): one clsTypeBuilder table, in this order:
//        AddCtrlCommonHead(b);          // m_objCtrl ... m_strUsage, ICtrl_ members,
//                                       // common operations, AddType, Name, Usage
//        (image only: its extra fields go between AddCtrlCommonFields and
//         AddCtrlCommonMembers, which AddCtrlCommonHead combines)
//        b.Property("Caption", &clsCtrlXxx::Caption, &clsCtrlXxx::SetCaption); ...
//        AddCtrlFont(b); AddCtrlEnabled(b); AddCtrlVisible(b); AddCtrlAutoUpdate(b);
//        AddCtrlGeometry(b);            // Height, Width, Top, Left
//    at the places the kind's property list has them. That order is the file format.
// 4. Property setters: store first, then, when attached, give the value part to the
//    live control with PutText / PutColor / PutLong / PutAbsLong (errors reach the
//    writer). SetPropertiesToCtrl uses the Apply* helpers (refusals are skipped),
//    SetVarsProperty the Vars* helpers (failures are skipped).
// 5. Register the class in modModels.cpp (kind number and class name).
#include "model/ILiveControl.h"
#include "model/ICtrl.h"
#include "model/modNotation.h"
#include "platform/clsObject.h"
#include "platform/clsTypeInfo.h"
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <atomic>
#include <vector>

namespace qv {

// How a model came to its page (AddType).
enum CtrlAddType : qint32 { ADDTYPE_NEW = 0, ADDTYPE_LOADED = 1, ADDTYPE_PASTED = 2 };

class clsCtrlBase : public clsObject, public ICtrl {
public:
    // ---- common fields, in file order ----
    QPointer<QWidget> m_objCtrl; // the attached live control; never stored
    QString m_strKey;            // key in the page collection ("Label_3")
    bool m_bEnableCtrl = false;  // locked against moving and sizing in design mode
    qint32 m_lZOrder = 0;
    qint32 m_lHeight = 300;      // twips
    qint32 m_lWidth = 500;
    qint32 m_lTop = 300;
    qint32 m_lLeft = 300;
    QString m_strUsage;

    clsCtrlBase();
    ~clsCtrlBase() override;

    // Kind number 0-16 of the model.
    virtual qint32 CtrlKind() const = 0;
    // The kind's "Invalid Value." text number (514 label, 533 text box ...).
    virtual qint32 GenericInvalidText() const = 0;

    // The live control as an ILiveControl, or null when not attached.
    ILiveControl* Live() const { return AsLiveControl(m_objCtrl.data()); }

    // ---- ICtrl ----
    void ICtrl_LetAutoUpdate(bool bValue) override;
    bool ICtrl_AutoUpdate() const override { return m_bAutoUpdate; }
    void ICtrl_LetModifyData(bool bValue) override {
        m_bModifyData = bValue;
        if (bValue) s_llModifyMarks.fetch_add(1, std::memory_order_relaxed);
    }
    bool ICtrl_ModifyData() const override { return m_bModifyData; }
    // How many times any model's ModifyData was set: while it stays, no flag was
    // raised, and the run cycle need not look at each model's.
    static quint64 ModifyMarksAll() { return s_llModifyMarks.load(std::memory_order_relaxed); }
    // Height/Width lenient >= 30 unless the kind handles the name (CheckKindProperty).
    bool CheckPropertyValue(const QString& strPropName, const QVariant& vValue) override;
    // Reads the source through its public properties and stores into the fields:
    // every listed property but Name, Usage, Top, Left and CopyExcluded ones; then
    // Top = Left = 300, Usage = "", ModifyData = False. Key, z-order and lock stay.
    bool CopyProperty(clsObject* cSourceCtrl) override;

    // ---- common operations ----
    // Unloads the live control through the canvas that holds it (IPageCanvas);
    // without a canvas the widget is destroyed directly. True when nothing is
    // attached; False when the canvas could not unload it.
    bool UnloadControl();
    QString SplitPropertyPart(const QString& strText) const { return qv::SplitPropertyPart(strText); }
    // Time-stamp table: one entry per listed property (Name ... Left). Registering
    // writes at the write position, which wraps to 0 at the capacity; look-ups take
    // the first entry whose name matches without regard to case.
    void SetPropNameToTimeStampData(const QString& strCaption);
    // {date, number} of the entry, or {Empty, Empty} when there is none.
    QVariant GetLastTimeStamp(const QString& strCaption) const;
    // aryDate: array whose elements 0 and 1 are a date and a number. No entry: no-op.
    // Throws clsError 13 when the pair cannot be converted.
    void SetLastTimeStamp(const QString& strCaption, const QVariant& aryDate);
    qint32 TimeStampCapacity() const;
    // The same table by place, for a caller that looks a name up once (the run
    // cycle, at every changed value): the place GetLastTimeStamp(strCaption) reads,
    // -1 when there is none. Places hold while TimeStampRevision() stays; every
    // registration changes it. TimeStampAt/SetTimeStampAt take a place found so.
    qint32 TimeStampSlot(const QString& strCaption) const;
    quint64 TimeStampRevision() const { return m_llTimeStampRevision; }
    void TimeStampAt(qint32 lSlot, double& dDate, qint32& lNumber) const;
    void SetTimeStampAt(qint32 lSlot, double dDate, qint32 lNumber);

    // A bound property's run-time push found once by name: a number that
    // SetVarsPropertyAt takes in place of the name and that does what
    // SetVarsProperty(strPropName, value) does, or -1 when the kind has none for
    // the name (then the push is SetVarsProperty by name). Numbers hold for the
    // model's life. A class derived from a kind that answers here must answer -1
    // for the names it pushes differently (the kinds answer -1 for any class
    // derived from them).
    virtual qint32 VarsPropertyId(const QString& strPropName) const;
    virtual bool SetVarsPropertyAt(qint32 lId, const QVariant& vValue);

    // Sets the model's font text (the default font text when empty) and, with a live
    // control, gives it the font; a text that fails falls back to the default font,
    // tried once. False when even the default could not be applied.
    bool SetFontToCtrl(QWidget* objCtrl, const QString& strFont);

    // ---- common properties ----
    void SetAddType(qint32 v) { m_lAddType = v; }
    qint32 AddType() const { return m_lAddType; }
    QString Name() const { return m_strKey; }
    void SetName(const QString&) {} // the key is made by the page
    QString Usage() const { return m_strUsage; }
    void SetUsage(const QString& v) { m_strUsage = v; }
    QString Enabled() const { return m_strEnabled; }
    void SetEnabled(const QString& v) { m_strEnabled = v; }
    QString Visible() const { return m_strVisible; }
    void SetVisible(const QString& v) { m_strVisible = v; }
    bool AutoUpdate() const { return m_bAutoUpdate; }
    void SetAutoUpdate(bool v) { m_bAutoUpdate = v; }
    // Geometry reads the live control (and keeps the value in the field); without
    // one they throw clsError 91, unless a clsStoredReadScope is open (then the
    // stored field). Writes store and, when attached, move the control.
    qint32 Height();
    qint32 Width();
    qint32 Top();
    qint32 Left();
    void SetHeight(qint32 v);
    void SetWidth(qint32 v);
    void SetTop(qint32 v);
    void SetLeft(qint32 v);
    // Font read back from the live control (clsError 91 without one; the stored
    // font text while a clsStoredReadScope is open).
    QString Font() const;
    void SetFont(const QString& v) { SetFontToCtrl(m_objCtrl.data(), v); }
    // The stored font text.
    QString FontText() const { return m_strFont; }

    // The names of the kind's properties from Name to Left, in list order.
    QStringList PropertyNames() const;

    // ---- validation helpers (also for pages) ----
    // Information box with the text of that number (%1%... = values); gives False.
    static bool RefuseValue(qint32 lTextNumber, const QVariantList& values = {});
    // The text of a typed value; False (with the generic message) when it is none.
    static bool ValueText(const QVariant& vValue, qint32 lGeneric, QString& out);
    // Lenient reading of the whole text must be >= 30.
    static bool CheckSizeRule(const QVariant& vValue, qint32 lGeneric);
    // Empty text refused with the generic message.
    static bool CheckNotEmptyRule(const QVariant& vValue, qint32 lGeneric);
    // The value part read strictly; refused with the generic message when unreadable
    // (an empty value part included).
    static bool ReadValuePartStrict(const QVariant& vValue, qint32 lGeneric, qint32& out);
    // The value part read strictly within [lo, hi], else lRangeText with %1% = the
    // property name; unreadable: the generic message.
    static bool CheckRangeRule(const QVariant& vValue, qint32 lo, qint32 hi, qint32 lGeneric,
                               qint32 lRangeText, const QString& strPropName);
    // A stored property text (Min, Max, Value) read strictly through its value part.
    static bool ReadStoredStrict(const QString& storedText, qint32& out);

protected:
    // Kind rules of CheckPropertyValue; set bHandled when the name is the kind's.
    virtual bool CheckKindProperty(const QString& strPropName, const QVariant& vValue, bool& bHandled);
    // "BackColor"/"ForeColor": empty text refused (shared by most kinds).
    bool CheckColorRules(const QString& strPropName, const QVariant& vValue, bool& bHandled) const;
    // Properties CopyProperty leaves alone besides the common ones.
    virtual bool CopyExcluded(const QString& strPropName) const { return false; }
    // Reads a source property for CopyProperty; the base falls back to the stored
    // size and font when the source has no live control.
    virtual bool ReadForCopy(clsCtrlBase* source, const QString& name, QVariant& out) const;

    // Design writes on an attached model; refusals throw to the writer.
    void PutText(QString& field, const QString& text, const char* liveName);
    void PutColor(QString& field, const QString& text, const char* liveName);
    void PutLong(qint32& field, qint32 v, const char* liveName);
    void PutBool(bool& field, bool v, const char* liveName);
    // Whole number made positive, applied when the value part is not empty
    // (check box, toggle, option value); an unreadable value part throws 13.
    void PutAbsLong(QString& field, const QString& text, const char* liveName);
    // Whole-number text (ranges, grid and chart counts): stored first; then, when
    // attached and the value part is not empty, its strict reading goes to the live
    // control. A value part that is no number throws clsError 13, a refusal of the
    // live control 380, both to the writer (the text stays stored).
    void PutWholeText(QString& field, const QString& text, const char* liveName);
    // The storing and reading both of the above share: true with n read when there
    // is a live control and a value part to give it.
    bool StoreWholeText(QString& field, const QString& text, qint32& n);

    // Attach-time application; every refusal is skipped.
    static bool ApplyValue(ILiveControl* lc, const char* liveName, const QVariant& v);
    static void ApplyText(ILiveControl* lc, const char* liveName, const QString& text);
    static void ApplyColor(ILiveControl* lc, const char* liveName, const QString& text);
    static void ApplyAbsLong(ILiveControl* lc, const char* liveName, const QString& text);
    // PutWholeText at attach time: skipped when the value part is empty, unreadable
    // or refused.
    static void ApplyWholeText(ILiveControl* lc, const char* liveName, const QString& text);
    void ApplyGeometry(ILiveControl* lc) const;

    // Run-time pushes (SetVarsProperty); every failure is skipped. The forms with a
    // QString name spare the name's conversion (pushes by number, at every tick).
    void VarsText(const char* liveName, const QVariant& v) const;
    void VarsColor(const char* liveName, const QVariant& v) const;
    void VarsSwitch(const char* liveName, const QVariant& v) const;
    void VarsAbsLong(const char* liveName, const QVariant& v) const;
    void VarsText(const QString& liveName, const QVariant& v) const;
    void VarsColor(const QString& liveName, const QVariant& v) const;
    void VarsSwitch(const QString& liveName, const QVariant& v) const;
    static bool ApplyValue(ILiveControl* lc, const QString& liveName, const QVariant& v);
    // Run-time reads (GetVarsProperty); clsError 91 without a live control.
    QVariant LiveValue(const char* liveName) const;
    ILiveControl* RequireLive() const;

private:
    qint32 LiveGeometry(const char* liveName, qint32& field);
    void PutGeometry(qint32& field, qint32 v, const char* liveName);
    bool ApplyFontText(ILiveControl* lc, const QString& text) const;

    qint32 m_lAddType = ADDTYPE_NEW;
    bool m_bAutoUpdate = false;
    bool m_bModifyData = false;
    QString m_strEnabled = QStringLiteral("True");
    QString m_strVisible = QStringLiteral("True");
    QString m_strFont;

    struct TimeStampEntry {
        QString strName;
        double dDate = 0;
        qint32 lNumber = 0;
    };
    std::vector<TimeStampEntry> m_aryTimeStamp;
    int m_lTimeStampPos = 0;
    quint64 m_llTimeStampRevision = 0;
    static inline std::atomic<quint64> s_llModifyMarks{0};
};

// While one is open on the current thread, geometry and font reads of models
// without a live control answer with the stored values instead of failing. The
// panel file writer opens one, so a panel written without a display (the command
// line tool, a page never shown) keeps its sizes, positions and fonts.
class clsStoredReadScope {
public:
    clsStoredReadScope();
    ~clsStoredReadScope();
    clsStoredReadScope(const clsStoredReadScope&) = delete;
    clsStoredReadScope& operator=(const clsStoredReadScope&) = delete;
    static bool Active();
};

// ---- registration helpers: the common members in file order ----
namespace ctrlreg {
template <class T, class F> void Field(clsTypeBuilder<T>& b, const char* name, F clsCtrlBase::*pm) {
    b.template Field<F>(name, static_cast<F T::*>(pm));
}
template <class T, class R, class A>
void Property(clsTypeBuilder<T>& b, const char* name, R (clsCtrlBase::*get)() const, void (clsCtrlBase::*set)(A)) {
    b.Property(name, static_cast<R (T::*)() const>(get), static_cast<void (T::*)(A)>(set));
}
// A property whose getter needs the live control (non-const, may throw).
template <class T, class A>
void LiveProperty(clsTypeBuilder<T>& b, const char* name, VarType type, qint32 (clsCtrlBase::*get)(),
                  void (clsCtrlBase::*set)(A)) {
    b.Getter(name, type, 0, [get](T& o, QVariantList&) { return QVariant((o.*get)()); });
    b.PropertyPut(name, static_cast<void (T::*)(A)>(set));
}
} // namespace ctrlreg

// m_objCtrl ... m_strUsage.
template <class T> void AddCtrlCommonFields(clsTypeBuilder<T>& b) {
    ctrlreg::Field(b, "m_objCtrl", &clsCtrlBase::m_objCtrl);
    ctrlreg::Field(b, "m_strKey", &clsCtrlBase::m_strKey);
    ctrlreg::Field(b, "m_bEnableCtrl", &clsCtrlBase::m_bEnableCtrl);
    ctrlreg::Field(b, "m_lZOrder", &clsCtrlBase::m_lZOrder);
    ctrlreg::Field(b, "m_lHeight", &clsCtrlBase::m_lHeight);
    ctrlreg::Field(b, "m_lWidth", &clsCtrlBase::m_lWidth);
    ctrlreg::Field(b, "m_lTop", &clsCtrlBase::m_lTop);
    ctrlreg::Field(b, "m_lLeft", &clsCtrlBase::m_lLeft);
    ctrlreg::Field(b, "m_strUsage", &clsCtrlBase::m_strUsage);
}

// ICtrl_SetVarsProperty ... ICtrl_ModifyData, UnloadControl ... SetLastTimeStamp,
// AddType (write only), Name, Usage.
template <class T> void AddCtrlCommonMembers(clsTypeBuilder<T>& b) {
    b.Method("ICtrl_SetVarsProperty", VarType::Boolean, 3, [](T& o, QVariantList& a) {
        if (a.size() < 2) throw clsError::InvalidCall();
        const bool cancel = a.size() > 2 && !IsEmptyVariant(a[2]) ? CBool(a[2]) : false;
        return QVariant(o.SetVarsProperty(CStr(a[0]), a[1], cancel));
    });
    b.Method("ICtrl_GetVarsProperty", VarType::Boolean, 3, [](T& o, QVariantList& a) {
        if (a.size() < 2) throw clsError::InvalidCall();
        while (a.size() < 3) a.append(false);
        bool cancel = !IsEmptyVariant(a[2]) && CBool(a[2]);
        QVariant value = a[1];
        const bool r = o.GetVarsProperty(CStr(a[0]), value, cancel);
        a[1] = value;
        a[2] = cancel;
        return QVariant(r);
    });
    b.Method("ICtrl_SetPropertiesToCtrl", VarType::Boolean, 1, [](T& o, QVariantList& a) {
        if (a.isEmpty()) throw clsError::InvalidCall();
        return QVariant(o.SetPropertiesToCtrl(qobject_cast<QWidget*>(a[0].value<QObject*>())));
    });
    b.Method("ICtrl_CheckPropertyValue", VarType::Boolean, 2, [](T& o, QVariantList& a) {
        if (a.size() < 2) throw clsError::InvalidCall();
        return QVariant(o.CheckPropertyValue(CStr(a[0]), a[1]));
    });
    b.Putter("ICtrl_AutoUpdate", VarType::Boolean, 0, [](T& o, QVariantList& a) { o.ICtrl_LetAutoUpdate(CBool(a.last())); });
    b.Getter("ICtrl_AutoUpdate", VarType::Boolean, 0, [](T& o, QVariantList&) { return QVariant(o.ICtrl_AutoUpdate()); });
    b.Putter("ICtrl_ModifyData", VarType::Boolean, 0, [](T& o, QVariantList& a) { o.ICtrl_LetModifyData(CBool(a.last())); });
    b.Getter("ICtrl_ModifyData", VarType::Boolean, 0, [](T& o, QVariantList&) { return QVariant(o.ICtrl_ModifyData()); });
    b.Method("UnloadControl", VarType::Boolean, 0, [](T& o, QVariantList&) { return QVariant(o.UnloadControl()); });
    b.Method("SplitPropertyPart", VarType::String, 1, [](T& o, QVariantList& a) {
        if (a.isEmpty()) throw clsError::InvalidCall();
        return QVariant(o.SplitPropertyPart(CStr(a[0])));
    });
    b.Method("SetPropNameToTimeStampData", VarType::Void, 1, [](T& o, QVariantList& a) {
        if (a.isEmpty()) throw clsError::InvalidCall();
        o.SetPropNameToTimeStampData(CStr(a[0]));
        return QVariant();
    });
    b.Method("GetLastTimeStamp", VarType::Variant, 1, [](T& o, QVariantList& a) {
        if (a.isEmpty()) throw clsError::InvalidCall();
        return o.GetLastTimeStamp(CStr(a[0]));
    });
    b.Method("SetLastTimeStamp", VarType::Void, 2, [](T& o, QVariantList& a) {
        if (a.size() < 2) throw clsError::InvalidCall();
        o.SetLastTimeStamp(CStr(a[0]), a[1]);
        return QVariant();
    });
    b.PropertyPut("AddType", static_cast<void (T::*)(qint32)>(&clsCtrlBase::SetAddType));
    ctrlreg::Property(b, "Name", &clsCtrlBase::Name, &clsCtrlBase::SetName);
    ctrlreg::Property(b, "Usage", &clsCtrlBase::Usage, &clsCtrlBase::SetUsage);
}

template <class T> void AddCtrlCommonHead(clsTypeBuilder<T>& b) {
    AddCtrlCommonFields(b);
    AddCtrlCommonMembers(b);
}

template <class T> void AddCtrlFont(clsTypeBuilder<T>& b) {
    ctrlreg::Property(b, "Font", &clsCtrlBase::Font, &clsCtrlBase::SetFont);
}
template <class T> void AddCtrlEnabled(clsTypeBuilder<T>& b) {
    ctrlreg::Property(b, "Enabled", &clsCtrlBase::Enabled, &clsCtrlBase::SetEnabled);
}
template <class T> void AddCtrlVisible(clsTypeBuilder<T>& b) {
    ctrlreg::Property(b, "Visible", &clsCtrlBase::Visible, &clsCtrlBase::SetVisible);
}
template <class T> void AddCtrlAutoUpdate(clsTypeBuilder<T>& b) {
    ctrlreg::Property(b, "AutoUpdate", &clsCtrlBase::AutoUpdate, &clsCtrlBase::SetAutoUpdate);
}
template <class T> void AddCtrlHeight(clsTypeBuilder<T>& b) {
    ctrlreg::LiveProperty(b, "Height", VarType::Long, &clsCtrlBase::Height, &clsCtrlBase::SetHeight);
}
template <class T> void AddCtrlWidth(clsTypeBuilder<T>& b) {
    ctrlreg::LiveProperty(b, "Width", VarType::Long, &clsCtrlBase::Width, &clsCtrlBase::SetWidth);
}
template <class T> void AddCtrlTop(clsTypeBuilder<T>& b) {
    ctrlreg::LiveProperty(b, "Top", VarType::Long, &clsCtrlBase::Top, &clsCtrlBase::SetTop);
}
template <class T> void AddCtrlLeft(clsTypeBuilder<T>& b) {
    ctrlreg::LiveProperty(b, "Left", VarType::Long, &clsCtrlBase::Left, &clsCtrlBase::SetLeft);
}
// Height, Width, Top, Left: the end of every kind's list.
template <class T> void AddCtrlGeometry(clsTypeBuilder<T>& b) {
    AddCtrlHeight(b);
    AddCtrlWidth(b);
    AddCtrlTop(b);
    AddCtrlLeft(b);
}

} // namespace qv
