/*
 * Checks the parts from which callers build requests by hand: a text copy the caller must free, a
 * growing buffer of equal-sized elements, and a request that takes over what is put into it. The
 * buffer's first append fixes its element size, and later appends must match it. The last test
 * joins the three, appending copied texts to a request's list before releasing the request.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include <tamrix/tamrix.h>

namespace {

TEST(ApiObjectsTest, ConstStringNewCopies) {
    char source[] = "abc";
    char* copy = const_string_new(source);
    ASSERT_NE(copy, nullptr);
    source[0] = 'x';
    EXPECT_STREQ(copy, "abc");
    free(copy);
    EXPECT_EQ(const_string_new(nullptr), nullptr);
}

TEST(ApiObjectsTest, FreeBufferAppendGrowsAndRefusesMixedSizes) {
    free_buffer buffer{};
    for (int i = 0; i < 100; ++i) {
        // The same variable is passed each time, so the buffer must copy the bytes; keeping the
        // address would break the read-back below.
        ASSERT_EQ(free_buffer_append(&buffer, &i, sizeof i), 0);
    }
    EXPECT_EQ(buffer.count, 100);
    EXPECT_EQ(buffer.elem_size, static_cast<int>(sizeof(int)));
    for (int i = 0; i < 100; ++i) {
        EXPECT_EQ(static_cast<int*>(buffer.data)[i], i);
    }
    const int64_t wide = 7;
    EXPECT_EQ(free_buffer_append(&buffer, &wide, sizeof wide), -1);
    EXPECT_EQ(free_buffer_append(&buffer, nullptr, sizeof(int)), -1);
    EXPECT_EQ(free_buffer_append(nullptr, &wide, sizeof wide), -1);
    EXPECT_EQ(free_buffer_append(&buffer, &wide, 0), -1);
    EXPECT_EQ(buffer.count, 100);
    free(buffer.data);
}

// A request owns the texts put into its lists and fields; release frees them all (the
// sanitizer build reports any leak).
TEST(ApiObjectsTest, ReleaseFreesOwnedTextsAndLists) {
    tamrix_smbMessage_DeleteAlarmMessageRequest* request =
        tamrix_api_init_smbMessage_DeleteAlarmMessageRequest();
    ASSERT_NE(request, nullptr);
    for (int i = 0; i < 40; ++i) {
        // The buffer copies the pointer, not the characters, so the request takes over this
        // allocation and it is not freed here.
        char* id = const_string_new(("alarm" + std::to_string(i)).c_str());
        ASSERT_EQ(free_buffer_append(&request->alarmIds, &id, sizeof id), 0);
    }
    request->channelNo = const_string_new("1");
    request->corpId = const_string_new("c");
    request->deviceId = const_string_new("d");
    EXPECT_EQ(request->alarmIds.count, 40);
    request->header.release(request);
}

}  // namespace
