#include <QByteArray>
#include <cstdio>

#include "BuildInfo.h"

// Start-up arrives with the application core.
int main()
{
    std::printf("VeskPro %s\n", BuildInfo::Version().toUtf8().constData());
    return 0;
}
