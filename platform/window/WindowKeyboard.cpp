#include "WindowKeyboard.h"

Console::Key WindowKeyboard::nextKey()
{
    for (;;) {
        std::deque<Console::Key>& keys = display_.typeAhead();
        if (!keys.empty()) {
            const Console::Key key = keys.front();
            keys.pop_front();
            return key;
        }
        display_.wait(true, std::nullopt);
    }
}

void WindowKeyboard::discardTypeAhead()
{
    // What has been typed by now counts too, though SDL has not yet handed it over.
    display_.takeEvents();
    display_.typeAhead().clear();
}
