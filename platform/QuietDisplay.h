#pragma once

#include "PassingDisplay.h"

// Every call goes to the display inside, but the bell never rings (tallyrex -q).
class QuietDisplay final : public PassingDisplay {
public:
    using PassingDisplay::PassingDisplay;

    void ringBell() override {}
};
