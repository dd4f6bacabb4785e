#include "standalone/standalone_main.h"

int main(int argc, char** argv) {
    return standalone_main(argc, argv);
}
