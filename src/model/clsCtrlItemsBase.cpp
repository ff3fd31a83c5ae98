/*
 * Carries the list behaviour shared by the combo box and list box models. Design-time list text
 * becomes items through DesignItems, used both when List is set and when SetPropertiesToCtrl calls
 * ApplyItemsAndLooks. Run-mode writes arrive through SetVarsProperty and reads through
 * GetVarsProperty, each acting on the live control that Live() returns. The Height rule asks that
 * live control for its style through LiveStyle, so whether Height is accepted depends on a live
 * control being present.
 */
#include "model/clsCtrlItemsBase.h"
#include "platform/modVariant.h"

namespace qv {

namespace {
// The live controls refuse items past this many; reading further is wasted work.
constexpr qint32 MAX_LIVE_ITEMS = 32767;
}

// Empty pieces are kept and nothing is trimmed: "a,,b" gives three items with an empty middle one,
// and "a," gives "a" and an empty last item.
QStringList clsCtrlItemsBase::DesignItems(const QString& listText) {
    const QString part = qv::SplitPropertyPart(listText);
    if (part.isEmpty()) return {};
    return part.split(QLatin1Char(','));
}

// The whole text is stored even when there is no live control, so a later SetPropertiesToCtrl can
// still push its items.
void clsCtrlItemsBase::SetList(const QString& v) {
    m_strList = v;
    ILiveControl* lc = Live();
    if (!lc) return;
    const QStringList items = DesignItems(v);
    if (!items.isEmpty()) lc->SetProp(QStringLiteral("List"), items);
}

qint32 clsCtrlItemsBase::LiveStyle() const {
    ILiveControl* lc = Live();
    if (!lc) return -1;
    // A style that cannot be converted is reported as -1, the same as having no live control.
    try {
        return CLng(lc->GetProp(QStringLiteral("Style")));
    } catch (const std::exception&) {
        return -1;
    }
}

bool clsCtrlItemsBase::CheckKindProperty(const QString& strPropName, const QVariant& vValue, bool& bHandled) {
    if (strPropName == QLatin1String("Height")) {
        bHandled = true;
        // Only the simple style lets its height be chosen; the canvas never makes it.
        if (LiveStyle() != 1) return RefuseValue(HeightRefusedText());
        return true;
    }
    // Every other name goes to the colour rules along with bHandled.
    return CheckColorRules(strPropName, vValue, bHandled);
}

void clsCtrlItemsBase::ApplyItemsAndLooks(ILiveControl* lc, QWidget* objCtrl) {
    const QStringList items = DesignItems(m_strList);
    // An empty list text leaves whatever items the live control already shows.
    if (!items.isEmpty()) ApplyValue(lc, "List", items);
    ApplyColor(lc, "BackColor", m_strBackColor);
    ApplyColor(lc, "ForeColor", m_strForeColor);
    SetFontToCtrl(objCtrl, FontText());
}

bool clsCtrlItemsBase::SetVarsProperty(const QString& strPropName, const QVariant& vValue, bool) {
    if (strPropName == QLatin1String("List")) {
        // A single value, even a text, is not an array, so it is ignored and the write still
        // succeeds.
        if (!IsArrayVariant(vValue)) return true;
        // A QStringList is turned into a QVariantList element by element, so both array forms go
        // through the same loop.
        const QVariantList elements = vValue.typeId() == QMetaType::QStringList
            ? [&] { QVariantList l; for (const QString& s : vValue.toStringList()) l << s; return l; }()
            : vValue.toList();
        if (elements.isEmpty()) return true;
        // For example, 100 elements with ListMax 50 read positions 0 to 49, and 40000 elements
        // with ListMax 40000 stop at 32767.
        const qsizetype limit = qMin<qsizetype>(elements.size(), qMin(m_lListMax, MAX_LIVE_ITEMS));
        QStringList texts;
        for (qsizetype i = 0; i < limit; ++i) {
            QString t;
            if (TryVariantToText(elements[i], t)) texts << t; // an element the list refuses is skipped
        }
        // Skipped elements close up rather than leaving gaps, so a live position can differ from
        // the array position it came from.
        ApplyValue(Live(), "List", texts);
    } else if (strPropName == QLatin1String("SelectIndex")) {
        QString t;
        qint32 index = 0;
        // A value that gives no text, or a text that is not a number, leaves the selection
        // unchanged.
        if (TryVariantToText(vValue, t) && TryReadLenientLong(t, index)) ApplyValue(Live(), "ListIndex", index);
    } else if (strPropName == QLatin1String("BackColor")) {
        VarsColor("BackColor", vValue);
    } else if (strPropName == QLatin1String("ForeColor")) {
        VarsColor("ForeColor", vValue);
    } else if (strPropName == QLatin1String("Enabled")) {
        VarsSwitch("Enabled", vValue);
    } else if (strPropName == QLatin1String("Visible")) {
        VarsSwitch("Visible", vValue);
    }
    return true;
}

bool clsCtrlItemsBase::GetVarsProperty(const QString& strPropName, QVariant& vValue, bool&) {
    if (strPropName == QLatin1String("SelectIndex")) {
        const qint32 index = CLng(LiveValue("ListIndex"));
        // A negative index leaves vValue as the caller passed it.
        if (index >= 0) vValue = index;
    } else if (strPropName == QLatin1String("BackColor")) {
        vValue = LiveValue("BackColor");
    } else if (strPropName == QLatin1String("ForeColor")) {
        vValue = LiveValue("ForeColor");
    }
    return true;
}

} // namespace qv
