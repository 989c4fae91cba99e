#pragma once
// The Qt widgets that stand for the runtime's forms and controls. They only show state
// and report a person's actions to the backend; they never run program code.

#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QRadioButton>
#include <QWidget>
#include <functional>

#include "ui/controls.h"
#include "ui/form.h"

namespace ui::qtb {

// The top-level window of a form. Closing, resizing and the Enter and Escape keys are
// reported; the window itself never closes on its own.
class FormWidget : public QWidget {
public:
    explicit FormWidget(Form& form);
    Form& form() const { return form_; }
    std::function<void()> onCloseRequest;
    std::function<void(QSize)> onUserResize;
    std::function<void(QPoint)> onUserMove;
    std::function<void(int key)> onKey;  // Qt::Key_Return / Qt::Key_Escape
    std::function<void()> onActivate;
    // Set while the backend itself changes the geometry, so that only a person's
    // changes are reported.
    bool applying = false;

protected:
    void closeEvent(QCloseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void moveEvent(QMoveEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    Form& form_;
};

// Check boxes and option buttons change their value only through the core, which then
// updates the widget; a person's click is reported as a click.
class CheckWidget : public QCheckBox {
public:
    using QCheckBox::QCheckBox;

protected:
    void nextCheckState() override {}
};

class OptionWidget : public QRadioButton {
public:
    using QRadioButton::QRadioButton;
    // Arrow keys select the next or previous option of the group.
    std::function<void(int step)> onArrow;

protected:
    void nextCheckState() override {}
    void keyPressEvent(QKeyEvent* e) override;
};

// A picture box: a frame that paints its picture at the top left and holds controls.
class PictureWidget : public QFrame {
public:
    using QFrame::QFrame;
    QPixmap picture;

protected:
    void paintEvent(QPaintEvent* e) override;
};

// Line and Shape draw themselves from their control; mouse events pass through them.
class LineWidget : public QWidget {
public:
    LineWidget(Line& line, int twipsPerPixel, QWidget* parent);
    Line& line;
    int tpp;

protected:
    void paintEvent(QPaintEvent* e) override;
};

class ShapeWidget : public QWidget {
public:
    ShapeWidget(Shape& shape, QWidget* parent);
    Shape& shape;

protected:
    void paintEvent(QPaintEvent* e) override;
};

// Colours in Visual Basic's encoding as Qt colours (system colours from the palette).
QColor toQColor(Color c);

}  // namespace ui::qtb
