// The raw-picture loader: an 8-bit BMP into tile_sheet_buffer as it is, for the scenes that read
// pixels from main memory (the rotozoom texture, the rocket frames).
#include "display/display.h"
#include "lifecycle/lifecycle.h"
#include "pc/pc.h"
#include "state/state.h"
#include "state/word.h"
#include "tiles/data_file.h"
#include "tiles/tiles.h"

namespace {

constexpr uint32_t kPixelOffset = 54 + 4 * 256;  // 1078, whatever the colour count
constexpr uint16_t kTextureSide = 256;
constexpr uint16_t kAllPlanes = 0x0F02;  // sequencer 0x02 (map mask) = 0x0F
// Video lines 240 to 299, where the rotozoom scene draws.
constexpr uint16_t kRotozoomAreaStart = 20160;
constexpr uint16_t kRotozoomAreaEnd = 25200;

bool is_texture() { return image_width == kTextureSide && image_height == kTextureSide; }

void clear_rotozoom_screen() {
    set_palette(palette);
    outpw(kSequencerIndex, kAllPlanes);
    for (uint16_t offset = kRotozoomAreaStart; offset < kRotozoomAreaEnd; ++offset) video_write(offset, 0);
}

}  // namespace

void load_bitmap(const char* name) {
    DataFile file(name);
    const BmpHeader header = read_bmp_header(file);
    require_pixel_offset(file, header, kPixelOffset);
    // 65535 bytes are read at most; only the 256 x 256 texture is allowed its one byte more,
    // which is left 0 (the rotozoom addresses the texture modulo 65536).
    if (header.pixels > 0xFFFF && !is_texture()) file.fail("has more than 65535 pixels");
    read_bmp_colours(file, header.colours);
    file.seek_to(kPixelOffset);
    const uint16_t bytes = is_texture() ? 0xFFFF : mul16(image_width, image_height);
    if (scene_state == loader_state(kSceneRotozoom)) clear_rotozoom_screen();
    uint8_t* picture = far_bytes(tile_sheet_buffer);
    file.read(picture, bytes);
    file.close();
    picture[0xFFFF] = 0;
}

void require_picture_size(const char* name, SizeRange width, SizeRange height, const char* sizes) {
    if (image_width < width.least || image_width > width.most || image_height < height.least ||
        image_height > height.most) {
        data_file_error_with(name, "is %u x %u pixels; this scene reads %s", image_width, image_height, sizes);
    }
}
