// The make-ten drill.
#include "kit/app/startup.h"
#include "permo8/Unit1.h"

#include "programlist.h"

int main(int argc, char *argv[])
{
    // No application title (programs.txt): the window owns the taskbar button.
    // No number-entry dialog; the window shows itself in its FormCreate.
    const kit::DrillStart start{
        .name = programlist::permo8.name,
        .title = programlist::permo8.title,
        .hints = std::nullopt,
        .numberDialog = false,
    };
    return kit::runDrill<permo8::TForm2>(argc, argv, start);
}
