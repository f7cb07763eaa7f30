#include "shell/app/UntPrincipal.h"

int main(int argc, char* argv[])
{
    return ExecutarAplicacao(argc, argv);
}
