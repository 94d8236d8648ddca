#pragma once
// A front end for the drill model that shows nothing, for tests that only
// look at what a session records.
#include "kit/session/drill.h"

class SilentFrontEnd : public kit::DrillFrontEnd {
public:
    void showMessage(const QString &) override {}
    void showPicture(const QString &) override {}
    void playSound(const QString &) override {}
};
