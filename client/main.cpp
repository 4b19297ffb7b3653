/*
 * Hands the arguments to VeskProStartup and returns its exit code.
 */
#include "Startup.h"

int main(int argc, char** argv)
{
    return VeskProStartup(argc, argv);
}
