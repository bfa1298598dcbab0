#include <gtest/gtest.h>

#include <vector>

#include "host/outputs/png_writer.h"
#include "host/outputs/wav_writer.h"
#include "host_support.h"

namespace {

TEST(PngWriterTest, PixelsComeBackExactly) {
    TestFolder dir;
    const int width = 7, height = 3;  // odd sizes catch a wrong row stride
    std::vector<uint32_t> pixels(width * height);
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint32_t>(i * 0x0102F3 + 0x10) & 0xFFFFFF;
    host::write_png(dir / "p.png", width, height, pixels.data());
    const host_test::Picture picture = host_test::read_png(dir / "p.png");
    EXPECT_EQ(picture.width, width);
    EXPECT_EQ(picture.height, height);
    EXPECT_EQ(picture.pixels, pixels);
}

TEST(PngWriterTest, AnUnwritablePathIsAnErrorNamingTheFile) {
    TestFolder dir;
    const uint32_t pixel = 0;
    try {
        host::write_png(dir / "no/such/dir.png", 1, 1, &pixel);
        FAIL() << "no error";
    } catch (const std::runtime_error& error) {
        EXPECT_NE(std::string(error.what()).find("no/such/dir.png"), std::string::npos) << error.what();
    }
}

TEST(WavWriterTest, HeaderAndSamplesOfSeveralWrites) {
    TestFolder dir;
    host::WavWriter writer(dir / "s.wav", 49716);
    writer.write({0, 1, -1, 32767});
    writer.write({});
    writer.write({-32768, 1234});
    writer.close();
    const host_test::Sound sound = host_test::read_wav(dir / "s.wav");  // checks the sizes too
    EXPECT_EQ(sound.rate, 49716);
    EXPECT_EQ(sound.samples, (std::vector<int16_t>{0, 1, -1, 32767, -32768, 1234}));
    const std::string bytes = host_test::read_file(dir / "s.wav");
    EXPECT_EQ(bytes[20], 1);   // PCM
    EXPECT_EQ(bytes[22], 1);   // mono
    EXPECT_EQ(bytes[34], 16);  // bits
    EXPECT_EQ(static_cast<uint8_t>(bytes[28]) | static_cast<uint8_t>(bytes[29]) << 8 |
                  static_cast<uint8_t>(bytes[30]) << 16,
              49716 * 2);
}

TEST(WavWriterTest, AFileLeftUnclosedStillGetsItsSizes) {
    TestFolder dir;
    {
        host::WavWriter writer(dir / "s.wav", 8000);
        writer.write(std::vector<int16_t>(1000, 7));
    }
    EXPECT_EQ(host_test::read_wav(dir / "s.wav").samples.size(), 1000u);
}

}  // namespace
