// The fraction drill.
#include "kit/app/startup.h"
#include "permo3/per4a.h"

#include "programlist.h"

int main(int argc, char *argv[])
{
    // The drill's start settings, with its name and title taken from the shared program list.
    const kit::DrillStart start{
        .name = programlist::permo3.name,
        .title = programlist::permo3.title,
        .hints = kit::Hints{QColor(0, 255, 255), 100},
        .numberDialog = true,
    };
    // Runs the drill with TForm1 as its window; whatever runDrill returns becomes the program's
    // exit status.
    return kit::runDrill<permo3::TForm1>(argc, argv, start);
}
