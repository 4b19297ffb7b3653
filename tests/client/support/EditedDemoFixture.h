#pragma once
// devcloud's demo fixture written with some of its channels changed (more alarms or records a
// day), for the whole-program tests that need a channel busier than the demo's. Header only; the
// test's thread.
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <functional>

#include "DevCloudFixture.h"

// Writes the demo fixture to `path` with every channel passed through `edit` (its "id" tells
// which it is); false when the demo fixture cannot be read or `path` cannot be written.
inline bool WriteEditedDemoFixture(const QString& path, const std::function<void(QJsonObject& channel)>& edit)
{
    QFile demo(QString::fromStdString(devcloudtest::DevCloudFixture::DemoFixtureFile()));
    if (!demo.open(QIODevice::ReadOnly))
        return false;
    QJsonObject root = QJsonDocument::fromJson(demo.readAll()).object();
    QJsonArray channels = root.value(QStringLiteral("channels")).toArray();
    for (int i = 0; i < channels.size(); ++i) {
        QJsonObject channel = channels.at(i).toObject();
        edit(channel);
        channels.replace(i, channel);
    }
    root.insert(QStringLiteral("channels"), channels);
    QFile out(path);
    return out.open(QIODevice::WriteOnly) && out.write(QJsonDocument(root).toJson()) > 0;
}
