#pragma once
// For whole-program tests: the demo organisation of devcloud's fixture file as the program's
// live tree counts it, so a test can wait for every channel or check each department's
// "(online/count)". The departments come first and their channels after them, each department
// on its own, so a test that needs the whole organisation waits for these numbers. Header only;
// the test's thread.
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QString>
#include <QStringList>

// The demo organisation's departments as the live tree counts them: the channels with the
// live right directly in each, and how many of those are online.
inline QMap<QString, QString> DemoCounts(const QString& fixtureFile, const QString& corp)
{
    QFile file(fixtureFile);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QJsonObject fixture = QJsonDocument::fromJson(file.readAll()).object();
    QMap<QString, QString> names;  // deptId -> name
    for (const QJsonValue& value : fixture.value("departments").toArray()) {
        const QJsonObject department = value.toObject();
        if (department.value("corpId").toString() == corp)
            names[department.value("deptId").toString()] = department.value("deptName").toString();
    }
    QMap<QString, int> online;
    QMap<QString, int> total;
    for (const QJsonValue& value : fixture.value("channels").toArray()) {
        const QJsonObject channel = value.toObject();
        const QString department = channel.value("deptId").toString();
        if (!names.contains(department) ||
            !channel.value("rights").toString().split(',').contains(QStringLiteral("Real")))
            continue;
        ++total[department];
        if (channel.value("status").toString() == QLatin1String("online"))
            ++online[department];
    }
    QMap<QString, QString> counts;
    for (auto it = names.cbegin(); it != names.cend(); ++it)
        counts[it.value()] = QStringLiteral("(%1/%2)").arg(online.value(it.key())).arg(total.value(it.key()));
    return counts;
}

// How many channels the counts add up to (the "count" of every "(online/count)").
inline int DemoChannelTotal(const QMap<QString, QString>& counts)
{
    int channels = 0;
    for (const QString& shown : counts)
        channels += shown.section('/', 1).chopped(1).toInt();
    return channels;
}

// The driver's step that waits until the live tree holds every channel of the organisation
// ("tree-counts:N"); a fixture that cannot be read gives N = 0, which the driver refuses.
inline QString TreeCountsStep(const QString& fixtureFile, const QString& corp)
{
    return QStringLiteral("tree-counts:") + QString::number(DemoChannelTotal(DemoCounts(fixtureFile, corp)));
}

// How many of them are online (the "online" of every "(online/count)"): the channels a tour
// over the organisation takes.
inline int DemoOnlineTotal(const QMap<QString, QString>& counts)
{
    int online = 0;
    for (const QString& shown : counts)
        online += shown.section('/', 0, 0).mid(1).toInt();
    return online;
}
