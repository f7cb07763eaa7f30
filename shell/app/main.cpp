/*
 * Entry point: tunes the allocator first, then returns the application's exit code.
 */
#include "platform/core/Allocator.h"
#include "shell/app/UntPrincipal.h"

int main(int argc, char* argv[])
{
    platform::tuneAllocator();
    return ExecutarAplicacao(argc, argv);
}
