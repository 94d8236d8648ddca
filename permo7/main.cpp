// The three-integer drill.
#include "kit/app/startup.h"
#include "permo7/per7a.h"

#include "programlist.h"

int main(int argc, char *argv[])
{
    const kit::DrillStart start{
        .name = programlist::permo7.name,
        .title = programlist::permo7.title,
        .hints = kit::Hints{QColor(0, 255, 255), 200},
        .numberDialog = true,
    };
    // Hands the window type and the settings above to the kit, and returns its result as the
    // program's exit code.
    return kit::runDrill<permo7::TForm1>(argc, argv, start);
}
