// FreeSpace: the real free space of a folder, none for a folder that is not there, and the
// made-up disk that replaces it for the whole process until it is taken away.
#include <gtest/gtest.h>

#include <string>

#include "vtl/FreeSpace.h"

namespace {

TEST(FreeSpaceTest, AnswersTheSystemOrTheInstalledDisk) {
    EXPECT_GT(vtl::FreeSpace::BytesAvailable("/tmp"), 0);
    EXPECT_EQ(vtl::FreeSpace::BytesAvailable("/no/such/folder/here"), -1);

    std::string asked;
    vtl::FreeSpace::InstallProbe([&asked](const std::string& folder) {
        asked = folder;
        return int64_t{150} << 20;
    });
    EXPECT_EQ(vtl::FreeSpace::BytesAvailable("/tmp/records"), int64_t{150} << 20);
    EXPECT_EQ(asked, "/tmp/records");
    vtl::FreeSpace::InstallProbe(nullptr);
    EXPECT_NE(vtl::FreeSpace::BytesAvailable("/tmp"), int64_t{150} << 20);
}

}  // namespace
