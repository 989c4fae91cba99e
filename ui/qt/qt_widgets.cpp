/*
 * Qt widgets that mirror the runtime's forms and controls. Paint code reads the control's current
 * properties on every repaint. A person's actions go out through std::function callbacks that the
 * creator assigns, and when a callback is empty the widget does nothing or falls back to Qt's
 * default. FormWidget never closes itself; it reports the request instead. It reports resizes and
 * moves only while `applying` is false.
 */
#include "ui/qt/qt_widgets.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPalette>

namespace ui::qtb {

// Plain colours are split into their red, green and blue channels. System colours are read from
// the application palette on each call, so they follow palette changes. Any system colour not
// listed falls through to the Window role, as vbButtonFace does.
QColor toQColor(Color c) {
    if (!isSystemColor(c)) return QColor(redOf(c), greenOf(c), blueOf(c));
    QPalette p = QApplication::palette();
    switch (c) {
        case vbWindowBackground:
            return p.color(QPalette::Base);
        case vbWindowText:
            return p.color(QPalette::Text);
        case vbHighlight:
            return p.color(QPalette::Highlight);
        case vbHighlightText:
            return p.color(QPalette::HighlightedText);
        case vbButtonText:
            return p.color(QPalette::ButtonText);
        case vbButtonShadow:
            return p.color(QPalette::Dark);
        case vb3DHighlight:
            return p.color(QPalette::Light);
        case vbGrayText:
            // Grey text is the Text role of the Disabled colour group, not of the active group.
            return p.color(QPalette::Disabled, QPalette::Text);
        case vbInfoBackground:
            return p.color(QPalette::ToolTipBase);
        case vbInfoText:
            return p.color(QPalette::ToolTipText);
        case vbWindowFrame:
            return p.color(QPalette::Shadow);
        case vbActiveTitleBar:
            return p.color(QPalette::Highlight);
        case vbActiveTitleBarText:
            return p.color(QPalette::HighlightedText);
        case vbButtonFace:
        default:
            return p.color(QPalette::Window);
    }
}

FormWidget::FormWidget(Form& form) : QWidget(nullptr), form_(form) {}

void FormWidget::closeEvent(QCloseEvent* e) {
    // The form decides (QueryUnload); the core hides or unloads it afterwards.
    e->ignore();
    // The event is ignored even when no callback is set, so without onCloseRequest a person cannot
    // close the window at all.
    if (onCloseRequest) onCloseRequest();
}

void FormWidget::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    // Sizes are reported only while the window is visible, so geometry set before the first show
    // never comes back as a user resize.
    if (!applying && isVisible() && onUserResize) onUserResize(size());
}

void FormWidget::moveEvent(QMoveEvent* e) {
    QWidget::moveEvent(e);
    // The position reported is the top left of the frame, including the window decoration; unlike
    // resizes, moves are reported while hidden too.
    if (!applying && onUserMove) onUserMove(frameGeometry().topLeft());
}

void FormWidget::keyPressEvent(QKeyEvent* e) {
    // Return and the keypad's Enter both arrive as Key_Return. Without onKey these keys get Qt's
    // default handling.
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Escape) && onKey) {
        onKey(e->key() == Qt::Key_Escape ? Qt::Key_Escape : Qt::Key_Return);
        return;
    }
    QWidget::keyPressEvent(e);
}

void FormWidget::changeEvent(QEvent* e) {
    QWidget::changeEvent(e);
    // Fires only when the window has become active, not when it loses activation.
    if (e->type() == QEvent::ActivationChange && isActiveWindow() && onActivate) onActivate();
}

void OptionWidget::keyPressEvent(QKeyEvent* e) {
    // Down or Right gives +1, Up or Left gives -1. Other keys, and arrows when onArrow is empty,
    // go to the radio button's default handling.
    int step = 0;
    if (e->key() == Qt::Key_Down || e->key() == Qt::Key_Right) step = 1;
    if (e->key() == Qt::Key_Up || e->key() == Qt::Key_Left) step = -1;
    if (step && onArrow) {
        onArrow(step);
        return;
    }
    QRadioButton::keyPressEvent(e);
}

void PictureWidget::paintEvent(QPaintEvent* e) {
    QFrame::paintEvent(e);
    if (picture.isNull()) return;
    QPainter p(this);
    // The pixmap is drawn unscaled inside the frame border; whatever extends past the widget is
    // clipped.
    p.drawPixmap(contentsRect().topLeft(), picture);
}

LineWidget::LineWidget(Line& l, int twipsPerPixel, QWidget* parent)
    : QWidget(parent), line(l), tpp(twipsPerPixel) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void LineWidget::paintEvent(QPaintEvent*) {
    QPainter p(this);
    int w = line.BorderWidth();
    QPen pen(toQColor(line.BorderColor()), w);
    if (line.BorderStyle() == vbBSDash) pen.setStyle(Qt::DashLine);
    if (line.BorderStyle() == vbBSDot) pen.setStyle(Qt::DotLine);
    // A transparent border draws nothing, even though the pen was already built.
    if (line.BorderStyle() == vbTransparent) return;
    p.setPen(pen);
    // The widget's box starts half a pen width before the line's own box.
    double ox = line.Left() / tpp - w / 2.0, oy = line.Top() / tpp - w / 2.0;
    // For example, with tpp 15, a width of 2 and Left 1500, ox is 100 - 1 = 99. An X1 of 1500 then
    // lands at 1, half a pen width inside, so the stroke fits the widget.
    p.drawLine(QPointF(line.X1() / tpp - ox, line.Y1() / tpp - oy),
               QPointF(line.X2() / tpp - ox, line.Y2() / tpp - oy));
}

ShapeWidget::ShapeWidget(Shape& s, QWidget* parent) : QWidget(parent), shape(s) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void ShapeWidget::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // Antialiasing is enabled for kinds numbered vbShapeOval or higher.
    p.setRenderHint(QPainter::Antialiasing, shape.ShapeKind() >= vbShapeOval);
    int bw = shape.BorderStyle() == vbTransparent ? 0 : shape.BorderWidth();
    if (bw > 0)
        p.setPen(QPen(toQColor(shape.BorderColor()), bw));
    else
        p.setPen(Qt::NoPen);
    // A solid fill style wins over an opaque back style; otherwise the interior stays unpainted.
    if (shape.FillStyle() == vbFSSolid)
        p.setBrush(toQColor(shape.FillColor()));
    else if (shape.BackStyle() == vbOpaque)
        p.setBrush(toQColor(shape.BackColor()));
    else
        p.setBrush(Qt::NoBrush);
    // The rectangle is inset by half the pen width so the stroke stays inside the widget. For
    // example, a width of 4 on 100x50 gives (2,2) 96x46.
    QRectF r = QRectF(rect()).adjusted(bw / 2.0, bw / 2.0, -bw / 2.0, -bw / 2.0);
    int kind = shape.ShapeKind();
    if (kind == vbShapeSquare || kind == vbShapeCircle || kind == vbShapeRoundedSquare) {
        // Square kinds take a centred square of the shorter side: 96x46 at (2,2) becomes 46x46 at
        // (27,2).
        double side = std::min(r.width(), r.height());
        r = QRectF(r.center().x() - side / 2, r.center().y() - side / 2, side, side);
    }
    if (kind == vbShapeOval || kind == vbShapeCircle)
        p.drawEllipse(r);
    else if (kind == vbShapeRoundedRectangle || kind == vbShapeRoundedSquare)
        p.drawRoundedRect(r, 8, 8);
    else
        p.drawRect(r);
}

}  // namespace ui::qtb
