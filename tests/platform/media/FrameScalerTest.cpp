// What a sink receives: the whole picture scaled to the sink's size, or with a source region
// (digital zoom) only that part of it, scaled to the sink's size; the region's pixels for odd
// offsets, clamping and bad regions.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "FrameScaler.h"
#include "ZROpenSDK_VideoSink.h"

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixfmt.h>
}

namespace {

using zrsdk::FrameScaler;
using zrsdk::PixelRegion;

// One pixel's colour in 8-bit steps (0 to 255), held as int so that sums and differences can't
// wrap.
struct Rgb {
    int r, g, b;
};

// A sink of a fixed size (0 x 0: the picture's own) that may name a region and keeps the
// last picture it was given.
class ZoomSink : public ZROpenSDK_VideoSink {
public:
    ZoomSink(int w, int h) : m_w(w), m_h(h) {}
    // The region is in fractions of the picture, not pixels: 0.5, 0.5, 0.5, 0.5 is the
    // bottom-right quarter. Values are kept unchecked, and once set a region can't be taken back,
    // so a test that wants the whole picture again uses another sink.
    void SetRegion(double x, double y, double w, double h) {
        m_bRegion = true;
        m_x = x;
        m_y = y;
        m_rw = w;
        m_rh = h;
    }
    void GetFrameSize(int* w, int* h) override {
        *w = m_w;
        *h = m_h;
    }
    bool GetSourceRegion(double* x, double* y, double* w, double* h) override {
        // The outputs stay untouched without a region, so only the return value tells the caller
        // whether to read them.
        if (!m_bRegion)
            return false;
        *x = m_x;
        *y = m_y;
        *w = m_rw;
        *h = m_rh;
        return true;
    }
    void OnFrame(const uint8_t* rgb, int w, int h, int stride) override {
        width = w;
        height = h;
        // The picture is copied, row padding included, because the tests read it through At after
        // Deliver has returned.
        pixels.assign(rgb, rgb + static_cast<size_t>(stride) * h);
        this->stride = stride;
    }
    Rgb At(int x, int y) const {
        // Pixels are four bytes in the order blue, green, red, unused, hence the reversed indexes.
        // Rows are stepped by stride, which may exceed width * 4. There is no bounds check: x and
        // y must lie inside the delivered picture.
        const uint8_t* p = pixels.data() + static_cast<size_t>(y) * stride + x * 4;
        return Rgb{p[2], p[1], p[0]};
    }

    int width = 0;
    int height = 0;
    int stride = 0;
    std::vector<uint8_t> pixels;

private:
    int m_w, m_h;
    bool m_bRegion = false;
    double m_x = 0, m_y = 0, m_rw = 0, m_rh = 0;
};

// The four quadrants of the test picture.
const Rgb kTopLeft{220, 40, 40};
const Rgb kTopRight{40, 200, 60};
const Rgb kBottomLeft{40, 60, 220};
const Rgb kBottomRight{235, 235, 235};

// For kTopLeft (220, 40, 40) this gives Y 97, U 101, V 207.
void ToYuv(const Rgb& c, int* y, int* u, int* v) {
    // BT.601, limited range (what the scaler assumes for YUV 4:2:0 by default).
    *y = static_cast<int>(std::lround(16 + (65.481 * c.r + 128.553 * c.g + 24.966 * c.b) / 255.0));
    *u = static_cast<int>(std::lround(128 + (-37.797 * c.r - 74.203 * c.g + 112.0 * c.b) / 255.0));
    *v = static_cast<int>(std::lround(128 + (112.0 * c.r - 93.786 * c.g - 18.214 * c.b) / 255.0));
}

// A 64 x 48 YUV 4:2:0 picture in four coloured quadrants.
AVFrame* QuadrantPicture() {
    // The caller owns the returned frame and releases it with av_frame_free.
    AVFrame* frame = av_frame_alloc();
    frame->format = AV_PIX_FMT_YUV420P;
    frame->width = 64;
    frame->height = 48;
    // The buffer's size follows from format, width and height, so all three must be set before
    // this call. Alignment 0 lets FFmpeg choose, which can make linesize larger than the width.
    if (av_frame_get_buffer(frame, 0) < 0)
        return nullptr;
    for (int row = 0; row < 48; ++row) {
        for (int col = 0; col < 64; ++col) {
            // The edges at column 32 and row 24 are even, so no 2 x 2 chroma block straddles two
            // colours. The four luma positions that share a chroma sample all write the same value
            // to it.
            const Rgb& c = row < 24 ? (col < 32 ? kTopLeft : kTopRight) : (col < 32 ? kBottomLeft : kBottomRight);
            int y, u, v;
            ToYuv(c, &y, &u, &v);
            frame->data[0][row * frame->linesize[0] + col] = static_cast<uint8_t>(y);
            frame->data[1][(row / 2) * frame->linesize[1] + col / 2] = static_cast<uint8_t>(u);
            frame->data[2][(row / 2) * frame->linesize[2] + col / 2] = static_cast<uint8_t>(v);
        }
    }
    return frame;
}

// x and y only label a failure. Any two quadrant colours differ by at least 160 in some channel,
// so the tolerance can't mistake one quadrant for another. EXPECT rather than ASSERT lets a loop
// report all its wrong pixels.
void ExpectNear(const Rgb& got, const Rgb& want, int x, int y) {
    constexpr int kTolerance = 12;  // rounding of the colour conversion both ways
    EXPECT_NEAR(got.r, want.r, kTolerance) << "at " << x << "," << y;
    EXPECT_NEAR(got.g, want.g, kTolerance) << "at " << x << "," << y;
    EXPECT_NEAR(got.b, want.b, kTolerance) << "at " << x << "," << y;
}

class FrameScalerTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_frame = QuadrantPicture();
        // A fatal failure here keeps the test body from running with a null frame.
        ASSERT_NE(m_frame, nullptr);
    }
    void TearDown() override { av_frame_free(&m_frame); }
    AVFrame* m_frame = nullptr;
    // googletest builds a new fixture for each test, so scaler state carries over only between
    // deliveries within one test.
    FrameScaler m_scaler;
};

TEST_F(FrameScalerTest, WithoutARegionTheWholePictureIsScaledToTheSink) {
    ZoomSink sink(32, 24);
    ASSERT_TRUE(m_scaler.Deliver(m_frame, &sink));
    ASSERT_EQ(sink.width, 32);
    ASSERT_EQ(sink.height, 24);
    // At half size the quadrants meet at x 16 and y 12. The sampled points stay well away from
    // there, where filtering may blend colours.
    ExpectNear(sink.At(4, 4), kTopLeft, 4, 4);
    ExpectNear(sink.At(27, 4), kTopRight, 27, 4);
    ExpectNear(sink.At(4, 19), kBottomLeft, 4, 19);
    ExpectNear(sink.At(27, 19), kBottomRight, 27, 19);
}

TEST_F(FrameScalerTest, ARegionShowsOnlyItsPartScaledToTheSink) {
    // The bottom-right quadrant, enlarged to 48 x 36: nothing of the other three.
    ZoomSink sink(48, 36);
    sink.SetRegion(0.5, 0.5, 0.5, 0.5);
    ASSERT_TRUE(m_scaler.Deliver(m_frame, &sink));
    ASSERT_EQ(sink.width, 48);
    ASSERT_EQ(sink.height, 36);
    // Starting at row 0 and column 0 matters: colour from a neighbouring quadrant would show first
    // along those edges.
    for (int y = 0; y < 36; y += 5)
        for (int x = 0; x < 48; x += 5)
            ExpectNear(sink.At(x, y), kBottomRight, x, y);
}

TEST_F(FrameScalerTest, ARegionAcrossTheQuadrantsKeepsItsLayout) {
    // The middle half of the width, the top half of the height: top-left on the left half of
    // the sink, top-right on its right half, enlarged twice.
    ZoomSink sink(64, 48);
    sink.SetRegion(0.25, 0.0, 0.5, 0.5);
    ASSERT_TRUE(m_scaler.Deliver(m_frame, &sink));
    // The region covers columns 16 to 47 and rows 0 to 23, so the colour edge at column 32 lands
    // on sink column (32 - 16) * 2 = 32. The loops leave out columns 27 to 35, where enlarging may
    // mix both colours.
    for (int y = 2; y < 46; y += 6) {
        for (int x = 2; x < 28; x += 6)
            ExpectNear(sink.At(x, y), kTopLeft, x, y);
        for (int x = 36; x < 62; x += 6)
            ExpectNear(sink.At(x, y), kTopRight, x, y);
    }
}

TEST_F(FrameScalerTest, WithoutASinkSizeTheRegionKeepsItsOwnSize) {
    ZoomSink sink(0, 0);
    sink.SetRegion(0.0, 0.5, 0.5, 0.5);
    ASSERT_TRUE(m_scaler.Deliver(m_frame, &sink));
    // Half of 64 x 48 is 32 x 24, delivered unscaled.
    EXPECT_EQ(sink.width, 32);
    EXPECT_EQ(sink.height, 24);
    ExpectNear(sink.At(16, 12), kBottomLeft, 16, 12);
}

TEST_F(FrameScalerTest, ARegionIsDroppedWithTheNextWholePicture) {
    ZoomSink zoomed(16, 12);
    zoomed.SetRegion(0.5, 0.0, 0.5, 0.5);
    ASSERT_TRUE(m_scaler.Deliver(m_frame, &zoomed));
    ExpectNear(zoomed.At(2, 10), kTopRight, 2, 10);
    // Same scaler and same sink size, so only the region differs. Pixel (2, 10) must change from
    // top-right to bottom-left; a crop left over from the first delivery would keep it top-right.
    ZoomSink whole(16, 12);
    ASSERT_TRUE(m_scaler.Deliver(m_frame, &whole));
    ExpectNear(whole.At(2, 10), kBottomLeft, 2, 10);
    ExpectNear(whole.At(13, 1), kTopRight, 13, 1);
}

TEST(FrameScalerRegionTest, NothingToShowIsDelivered) {
    FrameScaler scaler;
    ZoomSink sink(8, 8);
    EXPECT_FALSE(scaler.Deliver(nullptr, &sink));
    AVFrame* frame = QuadrantPicture();
    EXPECT_FALSE(scaler.Deliver(frame, nullptr));
    av_frame_free(&frame);
    // Still 0 rather than 8, so OnFrame was not called.
    EXPECT_EQ(sink.width, 0);
}

// x, y, w and h are fractions of the picture. log2W and log2H are the chroma shifts: 1, 1 for
// 4:2:0, 1, 0 for 4:2:2 and 0, 0 for 4:4:4.
struct RegionCase {
    const char* name;
    double x, y, w, h;
    int picW, picH, log2W, log2H;
    PixelRegion want;
};

class RegionPixelsTest : public ::testing::TestWithParam<RegionCase> {};

TEST_P(RegionPixelsTest, Pixels) {
    const RegionCase& c = GetParam();
    const PixelRegion got = FrameScaler::RegionPixels(c.x, c.y, c.w, c.h, c.picW, c.picH, c.log2W, c.log2H);
    EXPECT_EQ(got.iX, c.want.iX);
    EXPECT_EQ(got.iY, c.want.iY);
    EXPECT_EQ(got.iWidth, c.want.iWidth);
    EXPECT_EQ(got.iHeight, c.want.iHeight);
}

const double kNan = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// The start rounds down, then down again to a multiple of the chroma step; the end rounds up and
// isn't aligned. Across 640 pixels, 0.1001 to 0.6001 is 64.064 to 384.064, giving 64 to 385, width
// 321. On 4:2:0, 17 to 49 becomes 16 to 49, width 33.
INSTANTIATE_TEST_SUITE_P(
    Cases, RegionPixelsTest,
    ::testing::Values(
        RegionCase{"whole", 0, 0, 1, 1, 640, 360, 1, 1, {0, 0, 640, 360}},
        RegionCase{"quarter", 0.5, 0.5, 0.5, 0.5, 640, 360, 1, 1, {320, 180, 320, 180}},
        RegionCase{"fractions of pixels widen outwards", 0.1001, 0.1001, 0.5, 0.5, 640, 360, 0, 0,
                   {64, 36, 321, 181}},
        RegionCase{"odd offsets go even on 4:2:0", 17.0 / 64, 9.0 / 48, 0.5, 0.5, 64, 48, 1, 1, {16, 8, 33, 25}},
        RegionCase{"odd offsets stay on 4:4:4", 17.0 / 64, 9.0 / 48, 0.5, 0.5, 64, 48, 0, 0, {17, 9, 32, 24}},
        RegionCase{"4:2:2 aligns only across", 17.0 / 64, 9.0 / 48, 0.5, 0.5, 64, 48, 1, 0, {16, 9, 33, 24}},
        RegionCase{"beyond the picture is clipped", 0.75, -0.5, 0.5, 1.0, 64, 48, 1, 1, {48, 0, 16, 24}},
        RegionCase{"a hair is two pixels", 0.5, 0.5, 1e-9, 1e-9, 64, 48, 1, 1, {32, 24, 2, 2}},
        RegionCase{"a hair at the far edge", 1.0, 1.0, 1e-9, 1e-9, 64, 48, 1, 1, {62, 46, 2, 2}},
        RegionCase{"no area is the whole picture", 0.2, 0.2, 0, 0.5, 64, 48, 1, 1, {0, 0, 64, 48}},
        RegionCase{"negative size is the whole picture", 0.2, 0.2, -0.5, 0.5, 64, 48, 1, 1, {0, 0, 64, 48}},
        RegionCase{"not a number is the whole picture", kNan, 0, 0.5, 0.5, 64, 48, 1, 1, {0, 0, 64, 48}},
        RegionCase{"infinite is the whole picture", 0, 0, kInf, 0.5, 64, 48, 1, 1, {0, 0, 64, 48}},
        RegionCase{"a one-pixel picture", 0.5, 0.5, 0.1, 0.1, 1, 1, 1, 1, {0, 0, 1, 1}},
        RegionCase{"no picture", 0.5, 0.5, 0.1, 0.1, 0, 0, 1, 1, {0, 0, 0, 0}}),
    [](const ::testing::TestParamInfo<RegionCase>& info) {
        // googletest accepts only letters, digits and underscores in these names and needs them
        // unique, so two cases must not differ in punctuation alone. "odd offsets stay on 4:4:4"
        // becomes odd_offsets_stay_on_4_4_4.
        std::string name = info.param.name;
        for (char& ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        return name;
    });

}  // namespace
