/*
 * Paints a captioned panel itself: a rounded, bordered body, a vertical gradient band across the
 * top and the caption in bold on it. setSkin replaces the colours and schedules a repaint. Until
 * then the first skin in allSkins() is used.
 */
#include "look/caption_panel.h"

#include <QLinearGradient>
#include <QPainter>

namespace mevo {

CaptionPanel::CaptionPanel(const QString& caption, QWidget* parent)
    : QFrame(parent), caption_(caption), skin_(allSkins().front()) {}

void CaptionPanel::setSkin(const Skin& skin) {
    skin_ = skin;
    update();
}

int CaptionPanel::captionHeight() const {
    // Six pixels of room around one line of the widget's font.
    return fontMetrics().height() + 6;
}

void CaptionPanel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset puts the antialiased one-pixel border on pixel centres, so it stays
    // sharp and inside the widget.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(skin_.panelBorder);
    p.setBrush(skin_.panel);
    p.drawRoundedRect(r, 4, 4);
    const int band = captionHeight();
    QLinearGradient g(0, 0, 0, band);
    g.setColorAt(0, skin_.captionTop);
    g.setColorAt(1, skin_.captionBottom);
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    // One pixel inside the border, so the border stays visible around the band.
    p.drawRoundedRect(QRectF(r.left() + 1, r.top() + 1, r.width() - 2, band), 3, 3);
    p.setPen(skin_.captionText);
    QFont bold = font();
    bold.setBold(true);
    p.setFont(bold);
    p.drawText(QRect(8, 1, width() - 16, band), Qt::AlignVCenter | Qt::AlignLeft, caption_);
}

} // namespace mevo
