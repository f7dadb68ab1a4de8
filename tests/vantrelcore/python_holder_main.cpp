// A program that runs one piece of user code through the Python runner and waits for it: the
// suite kills it to show that nothing the code started outlives the program that ran it.
#include "vantrelcore/pyrun/python_runner.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fputs("usage: python_holder CODE\n", stderr);
        return 2;
    }
    vantrelcore::PyTable table;
    table.rows = 1;
    try {
        vantrelcore::PythonRunner::run_code(table, QString::fromUtf8(argv[1]), {.timeout_seconds = 120, .cancelled = {}, .python_exe = {}});
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
