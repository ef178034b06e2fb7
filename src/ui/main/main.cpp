// The program irremote.
#include "ui/main/ProgramStart.h"

int main(int argc, char** argv) { return irt::RunProgram(argc, argv); }
