// The process entry of the interactive program: torvane PICTURE.png.
#include "app/program.h"

int main(int argc, char** argv) {
    return startUp(GetModuleHandleW(nullptr), argc, argv);
}
