// Helper of the restarter test: appends "<pid> <argument count>" to the file named by
// VESK_RESTART_MARKER; the first run (the file was empty) starts itself again through
// desktop::Restarter, the second only writes its line.
#include "desktop/Restarter.h"

#include <QCoreApplication>
#include <QFile>

#include <unistd.h>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QFile marker(QString::fromLocal8Bit(qgetenv("VESK_RESTART_MARKER")));
    if (marker.fileName().isEmpty() || !marker.open(QIODevice::ReadWrite | QIODevice::Append))
        return 2;
    const bool first = marker.size() == 0;
    marker.write(QByteArray::number(static_cast<qint64>(getpid())) + ' ' + QByteArray::number(argc - 1) + '\n');
    marker.close();
    if (first)
        return desktop::Restarter().Restart() ? 0 : 3;
    return 0;
}
