/*
 * Draws one picture inside an optional flat or sunken border and turns mouse events into signals
 * with twips positions. Property setters change the picture, stretch and border fields and
 * schedule a repaint. paintEvent then reads those fields through InnerRect and PictureRect, so
 * what is painted matches the geometry the canvas asks for. The overlay painter installed through
 * SetOverlayPainter runs last in every paint, on top of the picture and the border.
 */
#include "canvas/uctlImage.h"
#include "canvas/modDrawnControls.h"
#include "canvas/modLiveControls.h"
#include "platform/clsError.h"
#include "platform/modDebug.h"
#include "platform/modUnits.h"
#include "platform/modVariant.h"
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <qdrawutil.h>

namespace qv {

uctlImage::uctlImage(QWidget* parent) : QWidget(parent), clsLiveControlBase(KIND_IMAGE) {
    AttachWidget(this);
    // Transparent where no picture is: nothing behind the picture is painted.
    setAttribute(Qt::WA_NoSystemBackground);
    // Tracking lets MouseMove fire while no button is held.
    setMouseTracking(true);
}

void uctlImage::Cls() {
    m_picture = QPixmap();
    update();
}

int uctlImage::BorderWidth() const {
    // Two pixels for the sunken border and one for the flat one, matching the rings that
    // paintEvent draws.
    if (m_lBorderStyle == 0) return 0;
    return m_lAppearance == 1 ? 2 : 1;
}

QRect uctlImage::InnerRect() const {
    const int b = BorderWidth();
    // A 100 by 50 widget with the sunken border gives a 96 by 46 inside that starts at (2, 2).
    return rect().adjusted(b, b, -b, -b);
}

QRect uctlImage::PictureRect() const {
    if (m_picture.isNull()) return {};
    const QRect inner = InnerRect();
    if (m_bStretch) return inner;
    // A picture at its own size grows and shrinks with the canvas's scale.
    const QSize own = (m_picture.deviceIndependentSize() * Zoom().Factor()).toSize();
    // A 200 by 100 picture at factor 1.5 becomes 300 by 150 and is then cut to the inside.
    return QRect(inner.topLeft(), own).intersected(inner);
}

void uctlImage::SetOverlayPainter(OverlayPainter painter) {
    m_overlay = std::move(painter);
    update();
}

void uctlImage::DrawAreaRect(QPainter& painter, const clsRect& r) {
    // The painter state is saved and restored, so the caller's painter keeps its pen, brush and
    // hints.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.setPen(QPen(QColor(255, 0, 0), 1, Qt::DotLine, Qt::FlatCap));
    painter.setBrush(Qt::NoBrush);
    // Normalising the corners makes a box dragged up or to the left draw the same way. With a
    // one-pixel pen, a width of right - left still reaches the right corner itself.
    const int left = qMin(r.Left(), r.Right()), right = qMax(r.Left(), r.Right());
    const int top = qMin(r.Top(), r.Bottom()), bottom = qMax(r.Top(), r.Bottom());
    painter.drawRect(QRect(left, top, right - left, bottom - top));
    painter.restore();
}

void uctlImage::SetPicture(const QVariant& value) {
    // An invalid or null QVariant clears the picture through Cls, which also repaints.
    if (!value.isValid() || value.isNull()) {
        Cls();
        return;
    }
    if (value.metaType() == QMetaType::fromType<QPixmap>()) {
        m_picture = value.value<QPixmap>();
    } else if (value.metaType() == QMetaType::fromType<QImage>()) {
        m_picture = QPixmap::fromImage(value.value<QImage>());
    } else if (value.metaType() == QMetaType::fromType<QString>()) {
        const QString path = value.toString();
        if (path.isEmpty()) {
            m_picture = QPixmap();
        } else {
            QPixmap loaded;
            if (!loaded.load(path)) {
                // The old picture stays; a missing library file is no reason to stop.
                DebugPrint(path + QStringLiteral(" - LoadPicture to uctlImage failed"));
                return;
            }
            m_picture = loaded;
        }
    } else {
        // An unsupported type throws before the picture changes.
        throw clsError::InvalidProperty();
    }
    update();
}

bool uctlImage::SetKindProp(const QString& name, const QVariant& value) {
    if (name == QLatin1String("Picture") || name == QLatin1String("Image")) {
        // SetPicture repaints on its own, or leaves the widget as it was when a file fails to
        // load, so this branch returns before the update below.
        SetPicture(value);
        return true;
    }
    // Each value is checked before it is stored, so a refused or unconvertible value throws and
    // leaves the field as it was.
    if (name == QLatin1String("Stretch")) m_bStretch = CBool(value);
    else if (name == QLatin1String("Appearance")) m_lAppearance = CheckedLongInRange(value, 0, 1);
    else if (name == QLatin1String("BorderStyle")) m_lBorderStyle = CheckedLongInRange(value, 0, 1);
    else return false;
    update();
    return true;
}

bool uctlImage::GetKindProp(const QString& name, QVariant& out) const {
    // "Image" falls through to return false here, like any name not listed.
    if (name == QLatin1String("Picture")) out = QVariant::fromValue(m_picture);
    else if (name == QLatin1String("Stretch")) out = m_bStretch;
    else if (name == QLatin1String("Appearance")) out = m_lAppearance;
    else if (name == QLatin1String("BorderStyle")) out = m_lBorderStyle;
    else return false;
    return true;
}

void uctlImage::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QRect target = PictureRect();
    if (!target.isEmpty()) {
        p.save();
        // Clipping to the inside keeps a picture drawn at its full scaled size off the border,
        // even when PictureRect was cut.
        p.setClipRect(InnerRect());
        if (m_bStretch) {
            p.setRenderHint(QPainter::SmoothPixmapTransform);
            p.drawPixmap(target, m_picture);
        } else if (Zoom().IsActual()) {
            p.drawPixmap(target.topLeft(), m_picture);
        } else {
            p.setRenderHint(QPainter::SmoothPixmapTransform);
            p.drawPixmap(QRectF(QPointF(target.topLeft()), m_picture.deviceIndependentSize() * Zoom().Factor()),
                         m_picture, QRectF(m_picture.rect()));
        }
        p.restore();
    }
    if (m_lBorderStyle == 1) {
        if (m_lAppearance == 1) {
            // Two nested one-pixel shade panels make the two-pixel border that BorderWidth
            // reserves.
            qDrawShadePanel(&p, rect(), palette(), true, 1);
            qDrawShadePanel(&p, rect().adjusted(1, 1, -1, -1), palette(), true, 1);
        } else {
            p.setPen(palette().color(QPalette::WindowText));
            p.setBrush(Qt::NoBrush);
            // The rectangle is shrunk by one because a one-pixel outline also covers its right and
            // bottom edges.
            p.drawRect(rect().adjusted(0, 0, -1, -1));
        }
    }
    // The overlay runs after the border, so the area box sits on top of everything else.
    if (m_overlay) m_overlay(*this, p);
}

namespace {
QPointF TwipsOf(const QPointF& pixels) {
    // Positions are scaled by TwipsPerPixelX and TwipsPerPixelY, not through the canvas zoom.
    return {pixels.x() * TwipsPerPixelX(), pixels.y() * TwipsPerPixelY()};
}
} // namespace

void uctlImage::mousePressEvent(QMouseEvent* event) {
    const QPointF t = TwipsOf(event->position());
    // A press or release reports the one button that changed, while a move reports every button
    // held.
    emit MouseDown(MouseButtonCode(event->button()), ShiftStateCode(event->modifiers()), float(t.x()), float(t.y()));
}

void uctlImage::mouseMoveEvent(QMouseEvent* event) {
    const QPointF t = TwipsOf(event->position());
    emit MouseMove(MouseButtonCode(event->buttons()), ShiftStateCode(event->modifiers()), float(t.x()), float(t.y()));
}

void uctlImage::mouseReleaseEvent(QMouseEvent* event) {
    const QPointF t = TwipsOf(event->position());
    emit MouseUp(MouseButtonCode(event->button()), ShiftStateCode(event->modifiers()), float(t.x()), float(t.y()));
}

} // namespace qv
