#pragma once
// For whole-program tests of alarms: devcloud's demo fixture with one channel recording all day
// in the cloud, 72 records of 20 minutes back to back, so that an alarm pushed at any time lies
// inside one of its records. Header only; the test's thread.
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include "DevCloudFixture.h"

// Writes the demo fixture with `channelId` recording all day to `path`; false when the demo
// fixture cannot be read, has no such channel or `path` cannot be written.
inline bool WriteAllDayRecordsFixture(const QString& path, const QString& channelId)
{
    QFile demo(QString::fromStdString(devcloudtest::DevCloudFixture::DemoFixtureFile()));
    if (!demo.open(QIODevice::ReadOnly))
        return false;
    QJsonObject root = QJsonDocument::fromJson(demo.readAll()).object();
    QJsonArray channels = root.value(QStringLiteral("channels")).toArray();
    bool found = false;
    for (int i = 0; i < channels.size(); ++i) {
        QJsonObject channel = channels.at(i).toObject();
        if (channel.value(QStringLiteral("id")).toString() == channelId) {
            channel[QStringLiteral("cloudRecordsPerDay")] = 72;
            channels[i] = channel;
            found = true;
        }
    }
    root[QStringLiteral("channels")] = channels;
    QFile out(path);
    return found && out.open(QIODevice::WriteOnly) && out.write(QJsonDocument(root).toJson()) > 0;
}
