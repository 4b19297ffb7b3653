// Prints one figure per line:
//  - rows per second writing 100,000 channels into the organisation cache (one department
//    write over prepared statements in one transaction), and the same spread over 1,000
//    departments of 100 channels;
//  - channels per second inserting 100,000 channels into the organisation tree, then
//    finding each by serial and channel number.
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "DeviceManager/DBOrgDevCache.h"
#include "DeviceManager/OrganizationManager.h"
#include "ZRLogicImpl.h"
#include "vtl/DPrintLog.h"

namespace {

constexpr int kChannels = 100000;

double Seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// Four consecutive channels share a serial: 0 to 3 give SN100000000, 4 gives SN100000001. Together
// with the channel number i % 4 used by the callers each pair is unique, so 100,000 channels make
// 25,000 devices.
std::string Serial(int i) {
    return "SN" + std::to_string(100000000 + i / 4);
}

// Returns an empty string when the folder cannot be made. mkdtemp overwrites the X's in place and
// needs a terminated, writable buffer, hence the copy into a vector.
std::string MakeTempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "devicedata-bench-XXXXXX").string();
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    return mkdtemp(buf.data()) ? std::string(buf.data()) : std::string();
}

// The factory hands back empty references, so no real manager is behind this object; it is given
// only the data folder the cache is to work in.
std::unique_ptr<ZRLogic::ZRLogicImpl> MakeImpl(const std::string& dir) {
    std::unique_ptr<ZRLogic::ZRLogicImpl> impl(new ZRLogic::ZRLogicImpl(
        [](ZRLogic::ZRLogicImpl*, int) { return ZRLogic::ZRLogicImpl::ManagerRef(); }));
    impl->SetCurUserDataDir(dir);
    return impl;
}

int BenchCache() {
    const std::string dir = MakeTempDir();
    if (dir.empty()) {
        std::fprintf(stderr, "no temporary folder\n");
        return 1;
    }
    // The inner block ends the cache first and then the impl it points to, both before the folder
    // is removed below.
    int rc = 0;
    {
        auto impl = MakeImpl(dir);
        ZRLogic::DBOrgDevCache cache(impl.get());
        std::vector<ZRLogic::DeptChannelAuth_t> rows;
        rows.reserve(kChannels);
        for (int i = 0; i < kChannels; ++i) {
            rows.push_back({Serial(i), i % 4, "Real,RecordReplay,Alarm,Config,Capture,Recording,Ptz,Talk"});
        }
        // The rows are built before the clock starts, so only the write is timed.
        auto t0 = std::chrono::steady_clock::now();
        if (cache.SetDeptDevices("1000001", "dept-all", rows, "1700000000000") != 0) {
            rc = 1;
        }
        double s = Seconds(t0);
        std::printf("org cache, one department of %d channels: %.0f rows/s (%.3f s)\n", kChannels,
                    kChannels / s, s);

        // Same rows under a different first key, cut into slices: d = 999 takes rows 99,900 to
        // 99,999. The 1000 and 100 here must multiply to kChannels, or rows are left out or read
        // past the end. Copying each slice is part of the measured time.
        t0 = std::chrono::steady_clock::now();
        for (int d = 0; d < 1000; ++d) {
            std::vector<ZRLogic::DeptChannelAuth_t> part(rows.begin() + d * 100,
                                                         rows.begin() + (d + 1) * 100);
            if (cache.SetDeptDevices("1000002", "dept-" + std::to_string(d), part, "1700000000000") != 0) {
                rc = 1;
            }
        }
        s = Seconds(t0);
        std::printf("org cache, 1000 departments of 100 channels: %.0f rows/s (%.3f s)\n", kChannels / s, s);

        t0 = std::chrono::steady_clock::now();
        size_t read = 0;
        for (int d = 0; d < 1000; ++d) {
            std::map<std::string, std::map<int, std::string>> devices;
            cache.GetDeptDevices("1000002", "dept-" + std::to_string(d), &devices);
            for (const auto& kv : devices) {
                // The inner maps hold one entry per channel number, so a department of 100
                // channels adds 25 devices of four. The total is printed for comparison with
                // 100,000 but does not affect the return code.
                read += kv.second.size();
            }
        }
        s = Seconds(t0);
        std::printf("org cache, reading 1000 departments back: %.0f rows/s (%zu rows)\n", read / s, read);
    }
    std::error_code ec;
    // The error_code form does not throw on a file system error, so a folder that cannot be
    // removed does not fail the benchmark.
    std::filesystem::remove_all(dir, ec);
    return rc;
}

// All channels go into a single department, and the same serials and numbers are then looked up in
// the same order. Building the records and serial strings is inside both timed loops.
int BenchTree() {
    ZRLogic::OrganizationManager tree;
    ZRLogic::GroupInfo_t g;
    const int64_t dept = tree.AddGroup(g);
    auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < kChannels; ++i) {
        ZRLogic::ChannelInfo_t c;
        c.strDeviceId = Serial(i);
        c.iChannelId = i % 4;
        c.strChannelName = "channel";
        tree.AddChannel(dept, "Real,Alarm", c);
    }
    double s = Seconds(t0);
    std::printf("tree, inserting %d channels: %.0f channels/s (%.3f s)\n", kChannels, kChannels / s, s);

    t0 = std::chrono::steady_clock::now();
    int found = 0;
    for (int i = 0; i < kChannels; ++i) {
        // A fresh record for each look-up, so a hit from the previous round cannot be counted
        // again.
        ZRLogic::ChannelInfo_t c;
        int number = i % 4;
        const std::string serial = Serial(i);
        tree.FindChannel(&c, nullptr, serial.c_str(), &number);
        found += (c.iUniqueID != -1);
    }
    s = Seconds(t0);
    std::printf("tree, finding %d channels by serial and number: %.0f look-ups/s (%d found)\n", kChannels,
                kChannels / s, found);

    t0 = std::chrono::steady_clock::now();
    std::vector<int64_t> real;
    tree.GetRealChannelList(&real);
    s = Seconds(t0);
    std::printf("tree, live-view list of %zu channels: %.3f s\n", real.size(), s);
    // A single missed look-up makes the benchmark fail, so a fast but wrong index does not pass.
    return found == kChannels ? 0 : 1;
}

}  // namespace

int main() {
    vtl::DPrintLog::instance()->SetLevel(4);
    int rc = BenchCache();
    // The tree part runs even when the cache part failed; the exit code is 1 if either did.
    rc |= BenchTree();
    return rc;
}
