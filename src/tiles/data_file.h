// Reading the demo's data files: a file that cannot be used ends the program with one line
// naming it and the fault (data_file_error), and the file is closed however the loader ends.
// The BMP subset shared by the tile-sheet, font and bitmap loaders lives here too.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

class DataFile {
public:
    explicit DataFile(const char* name);  // "cannot be opened" when fopen fails
    ~DataFile();
    DataFile(const DataFile&) = delete;
    DataFile& operator=(const DataFile&) = delete;

    std::FILE* stream() const { return stream_; }
    [[noreturn]] void fail(const char* fault);
    // Exactly `bytes` bytes, else "is truncated".
    void read(void* out, size_t bytes);
    void seek_to(long offset);
    void close();

private:
    const char* name_;
    std::FILE* stream_;
};

// The fields of the 54-byte BMP header the loaders use, once the header has been found inside
// the subset (40-byte information header, 8 bits a pixel, uncompressed, rows bottom-up, sides
// from 1 to 65535, width a multiple of 4, at most 256 colours). Sets image_width and image_height.
struct BmpHeader {
    uint16_t colours;       // colour-table entries, 1..256 (biClrUsed 0 means 256)
    uint32_t pixel_offset;  // bfOffBits
    uint32_t pixels;        // image_width x image_height, not wrapped
};
BmpHeader read_bmp_header(DataFile& file);
// The pixel data must start where the loader is going to read it.
void require_pixel_offset(DataFile& file, const BmpHeader& header, uint32_t offset);
inline uint32_t colour_table_end(const BmpHeader& header) { return 54 + 4u * header.colours; }
// Entries 0..colours-1 of `palette`, each 8-bit component shifted down to the DAC's 6 bits.
void read_bmp_colours(DataFile& file, uint16_t colours);
