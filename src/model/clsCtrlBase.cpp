/*
 * Holds the behaviour every control model shares. Property-grid rules show a message and return
 * false on refusal. Design writes (Put*) store the text first and then push its value part to the
 * live control. Attach-time (Apply*) and run-time (Vars*) writes skip values the control refuses.
 * A ring of per-property time stamps is also kept, and paste copies properties through reflection.
 * Font and geometry reads go to the live control; without one they throw NoObject, unless a
 * clsStoredReadScope is open on the thread, in which case the stored fields are returned.
 */
#include "model/clsCtrlBase.h"
#include "model/IPageCanvas.h"
#include "platform/clsError.h"
#include "platform/clsMessageService.h"
#include "platform/modDebug.h"
#include "platform/modReflection.h"
#include <limits>

#include "model/modModelMessage.h"

namespace qv {

// A fresh model starts with the default font text, so Font has a stored value even before any
// control is attached.
clsCtrlBase::clsCtrlBase() : m_strFont(DefaultFontText()) {}
clsCtrlBase::~clsCtrlBase() = default;

void clsCtrlBase::ICtrl_LetAutoUpdate(bool) {
    // Kept without effect: the interface write never changed a model, and stored
    // panels write ICtrl_AutoUpdate after AutoUpdate.
}

// ---------------------------------------------------------------- validation

bool clsCtrlBase::RefuseValue(qint32 lTextNumber, const QVariantList& values) {
    // Every refusal has already shown its message, so callers only pass the false on.
    ShowModelMessage(lTextNumber, values);
    return false;
}

bool clsCtrlBase::ValueText(const QVariant& vValue, qint32 lGeneric, QString& out) {
    if (!TryVariantToText(vValue, out)) return RefuseValue(lGeneric);
    return true;
}

bool clsCtrlBase::CheckSizeRule(const QVariant& vValue, qint32 lGeneric) {
    QString text;
    if (!ValueText(vValue, lGeneric, text)) return false;
    qint32 n = 0;
    // A size is refused when the lenient read fails or gives less than 30. For example, 29 is
    // refused and 30 passes.
    if (!TryReadLenientLong(text, n) || n < 30) return RefuseValue(lGeneric);
    return true;
}

bool clsCtrlBase::CheckNotEmptyRule(const QVariant& vValue, qint32 lGeneric) {
    QString text;
    if (!ValueText(vValue, lGeneric, text)) return false;
    if (text.isEmpty()) return RefuseValue(lGeneric);
    return true;
}

bool clsCtrlBase::ReadValuePartStrict(const QVariant& vValue, qint32 lGeneric, qint32& out) {
    QString text;
    if (!ValueText(vValue, lGeneric, text)) return false;
    // Only the value part of the stored text is read, and strictly.
    if (!TryReadStrictLong(qv::SplitPropertyPart(text), out)) return RefuseValue(lGeneric);
    return true;
}

bool clsCtrlBase::CheckRangeRule(const QVariant& vValue, qint32 lo, qint32 hi, qint32 lGeneric,
                                 qint32 lRangeText, const QString& strPropName) {
    qint32 n = 0;
    if (!ReadValuePartStrict(vValue, lGeneric, n)) return false;
    // The bounds are inclusive: with lo=0 and hi=10, both 0 and 10 pass and 11 is refused. The
    // range message names the property.
    if (n < lo || n > hi) return RefuseValue(lRangeText, {strPropName});
    return true;
}

bool clsCtrlBase::ReadStoredStrict(const QString& storedText, qint32& out) {
    return TryReadStrictLong(qv::SplitPropertyPart(storedText), out);
}

bool clsCtrlBase::CheckKindProperty(const QString&, const QVariant&, bool& bHandled) {
    // The base kind claims no property, so CheckPropertyValue falls through to the shared rules.
    bHandled = false;
    return true;
}

bool clsCtrlBase::CheckColorRules(const QString& strPropName, const QVariant& vValue, bool& bHandled) const {
    if (strPropName == QLatin1String("BackColor") || strPropName == QLatin1String("ForeColor")) {
        bHandled = true;
        return CheckNotEmptyRule(vValue, GenericInvalidText());
    }
    return true;
}

bool clsCtrlBase::CheckPropertyValue(const QString& strPropName, const QVariant& vValue) {
    bool handled = false;
    // The kind's own rule runs first and decides alone once it sets handled. Only otherwise does
    // the shared Height/Width size rule apply. Any other name passes.
    const bool result = CheckKindProperty(strPropName, vValue, handled);
    if (handled) return result;
    if (strPropName == QLatin1String("Height") || strPropName == QLatin1String("Width"))
        return CheckSizeRule(vValue, GenericInvalidText());
    return true;
}

// ---------------------------------------------------------------- operations

bool clsCtrlBase::UnloadControl() {
    QWidget* w = m_objCtrl.data();
    // With no live control there is nothing to unload, and that counts as success.
    if (!w) return true;
    try {
        bool ok = true;
        // The canvas destroys its own controls. m_objCtrl is cleared only when the canvas reports
        // success, so a refused unload leaves the model still attached.
        if (IPageCanvas* canvas = IPageCanvas::OfLiveControl(w)) {
            ok = canvas->UnloadLiveControl(w);
        } else {
            delete w; // no canvas to ask: the widget is ours to drop
        }
        if (ok) m_objCtrl = nullptr;
        return ok;
    } catch (const std::exception&) {
        // An exception from the canvas becomes false and leaves m_objCtrl set.
        return false;
    }
}

QStringList clsCtrlBase::PropertyNames() const {
    QStringList names;
    bool started = false;
    // Only the members listed after "AddType" count as properties. Methods are skipped, and a name
    // listed more than once is kept once, in its first position.
    for (const clsMemberInfo& m : TypeInfo().Members()) {
        if (!started) {
            started = m.strName == QLatin1String("AddType");
            continue;
        }
        if (m.eKind == MemberKind::Method) continue;
        if (!names.contains(m.strName)) names.append(m.strName);
    }
    return names;
}

qint32 clsCtrlBase::TimeStampCapacity() const {
    static_assert(sizeof(int) >= 4);
    // One time-stamp slot per property name.
    return static_cast<qint32>(PropertyNames().size());
}

void clsCtrlBase::SetPropNameToTimeStampData(const QString& strCaption) {
    // The ring is sized on the first stamp. A kind with no property names records no stamps at
    // all.
    if (m_aryTimeStamp.empty()) {
        const qint32 capacity = TimeStampCapacity();
        if (capacity <= 0) return;
        m_aryTimeStamp.resize(static_cast<size_t>(capacity));
    }
    // The position wraps to 0, overwriting the oldest entry. With capacity 3, the fourth name
    // lands in slot 0. A new entry starts with date 0 and number 0, and the revision counts every
    // call.
    if (m_lTimeStampPos >= static_cast<int>(m_aryTimeStamp.size())) m_lTimeStampPos = 0;
    m_aryTimeStamp[static_cast<size_t>(m_lTimeStampPos)] = TimeStampEntry{strCaption, 0.0, 0};
    ++m_lTimeStampPos;
    ++m_llTimeStampRevision;
}

qint32 clsCtrlBase::TimeStampSlot(const QString& strCaption) const {
    for (size_t i = 0; i < m_aryTimeStamp.size(); ++i) {
        const TimeStampEntry& e = m_aryTimeStamp[i];
        // A null name marks a slot never written. The match ignores case, so "value" finds
        // "Value", and the first matching slot wins.
        if (!e.strName.isNull() && e.strName.compare(strCaption, Qt::CaseInsensitive) == 0)
            return static_cast<qint32>(i);
    }
    return -1;
}

void clsCtrlBase::TimeStampAt(qint32 lSlot, double& dDate, qint32& lNumber) const {
    // at() throws std::out_of_range for -1 or a slot past the end, so TimeStampSlot's result must
    // be checked before calling this.
    const TimeStampEntry& e = m_aryTimeStamp.at(static_cast<size_t>(lSlot));
    dDate = e.dDate;
    lNumber = e.lNumber;
}

void clsCtrlBase::SetTimeStampAt(qint32 lSlot, double dDate, qint32 lNumber) {
    TimeStampEntry& e = m_aryTimeStamp.at(static_cast<size_t>(lSlot));
    e.dDate = dDate;
    e.lNumber = lNumber;
}

// The base knows no variable properties: every name maps to -1, and a write by id changes nothing
// and gives false.
qint32 clsCtrlBase::VarsPropertyId(const QString&) const { return -1; }

bool clsCtrlBase::SetVarsPropertyAt(qint32, const QVariant&) { return false; }

QVariant clsCtrlBase::GetLastTimeStamp(const QString& strCaption) const {
    for (const TimeStampEntry& e : m_aryTimeStamp)
        if (!e.strName.isNull() && e.strName.compare(strCaption, Qt::CaseInsensitive) == 0)
            return QVariantList{MakeDate(e.dDate), QVariant(e.lNumber)};
    return QVariantList{QVariant(), QVariant()};
}

void clsCtrlBase::SetLastTimeStamp(const QString& strCaption, const QVariant& aryDate) {
    for (TimeStampEntry& e : m_aryTimeStamp) {
        if (e.strName.isNull() || e.strName.compare(strCaption, Qt::CaseInsensitive) != 0) continue;
        // The argument is examined only when a name matches. A list shorter than two throws
        // TypeMismatch, and an unknown name returns without error or change.
        const QVariantList pair = aryDate.toList();
        if (pair.size() < 2) throw clsError::TypeMismatch();
        const double date = CDate(pair[0]);
        const qint32 number = CLng(pair[1]);
        // Both conversions run before either field is written, so a failing CDate or CLng leaves
        // the entry as it was.
        e.dDate = date;
        e.lNumber = number;
        return;
    }
}

// ---------------------------------------------------------------- font

bool clsCtrlBase::ApplyFontText(ILiveControl* lc, const QString& text) const {
    FontParts p;
    // Text that does not parse returns false without touching the control.
    if (!TryParseFontText(text, p)) return false;
    // The six parts are set in this order. A refusal partway leaves the earlier parts set and
    // gives false.
    try {
        lc->SetProp(QStringLiteral("FontName"), p.strName);
        lc->SetProp(QStringLiteral("FontSize"), static_cast<float>(p.dSize));
        lc->SetProp(QStringLiteral("FontBold"), p.bBold);
        lc->SetProp(QStringLiteral("FontItalic"), p.bItalic);
        lc->SetProp(QStringLiteral("FontStrikethru"), p.bStrikethru);
        lc->SetProp(QStringLiteral("FontUnderline"), p.bUnderline);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool clsCtrlBase::SetFontToCtrl(QWidget* objCtrl, const QString& strFont) {
    // Without a live control the text is held to what one would show, in the form
    // a live control gives back (size in single precision, switches spelt True or
    // False, parts after the sixth dropped), so that a panel read without a display
    // keeps the font the designer would, to the letter.
    FontParts parts;
    // Text that cannot be shown or parsed is replaced by the default font text.
    m_strFont = IsShowableFontText(strFont) && TryParseFontText(strFont, parts) ? FontTextFromParts(parts)
                                                                                : DefaultFontText();
    ILiveControl* lc = AsLiveControl(objCtrl);
    if (!lc) return true;
    // When the control refuses the normalised font, the default is stored and applied instead. The
    // result is then whether the default took.
    if (ApplyFontText(lc, m_strFont)) return true;
    m_strFont = DefaultFontText();
    return ApplyFontText(lc, m_strFont);
}

QString clsCtrlBase::Font() const {
    // Only a missing control inside a stored-read scope returns the stored text. Otherwise
    // RequireLive throws NoObject.
    if (!Live() && clsStoredReadScope::Active()) return m_strFont;
    ILiveControl* lc = RequireLive();
    return FontTextFromParts(CStr(lc->GetProp(QStringLiteral("FontName"))),
                             CDbl(lc->GetProp(QStringLiteral("FontSize"))),
                             CBool(lc->GetProp(QStringLiteral("FontBold"))),
                             CBool(lc->GetProp(QStringLiteral("FontItalic"))),
                             CBool(lc->GetProp(QStringLiteral("FontStrikethru"))),
                             CBool(lc->GetProp(QStringLiteral("FontUnderline"))));
}

// ---------------------------------------------------------------- geometry

ILiveControl* clsCtrlBase::RequireLive() const {
    ILiveControl* lc = Live();
    if (!lc) throw clsError::NoObject();
    return lc;
}

namespace {
// The counter is per thread, so nested scopes add up and a scope on one thread never changes reads
// on another.
thread_local int t_lStoredReadScopes = 0;
}

clsStoredReadScope::clsStoredReadScope() { ++t_lStoredReadScopes; }
clsStoredReadScope::~clsStoredReadScope() { --t_lStoredReadScopes; }
bool clsStoredReadScope::Active() { return t_lStoredReadScopes > 0; }

qint32 clsCtrlBase::LiveGeometry(const char* liveName, qint32& field) {
    // A live read also refreshes the stored field, so a later stored read returns the last live
    // value.
    if (!Live() && clsStoredReadScope::Active()) return field;
    field = CLng(RequireLive()->GetProp(QString::fromLatin1(liveName)));
    return field;
}

qint32 clsCtrlBase::Height() { return LiveGeometry("Height", m_lHeight); }
qint32 clsCtrlBase::Width() { return LiveGeometry("Width", m_lWidth); }
qint32 clsCtrlBase::Top() { return LiveGeometry("Top", m_lTop); }
qint32 clsCtrlBase::Left() { return LiveGeometry("Left", m_lLeft); }

void clsCtrlBase::PutGeometry(qint32& field, qint32 v, const char* liveName) { PutLong(field, v, liveName); }
void clsCtrlBase::SetHeight(qint32 v) { PutGeometry(m_lHeight, v, "Height"); }
void clsCtrlBase::SetWidth(qint32 v) { PutGeometry(m_lWidth, v, "Width"); }
void clsCtrlBase::SetTop(qint32 v) { PutGeometry(m_lTop, v, "Top"); }
void clsCtrlBase::SetLeft(qint32 v) { PutGeometry(m_lLeft, v, "Left"); }

// ---------------------------------------------------------------- design writes

void clsCtrlBase::PutText(QString& field, const QString& text, const char* liveName) {
    field = text;
    // The field keeps the whole text. Only its value part reaches the live control.
    if (ILiveControl* lc = Live()) lc->SetProp(QString::fromLatin1(liveName), qv::SplitPropertyPart(text));
}

void clsCtrlBase::PutColor(QString& field, const QString& text, const char* liveName) {
    field = text;
    ILiveControl* lc = Live();
    if (!lc) return;
    const QString part = qv::SplitPropertyPart(text);
    // An empty value part leaves the control unchanged. A part that is no colour throws
    // TypeMismatch after the field is already stored.
    if (part.isEmpty()) return;
    qint32 color = 0;
    if (!TryReadColor(part, color)) throw clsError::TypeMismatch();
    lc->SetProp(QString::fromLatin1(liveName), color);
}

void clsCtrlBase::PutLong(qint32& field, qint32 v, const char* liveName) {
    field = v;
    if (ILiveControl* lc = Live()) lc->SetProp(QString::fromLatin1(liveName), v);
}

void clsCtrlBase::PutBool(bool& field, bool v, const char* liveName) {
    field = v;
    if (ILiveControl* lc = Live()) lc->SetProp(QString::fromLatin1(liveName), v);
}

bool clsCtrlBase::StoreWholeText(QString& field, const QString& text, qint32& n) {
    field = text;
    // Returns true only when a control is live and the value part reads strictly as a long. The
    // text is stored in every case.
    if (!Live()) return false;
    const QString part = qv::SplitPropertyPart(text);
    if (part.isEmpty()) return false;
    if (!TryReadStrictLong(part, n)) throw clsError::TypeMismatch();
    return true;
}

void clsCtrlBase::PutAbsLong(QString& field, const QString& text, const char* liveName) {
    qint32 n = 0;
    if (!StoreWholeText(field, text, n)) return;
    // qint32's minimum has no positive counterpart, so negating it would overflow. Otherwise -5 is
    // sent as 5.
    if (n == std::numeric_limits<qint32>::min()) throw clsError::Overflow();
    Live()->SetProp(QString::fromLatin1(liveName), n < 0 ? -n : n);
}

void clsCtrlBase::PutWholeText(QString& field, const QString& text, const char* liveName) {
    qint32 n = 0;
    if (StoreWholeText(field, text, n)) Live()->SetProp(QString::fromLatin1(liveName), n);
}

// ---------------------------------------------------------------- attach time

void clsCtrlBase::ApplyWholeText(ILiveControl* lc, const char* liveName, const QString& text) {
    const QString part = qv::SplitPropertyPart(text);
    qint32 n = 0;
    // At attach time an empty or non-numeric part is skipped silently, where PutWholeText would
    // throw.
    if (part.isEmpty() || !TryReadStrictLong(part, n)) return;
    ApplyValue(lc, liveName, n);
}

bool clsCtrlBase::ApplyValue(ILiveControl* lc, const char* liveName, const QVariant& v) {
    if (!lc) return false;
    return ApplyValue(lc, QString::fromLatin1(liveName), v);
}

bool clsCtrlBase::ApplyValue(ILiveControl* lc, const QString& liveName, const QVariant& v) {
    if (!lc) return false;
    try {
        lc->SetProp(liveName, v);
        return true;
    } catch (const std::exception&) {
        return false; // a refused stored value is skipped so attaching completes
    }
}

void clsCtrlBase::ApplyText(ILiveControl* lc, const char* liveName, const QString& text) {
    ApplyValue(lc, liveName, qv::SplitPropertyPart(text));
}

void clsCtrlBase::ApplyColor(ILiveControl* lc, const char* liveName, const QString& text) {
    qint32 color = 0;
    const QString part = qv::SplitPropertyPart(text);
    if (part.isEmpty() || !TryReadColor(part, color)) return;
    ApplyValue(lc, liveName, color);
}

void clsCtrlBase::ApplyAbsLong(ILiveControl* lc, const char* liveName, const QString& text) {
    const QString part = qv::SplitPropertyPart(text);
    qint32 n = 0;
    // This mirrors PutAbsLong, but skips the minimum instead of throwing Overflow.
    if (part.isEmpty() || !TryReadStrictLong(part, n) || n == std::numeric_limits<qint32>::min()) return;
    ApplyValue(lc, liveName, n < 0 ? -n : n);
}

void clsCtrlBase::ApplyGeometry(ILiveControl* lc) const {
    // These are the stored fields, so a control attached later takes the model's last known
    // position and size.
    ApplyValue(lc, "Height", m_lHeight);
    ApplyValue(lc, "Width", m_lWidth);
    ApplyValue(lc, "Top", m_lTop);
    ApplyValue(lc, "Left", m_lLeft);
}

// ---------------------------------------------------------------- run time

void clsCtrlBase::VarsText(const char* liveName, const QVariant& v) const {
    VarsText(QString::fromLatin1(liveName), v);
}

void clsCtrlBase::VarsColor(const char* liveName, const QVariant& v) const {
    VarsColor(QString::fromLatin1(liveName), v);
}

void clsCtrlBase::VarsSwitch(const char* liveName, const QVariant& v) const {
    VarsSwitch(QString::fromLatin1(liveName), v);
}

void clsCtrlBase::VarsText(const QString& liveName, const QVariant& v) const {
    QString text;
    // A value that cannot be read as text is skipped. With no live control, ApplyValue returns
    // false and nothing happens.
    if (TryVariantToText(v, text)) ApplyValue(Live(), liveName, text);
}

void clsCtrlBase::VarsColor(const QString& liveName, const QVariant& v) const {
    qint32 color = 0;
    if (TryVariantToColor(v, color)) ApplyValue(Live(), liveName, color);
}

void clsCtrlBase::VarsSwitch(const QString& liveName, const QVariant& v) const {
    bool b = false;
    if (TryVariantToSwitch(v, b)) ApplyValue(Live(), liveName, b);
}

void clsCtrlBase::VarsAbsLong(const char* liveName, const QVariant& v) const {
    qint32 n = 0;
    if (TryVariantToAbsLong(v, n)) ApplyValue(Live(), liveName, n);
}

QVariant clsCtrlBase::LiveValue(const char* liveName) const {
    // Throws NoObject when no control is live.
    return RequireLive()->GetProp(QString::fromLatin1(liveName));
}

// ---------------------------------------------------------------- paste

bool clsCtrlBase::ReadForCopy(clsCtrlBase* source, const QString& name, QVariant& out) const {
    // The reflected read comes first. The stored size and font cover only a source whose read
    // failed.
    if (GetPropertyByName(source, name, out)) return true;
    // A source without a live control still has its stored size and font.
    if (name == QLatin1String("Height")) { out = source->m_lHeight; return true; }
    if (name == QLatin1String("Width")) { out = source->m_lWidth; return true; }
    if (name == QLatin1String("Font")) { out = source->m_strFont; return true; }
    return false;
}

bool clsCtrlBase::CopyProperty(clsObject* cSourceCtrl) {
    auto* source = dynamic_cast<clsCtrlBase*>(cSourceCtrl);
    // A model never copies itself, nor a model of another class.
    if (!source || source == this || source->ClassName() != ClassName()) return false;
    try {
        for (const QString& name : PropertyNames()) {
            // Name, Usage and position are never copied, nor are names the kind excludes. A
            // property the source cannot give is skipped.
            if (name == QLatin1String("Name") || name == QLatin1String("Usage") || name == QLatin1String("Top") ||
                name == QLatin1String("Left") || CopyExcluded(name))
                continue;
            QVariant value;
            if (!ReadForCopy(source, name, value)) continue;
            LetPropertyByName(this, name, value);
        }
        // The copy always lands at 300, 300, with no usage and no pending user change.
        m_lTop = 300;
        m_lLeft = 300;
        m_strUsage.clear();
        m_bModifyData = false;
        return true;
    } catch (const std::exception& e) {
        DebugPrint(QStringLiteral("CopyProperty - Error ") + QString::fromUtf8(e.what()));
        return false;
    }
}

} // namespace qv
