#pragma once
// A hostile cloud for whole-program runs (the test and the benchmark of the program against
// it): devcloud told to serve pictures that declare huge sizes in place of the banner, the
// avatar, the organisation logos and the application icons, alarm pages of thousands, names
// and update details of a mebibyte, and floods of pushed alarms. Header only; the caller's
// thread (PushAlarms runs its own threads).
#include <QByteArray>
#include <QString>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "DevCloudFixture.h"
#include "HostilePictures.h"
#include "vtl/JsonText.h"

namespace hostile {

// The demo fixture's pictures the program fetches right after signing in.
inline std::vector<std::string> SignInPicturePaths()
{
    return {"/static/banners/welcome.png", "/static/avatars/default.png", "/static/logos/corp-demo.png",
            "/static/logos/corp-shops.png", "/static/icons/monitor.png",  "/static/icons/alarms.png",
            "/static/icons/visitors.png",   "/static/icons/footfall.png"};
}

// Every sign-in picture replaced by one declaring a huge size: PNGs of 65,000 x 65,000 and
// 20,000 x 20,000 and a JPEG of 65,500 x 65,500, in turn. False when devcloud refused one.
inline bool ServeHugePictures(devcloudtest::DevCloudFixture& cloud)
{
    int i = 0;
    for (const std::string& path : SignInPicturePaths()) {
        QByteArray bytes;
        const char* type = "image/png";
        switch (i++ % 3) {
        case 0:
            bytes = PngDeclaring(65000, 65000);
            break;
        case 1:
            bytes = JpegDeclaring(65500, 65500);
            type = "image/jpeg";
            break;
        default:
            bytes = PngDeclaring(20000, 20000);
            break;
        }
        if (!cloud.SetContent(path, type, bytes.toStdString()))
            return false;
    }
    return true;
}

// Organisation names, application names and descriptions of `length` characters, and an
// update offered with a detail of `length` characters. False when devcloud refused either.
inline bool ServeLongTexts(devcloudtest::DevCloudFixture& cloud, int length)
{
    devcloudtest::DevCloudFault names;
    names.group = "smbCorp";
    names.operation = "CorpMiniAppList";
    names.longText = length;
    names.longTextMembers = {"corpName", "appName", "appDesc"};
    devcloudtest::DevCloudFault detail;
    detail.group = "smbClient";
    detail.operation = "LatestVersion";
    detail.longText = length;
    detail.longTextMembers = {"detail"};
    return cloud.InjectFault(names) && cloud.InjectFault(detail) &&
           cloud.Control("POST", "/_control/update", "{\"version\":\"99.0.0\",\"detail\":\"What is new\"}") == 200;
}

// Department lists whose names and paths are `length` characters long, and channel pages whose
// channel and device names are.
inline bool ServeLongDepartmentNames(devcloudtest::DevCloudFixture& cloud, int length)
{
    devcloudtest::DevCloudFault depts;
    depts.group = "smbDept";
    depts.operation = "CorpDeptListInLine";
    depts.longText = length;
    depts.longTextMembers = {"deptName", "deptPath"};
    devcloudtest::DevCloudFault channels;
    channels.group = "smbDevice";
    channels.operation = "DeviceChannelListByDept";
    channels.longText = length;
    channels.longTextMembers = {"channelName", "deviceName"};
    return cloud.InjectFault(depts) && cloud.InjectFault(channels);
}

// Alarm pages of `entries` alarms, whatever count is asked.
inline bool ServeHugeAlarmPages(devcloudtest::DevCloudFixture& cloud, int entries)
{
    devcloudtest::DevCloudFault pages;
    pages.group = "smbMessage";
    pages.operation = "AlarmMessageList";
    pages.listEntries = entries;
    return cloud.InjectFault(pages);
}

// Pushes `count` alarms of a fixture channel to the account through devcloud, from `threads`
// connections at once; the number devcloud published.
inline int PushAlarms(devcloudtest::DevCloudFixture& cloud, const std::string& account, const std::string& channel,
                      int count, int threads)
{
    std::atomic<int> next{0};
    std::atomic<int> published{0};
    const std::string body = "{\"channel\":\"" + channel + "\",\"account\":\"" + account + "\"}";
    std::vector<std::thread> pushers;
    for (int t = 0; t < threads; ++t) {
        pushers.emplace_back([&] {
            while (next.fetch_add(1) < count) {
                if (cloud.Control("POST", "/_control/alarm/push", body) == 200)
                    ++published;
            }
        });
    }
    for (std::thread& pusher : pushers)
        pusher.join();
    return published;
}

// Pushes one system message whose body has `length` characters (one long word).
inline bool PushLongSystemMessage(devcloudtest::DevCloudFixture& cloud, const std::string& account, int length)
{
    vtl::Json::Value alert(vtl::Json::objectValue);
    alert["msgId"] = 77001;
    alert["msgType"] = "system";
    alert["msgTime"] = 0;
    alert["msgTitle"] = "Notice";
    alert["msgBody"] = std::string(static_cast<size_t>(length), 'w');
    vtl::Json::Value content(vtl::Json::objectValue);
    content["alert"] = alert;
    vtl::Json::Value entry(vtl::Json::objectValue);
    entry["content"] = content;
    vtl::Json::Value message(vtl::Json::arrayValue);
    message.append(entry);
    vtl::Json::Value body(vtl::Json::objectValue);
    body["account"] = account;
    body["message"] = vtl::JsonText::WriteCompact(message);
    return cloud.Control("POST", "/_control/push", vtl::JsonText::WriteCompact(body)) == 200;
}

}  // namespace hostile
