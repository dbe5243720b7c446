#include "preview/list_click.h"

#include <QComboBox>
#include <QTimer>
#include <memory>

namespace mevo {

void onListClick(QComboBox* box, QObject* context, std::function<void()> handler) {
    // The entry a change just reported. A user's pick emits its activation right after the
    // change, in the same call; a change made by code is followed by none, so the mark is
    // dropped at the next turn of the event loop.
    auto justChanged = std::make_shared<int>(-2);
    QObject::connect(box, &QComboBox::currentIndexChanged, context, [=](int index) {
        *justChanged = index;
        QTimer::singleShot(0, context, [justChanged] { *justChanged = -2; });
        handler();
    });
    QObject::connect(box, &QComboBox::activated, context, [=](int index) {
        if (*justChanged == index) {
            *justChanged = -2;
            return;
        }
        handler();
    });
}

} // namespace mevo
