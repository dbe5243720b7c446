#pragma once

#include <functional>

class QComboBox;
class QObject;

namespace mevo {

// Calls `handler` whenever a drop-down list is "clicked": when the user picks an entry
// (the one already chosen included, so that choosing it again acts again) and when code
// changes the chosen entry. Once per user action, although Qt reports a user's pick of a
// new entry twice (a change, then an activation).
void onListClick(QComboBox* box, QObject* context, std::function<void()> handler);

} // namespace mevo
