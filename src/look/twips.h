#pragma once

#include <QAbstractButton>
#include <QCheckBox>
#include <QLabel>
#include <QRadioButton>
#include <QString>
#include <QWidget>
#include <algorithm>
#include <cmath>

namespace mevo {

// Window layouts are given in twips; 15 twips make one logical pixel on both axes.
inline int px(int twips) {
    return static_cast<int>(std::lround(twips / 15.0));
}

// Names a control after its layout name and puts it at a layout position (twips).
template <typename W> W* place(W* w, const char* name, int left, int top, int width, int height) {
    w->setObjectName(QLatin1String(name));
    w->setGeometry(px(left), px(top), px(width), px(height));
    return w;
}

// Creates a control of type W in parent and places it.
template <typename W> W* make(QWidget* parent, const char* name, int left, int top, int width, int height) {
    return place(new W(parent), name, left, top, width, height);
}

// A label that sizes itself to its text, with its top-left corner at a layout position.
inline QLabel* autoLabel(QWidget* parent, const char* name, const QString& text, int left, int top) {
    auto* l = new QLabel(text, parent);
    if (name)
        l->setObjectName(QLatin1String(name));
    l->move(px(left), px(top));
    l->adjustSize();
    return l;
}

// Widens the check boxes and option buttons below root whose text is cut by their layout
// width (the interface font is wider than the one the layout was made with), as far as
// their parent has room.
inline void widenToText(QWidget* root) {
    for (QAbstractButton* b : root->findChildren<QAbstractButton*>()) {
        if (!qobject_cast<QCheckBox*>(b) && !qobject_cast<QRadioButton*>(b))
            continue;
        const int wanted = b->sizeHint().width();
        const int room = b->parentWidget() ? b->parentWidget()->width() - b->x() : wanted;
        if (wanted > b->width())
            b->resize(std::min(wanted, room), b->height());
    }
}

} // namespace mevo
