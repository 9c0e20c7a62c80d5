// The window program: converts the first worksheet of a chosen workbook to a
// UTF-8 CSV file beside it. It takes no arguments.
#include "app/run.hpp"
#include "platform/console.hpp"

int main(int argc, char** argv) {
    // On Windows, a GUI program: started from a console, its lines appear there.
    const platform::Utf8Console console;
    return app::run(argc, argv);
}
