// The unit-conversion drill.
#include "kit/app/startup.h"
#include "permo4/per3a.h"

#include "programlist.h"

int main(int argc, char *argv[])
{
    // Hints show on the print button alone, with the toolkit's colour and delay.
    const kit::DrillStart start{
        .name = programlist::permo4.name,
        .title = programlist::permo4.title,
        .hints = std::nullopt,
        .numberDialog = true,
    };
    return kit::runDrill<permo4::TForm1>(argc, argv, start);
}
