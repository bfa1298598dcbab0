#include "host/outputs/trace.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "host_support.h"

namespace {

TEST(TraceTest, Crc32IsTheZipAndPngOne) {
    EXPECT_EQ(host::crc32_of("123456789", 9), 0xCBF43926u);
    EXPECT_EQ(host::crc32_of("", 0), 0u);
}

TEST(TraceTest, PictureCrcRunsOverLittleEndianWords) {
    const uint32_t pixels[2] = {0x00030201, 0x00060504};
    pc::Frame frame;
    frame.width = 2;
    frame.height = 1;
    frame.pixels = pixels;
    const uint8_t bytes[8] = {1, 2, 3, 0, 4, 5, 6, 0};
    EXPECT_EQ(host::picture_crc32(frame), host::crc32_of(bytes, sizeof bytes));
}

TEST(TraceTest, LineHasEveryFieldInOrderAndWatchesSignedOrNot) {
    uint8_t dac[768];
    for (int i = 0; i < 768; ++i) dac[i] = static_cast<uint8_t>(i % 64);
    const uint32_t pixels[4] = {0x00FF0000, 0x0000FF00, 0x000000FF, 0x00123456};
    pc::Frame frame;
    frame.number = 4711;
    frame.time = 78'901'999;  // whole microseconds are shown, the rest dropped
    frame.graphics = true;
    frame.start = 20160;
    frame.pan = 6;
    frame.line_compare = 1023;
    frame.max_scan = 1;
    frame.dac = dac;
    frame.width = 2;
    frame.height = 2;
    frame.pixels = pixels;
    const uint16_t state = 65535;
    const int16_t timer = -2;
    const std::vector<pc::Machine::Watch> watches = {{"scene_state", &state, false}, {"scene_timer", &timer, true}};

    char dac_crc[9], picture_crc[9];
    std::snprintf(dac_crc, sizeof dac_crc, "%08x", host::crc32_of(dac, 768));
    std::snprintf(picture_crc, sizeof picture_crc, "%08x", host::crc32_of(pixels, sizeof pixels));
    EXPECT_EQ(host::trace_line(frame, watches),
              std::string("{\"frame\":4711,\"time_us\":78901,\"mode\":\"graphics\",\"start\":20160,\"pan\":6,"
                          "\"line_compare\":1023,\"max_scan\":1,\"dac\":\"") +
                  dac_crc + "\",\"picture\":\"" + picture_crc +
                  "\",\"watch\":{\"scene_state\":65535,\"scene_timer\":-2}}");
}

TEST(TraceTest, TextModeWithoutWatchesOrPicture) {
    uint8_t dac[768] = {};
    pc::Frame frame;
    frame.dac = dac;
    EXPECT_EQ(host::trace_line(frame, {}),
              "{\"frame\":0,\"time_us\":0,\"mode\":\"text\",\"start\":0,\"pan\":0,\"line_compare\":0,\"max_scan\":0,"
              "\"dac\":\"" + [&] {
                  char crc[9];
                  std::snprintf(crc, sizeof crc, "%08x", host::crc32_of(dac, 768));
                  return std::string(crc);
              }() + "\",\"picture\":\"00000000\",\"watch\":{}}");
}

TEST(TraceTest, WriterPutsOneLinePerFrame) {
    TestFolder dir;
    uint8_t dac[768] = {};
    {
        host::TraceWriter writer(dir / "t.jsonl");
        for (uint64_t n = 0; n < 3; ++n) {
            pc::Frame frame;
            frame.number = n;
            frame.dac = dac;
            writer.write(frame, {});
        }
        writer.close();
    }
    const auto lines = host_test::lines_of(host_test::read_file(dir / "t.jsonl"));
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[2].rfind("{\"frame\":2,", 0), 0u);
    EXPECT_THROW(host::TraceWriter(dir / "missing/t.jsonl"), std::runtime_error);
}

}  // namespace
