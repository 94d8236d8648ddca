// The ratio and percentage drill.
#include "kit/app/startup.h"
#include "permo5/per5a.h"

#include "programlist.h"

int main(int argc, char *argv[])
{
    // The name and title come from the program list's permo5 entry.
    const kit::DrillStart start{
        .name = programlist::permo5.name,
        .title = programlist::permo5.title,
        .hints = kit::Hints{QColor(0, 255, 255), 100},
        .numberDialog = true,
    };
    // The drill's window type is passed as the template argument, and runDrill's result becomes
    // the process exit status.
    return kit::runDrill<permo5::TForm1>(argc, argv, start);
}
