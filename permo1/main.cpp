// The file-driven drill: problems from a teacher's text file.
#include "kit/app/startup.h"
#include "permo1/Per1.h"

#include "programlist.h"

int main(int argc, char *argv[])
{
    const kit::DrillStart start{
        .name = programlist::permo1.name,
        .title = programlist::permo1.title,
        .hints = std::nullopt,
        .numberDialog = true,
    };
    return kit::runDrill<permo1::TForm1>(argc, argv, start);
}
