// Judging one answer in the make-ten drill: Enter in the answer box of an
// addition set (the window starts with one).
#include "permo8driver.h"

std::unique_ptr<bench::JudgeDriver> bench::makeDriver() { return std::make_unique<bench::Permo8Driver>(); }

int main(int argc, char **argv) { return bench::judgeMain(argc, argv); }
