#include "tiles/data_file.h"

#include "display/display.h"
#include "lifecycle/lifecycle.h"
#include "tiles/tiles.h"

namespace {

constexpr uint32_t kInfoHeaderSize = 40;
constexpr uint16_t kBitsPerPixel = 8;
constexpr uint16_t kMaxColours = 256;

uint16_t word_at(const uint8_t* bytes, size_t offset) {
    return static_cast<uint16_t>(bytes[offset] | bytes[offset + 1] << 8);
}

uint32_t dword_at(const uint8_t* bytes, size_t offset) {
    return word_at(bytes, offset) | uint32_t{word_at(bytes, offset + 2)} << 16;
}

}  // namespace

DataFile::DataFile(const char* name) : name_(name), stream_(std::fopen(name, "rb")) {
    if (stream_ == nullptr) data_file_error(name_, "cannot be opened");
}

DataFile::~DataFile() { close(); }

void DataFile::close() {
    if (stream_ != nullptr) std::fclose(stream_);
    stream_ = nullptr;
}

void DataFile::fail(const char* fault) {
    close();
    data_file_error(name_, fault);
}

void DataFile::read(void* out, size_t bytes) {
    if (std::fread(out, 1, bytes, stream_) != bytes) fail("is truncated");
}

void DataFile::seek_to(long offset) {
    if (std::fseek(stream_, offset, SEEK_SET) != 0) fail("cannot be read");
}

BmpHeader read_bmp_header(DataFile& file) {
    // The signature (offset 0) is not looked at; the fields below place everything else.
    uint8_t header[54];
    file.read(header, sizeof header);
    const uint32_t width = dword_at(header, 18);
    const int32_t height = static_cast<int32_t>(dword_at(header, 22));
    const uint32_t colours_used = dword_at(header, 46);

    if (dword_at(header, 14) != kInfoHeaderSize) file.fail("does not have the 40-byte BMP information header");
    if (word_at(header, 28) != kBitsPerPixel || dword_at(header, 30) != 0) file.fail("is not an uncompressed 8-bit BMP");
    if (height < 0) file.fail("stores its rows top-down");
    if (width > 0xFFFF || uint32_t(height) > 0xFFFF) file.fail("is 65536 pixels or more a side");
    if (width == 0 || height == 0) file.fail("has a side of 0 pixels");
    // Rows are read without skipping any padding, which a BMP row has unless it is a multiple
    // of 4 bytes long.
    if (width % 4 != 0) file.fail("has a width that is not a multiple of 4");
    if (colours_used > kMaxColours) file.fail("has more than 256 colours");

    image_width = static_cast<uint16_t>(width);
    image_height = static_cast<uint16_t>(height);
    return BmpHeader{
        .colours = static_cast<uint16_t>(colours_used == 0 ? kMaxColours : colours_used),
        .pixel_offset = dword_at(header, 10),
        .pixels = width * uint32_t(height),
    };
}

void require_pixel_offset(DataFile& file, const BmpHeader& header, uint32_t offset) {
    if (header.pixel_offset != offset) file.fail("does not have its pixels where this loader reads them");
}

void read_bmp_colours(DataFile& file, uint16_t colours) {
    uint8_t entry[4];  // blue, green, red, reserved
    for (uint16_t i = 0; i < colours; ++i) {
        file.read(entry, sizeof entry);
        palette[3 * i] = entry[2] >> 2;
        palette[3 * i + 1] = entry[1] >> 2;
        palette[3 * i + 2] = entry[0] >> 2;
    }
}
