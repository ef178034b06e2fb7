// The program irremote.
#include "ui/ProgramStart.h"

int main(int argc, char** argv) { return irt::RunProgram(argc, argv); }
