/*
 * PictureBox is a white, focusable frame that keeps one QImage and paints it at its top-left
 * corner over the frame on every repaint. setPicture and clearPicture replace that image and
 * schedule a repaint. HandleShape is a widget that ignores the mouse and draws an antialiased red
 * oval filling its rectangle.
 */
#include "app/picture_box.h"

#include <QPainter>

namespace mevo {

PictureBox::PictureBox(QWidget* parent) : QFrame(parent) {
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    setFocusPolicy(Qt::StrongFocus);
}

void PictureBox::setPicture(const QImage& picture) {
    picture_ = picture;
    update();
}

void PictureBox::clearPicture() {
    picture_ = QImage();
    update();
}

void PictureBox::paintEvent(QPaintEvent* event) {
    QFrame::paintEvent(event);
    if (picture_.isNull())
        return;
    QPainter p(this);
    p.drawImage(0, 0, picture_);
}

HandleShape::HandleShape(QWidget* parent) : QWidget(parent) {
    // Mouse events pass through this widget to whatever lies beneath it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void HandleShape::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // A solid red oval with a black outline; outside the oval the picture shows through.
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(Qt::red);
    // The half-pixel inset keeps the 1-pixel outline inside the widget's rectangle, so its edges
    // are not clipped.
    p.drawEllipse(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
}

} // namespace mevo
