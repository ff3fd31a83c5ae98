#pragma once
// clsPageTabStrip: the main window's strip of page tabs, a QTabBar that remembers
// the size of a tab for what decides it (text, icon, place in the row, current or
// not, icon size, shape, elide mode) instead of asking the style every time.
//
// Why: the toolkit's tab bar measures every tab through the style whenever it lays
// itself out, and it lays itself out after every tab added, renamed or selected,
// so a panel of N pages cost N * N measurements to open (500 pages: minutes). With
// the sizes remembered, a layout costs a look-up per tab.
//
// Sizes are forgotten when the font, the style or the palette changes; tabs with
// buttons of their own are measured by the toolkit as before. Owned by its Qt
// parent like any widget.
#include <QHash>
#include <QHashFunctions>
#include <QSize>
#include <QTabBar>

namespace qv {

class clsPageTabStrip : public QTabBar {
public:
    explicit clsPageTabStrip(QWidget* parent = nullptr) : QTabBar(parent) {}

    // Tabs measured through the style so far (tests).
    qint64 Measurements() const { return m_llMeasured; }

    // While many tabs are added to the hidden strip in a row: every tab is taken
    // to be as large as the last one measured, without a look-up. The toolkit's
    // bar (6.4) lays all its tabs out after every tab added, even when hidden, so
    // N pages cost N * N size look-ups; sizes never shown need not be right. The
    // strip lays itself out with the true sizes once it is shown again.
    void SetQuickSizes(bool bQuick);

protected:
    QSize tabSizeHint(int index) const override;
    QSize minimumTabSizeHint(int index) const override;
    void changeEvent(QEvent* event) override;

private:
    // Everything a tab's size depends on.
    struct Key {
        QString strText;
        qint64 llIcon = 0; // icon cache key, 0 without icon
        int lPlace = 0;    // only, first, middle or last tab
        bool bCurrent = false;
        bool bValid = false; // False: measured by the toolkit every time
        bool operator==(const Key& o) const {
            return llIcon == o.llIcon && lPlace == o.lPlace && bCurrent == o.bCurrent && strText == o.strText;
        }
        friend size_t qHash(const Key& k, size_t seed = 0) {
            return qHashMulti(seed, k.strText, k.llIcon, k.lPlace, k.bCurrent);
        }
    };
    Key KeyOf(int index) const;

    mutable QHash<Key, QSize> m_hashHint;
    mutable QHash<Key, QSize> m_hashMinimum;
    // The bar's own settings the remembered sizes were measured with.
    mutable QSize m_szIcon;
    mutable int m_lShape = -1, m_lElide = -1;
    mutable qint64 m_llMeasured = 0;
    bool m_bQuick = false;
    mutable QSize m_szLastHint, m_szLastMinimum;
};

} // namespace qv
