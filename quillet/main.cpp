// The logger program.
#include "quillet/QuilletApp.h"

int main(int argc, char** argv) { return quillet::RunLogger(argc, argv); }
