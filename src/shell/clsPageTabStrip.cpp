#include "shell/clsPageTabStrip.h"
#include <QEvent>
#include <QIcon>

namespace qv {

namespace {
// A panel seldom has more distinct page names than this; beyond it the sizes are
// measured again rather than kept without end.
constexpr qsizetype kMaxRemembered = 4096;
} // namespace

clsPageTabStrip::Key clsPageTabStrip::KeyOf(int index) const {
    Key k;
    if (tabButton(index, LeftSide) || tabButton(index, RightSide) || !isTabVisible(index)) return k;
    if (iconSize() != m_szIcon || int(shape()) != m_lShape || int(elideMode()) != m_lElide) {
        m_hashHint.clear();
        m_hashMinimum.clear();
        m_szIcon = iconSize();
        m_lShape = int(shape());
        m_lElide = int(elideMode());
    }
    const int n = count();
    // Styles may draw the first, last and only tab and the current one differently.
    k.lPlace = n == 1 ? 0 : index == 0 ? 1 : index == n - 1 ? 3 : 2;
    k.bCurrent = index == currentIndex();
    const QIcon icon = tabIcon(index);
    k.llIcon = icon.isNull() ? 0 : icon.cacheKey();
    k.strText = tabText(index);
    k.bValid = true;
    return k;
}

void clsPageTabStrip::SetQuickSizes(bool bQuick) {
    if (m_bQuick == bQuick) return;
    m_bQuick = bQuick;
    // The bar keeps the layout it made with the taken sizes until something marks
    // it stale; setting its icon size does (the same size keeps what is remembered).
    if (!bQuick) setIconSize(iconSize());
}

QSize clsPageTabStrip::tabSizeHint(int index) const {
    if (m_bQuick && m_szLastHint.isValid()) return m_szLastHint;
    const Key key = KeyOf(index);
    if (!key.bValid) return QTabBar::tabSizeHint(index);
    if (const auto it = m_hashHint.constFind(key); it != m_hashHint.cend()) return m_szLastHint = *it;
    ++m_llMeasured;
    const QSize size = QTabBar::tabSizeHint(index);
    if (m_hashHint.size() >= kMaxRemembered) m_hashHint.clear();
    m_hashHint.insert(key, size);
    return m_szLastHint = size;
}

QSize clsPageTabStrip::minimumTabSizeHint(int index) const {
    if (m_bQuick && m_szLastMinimum.isValid()) return m_szLastMinimum;
    const Key key = KeyOf(index);
    if (!key.bValid) return QTabBar::minimumTabSizeHint(index);
    if (const auto it = m_hashMinimum.constFind(key); it != m_hashMinimum.cend()) return m_szLastMinimum = *it;
    const QSize size = QTabBar::minimumTabSizeHint(index);
    if (m_hashMinimum.size() >= kMaxRemembered) m_hashMinimum.clear();
    m_hashMinimum.insert(key, size);
    return m_szLastMinimum = size;
}

void clsPageTabStrip::changeEvent(QEvent* event) {
    switch (event->type()) {
    case QEvent::FontChange:
    case QEvent::StyleChange:
    case QEvent::PaletteChange:
        m_hashHint.clear();
        m_hashMinimum.clear();
        break;
    default:
        break;
    }
    QTabBar::changeEvent(event);
}

} // namespace qv
