/*
 * Shows the colour and font choosers through clsMessageService and works out where a property
 * dialog goes on screen. SharedCommonDialog hands out one function-static chooser object; its
 * m_lColor seeds each colour chooser and takes back the colour chosen. The font chooser splits the
 * caller's comma-separated font text into FontParts, builds a QFont from them, and turns the
 * chosen font back into text with FontTextFromParts.
 */
#include "properties/modCommonDialog.h"
#include "model/modNotation.h"
#include "platform/clsMessageService.h"
#include "platform/modColor.h"
#include "platform/modLocale.h"
#include "platform/modUnits.h"
#include "platform/modVariant.h"
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace qv {

clsCommonDialog& SharedCommonDialog() {
    // A function-local static is built on the first call and lives until the program ends, so the
    // remembered colour carries over between callers.
    static clsCommonDialog dlg;
    return dlg;
}

namespace {

bool ShowColor(clsCommonDialog& dlg, QVariant& vResult) {
    ColorRequest request;
    request.clrInitial = ColorFromNumber(dlg.m_lColor);
    const std::optional<QColor> chosen = clsMessageService::Instance().AskColor(request);
    // On cancel the result is an empty string and the call still returns true; m_lColor keeps its
    // old value, so the next chooser starts from it again.
    if (!chosen) {
        vResult = QString();
        return true;
    }
    dlg.m_lColor = NumberFromColor(*chosen);
    vResult = dlg.m_lColor;
    return true;
}

bool ShowFont(QVariant& vResult, const QString& strCurrent) {
    FontParts parts;
    if (!strCurrent.isEmpty()) {
        const QStringList p = strCurrent.split(QLatin1Char(','));
        // A text of fewer than six parts is turned down before anything shows; any parts after the
        // sixth are ignored.
        if (p.size() < 6) return false;
        try {
            parts.strName = p[0];
            parts.dSize = CSng(QVariant(p[1]));
            parts.bBold = CBool(QVariant(p[2]));
            parts.bItalic = CBool(QVariant(p[3]));
            parts.bStrikethru = CBool(QVariant(p[4]));
            parts.bUnderline = CBool(QVariant(p[5]));
        } catch (const clsError&) {
            return false;
        }
    } else {
        parts.strName = IsJapaneseUi() ? QString::fromUtf8("ＭＳ Ｐゴシック") : QStringLiteral("Arial");
        parts.dSize = 9;
    }
    FontRequest request;
    QFont f(parts.strName);
    // A size of zero or less leaves the QFont at its default point size.
    if (parts.dSize > 0) f.setPointSizeF(parts.dSize);
    f.setBold(parts.bBold);
    f.setItalic(parts.bItalic);
    f.setStrikeOut(parts.bStrikethru);
    f.setUnderline(parts.bUnderline);
    request.fntInitial = f;
    const std::optional<QFont> chosen = clsMessageService::Instance().AskFont(request);
    if (!chosen) {
        vResult = QString();
        return true;
    }
    vResult = FontTextFromParts(chosen->family(), chosen->pointSizeF(), chosen->bold(), chosen->italic(),
                                chosen->strikeOut(), chosen->underline());
    return true;
}

} // namespace

bool ShowCommonDialog(clsCommonDialog& dlg, qint32 lKind, QVariant& vResult, const QString&,
                      const QString& strCurrent) {
    switch (lKind) {
    case COMMONDIALOG_COLOR: return ShowColor(dlg, vResult);
    case COMMONDIALOG_FONT: return ShowFont(vResult, strCurrent);
    default: return true;
    }
}

void GetDialogPosition(QWidget* dialog, qint32 x, qint32 y, qint32& lLeft, qint32& lTop) {
    const QSize size = dialog ? dialog->frameGeometry().size() : QSize();
    const qint32 w = PixelsToTwipsX(size.width());
    const qint32 h = PixelsToTwipsY(size.height());
    lLeft = x - w;
    lTop = y;
    // This rectangle is used only when there is no primary screen.
    QRect screen(0, 0, 1024, 768);
    if (QScreen* s = QGuiApplication::primaryScreen()) screen = s->virtualGeometry();
    const qint32 W = PixelsToTwipsX(screen.x() + screen.width());
    const qint32 H = PixelsToTwipsY(screen.y() + screen.height());
    // The test is on x, not on lLeft: with W = 15360, w = 3000 and x = 16000, lLeft becomes 12360.
    // Otherwise only a left edge that falls past the screen's left is pulled in.
    if (x > W) lLeft = W - w;
    else if (lLeft < PixelsToTwipsX(screen.x())) lLeft = PixelsToTwipsX(screen.x());
    // Only the bottom is checked vertically: with H = 11520, h = 2000 and y = 10000, lTop becomes
    // 9520 less 30 pixels expressed in twips.
    if (y + h > H) lTop = H - h - PixelsToTwipsY(30);
}

} // namespace qv
