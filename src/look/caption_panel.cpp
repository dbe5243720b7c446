#include "look/caption_panel.h"

#include <QLinearGradient>
#include <QPainter>

namespace mevo {

CaptionPanel::CaptionPanel(const QString& caption, QWidget* parent) : QFrame(parent), caption_(caption) {}

void CaptionPanel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5);
    p.setPen(QColor(150, 170, 200));
    p.setBrush(palette().window());
    p.drawRoundedRect(r, 4, 4);
    const int band = fontMetrics().height() + 6;
    QLinearGradient g(0, 0, 0, band);
    g.setColorAt(0, QColor(232, 240, 251));
    g.setColorAt(1, QColor(200, 218, 243));
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawRoundedRect(QRectF(r.left() + 1, r.top() + 1, r.width() - 2, band), 3, 3);
    p.setPen(QColor(21, 66, 139));
    p.drawText(QRect(8, 2, width() - 16, band), Qt::AlignVCenter | Qt::AlignLeft, caption_);
}

} // namespace mevo
