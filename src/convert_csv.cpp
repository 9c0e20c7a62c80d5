// The window program: converts the first worksheet of a chosen workbook to a
// UTF-8 CSV file beside it. It takes no arguments.
#include "app/run.hpp"

int main(int argc, char** argv) {
    return app::run(argc, argv);
}
