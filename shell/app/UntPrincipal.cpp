#include "shell/app/UntPrincipal.h"

#include <QApplication>

int ExecutarAplicacao(int argc, char* argv[])
{
    QApplication app(argc, argv);
    return 0;
}
