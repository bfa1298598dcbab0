// Turns a cut frame into a routine of 8086 code that stores its opaque pixels straight into
// the planes of mode X video memory: a store per pixel (or per pair of a plane row), an OUT to
// the map mask when the plane changes, nothing tested while drawing.
#include "sprites/sprites.h"

namespace {

// SI points 128 bytes before the frame's top-left byte, so that the short [SI+d8] forms reach
// the frame's first 256 bytes.
constexpr int kBias = 128;

struct CodeWriter {
    uint8_t* out;
    uint16_t length = 0;

    void emit(uint8_t byte) { out[length++] = byte; }

    void plane_step() {
        emit(0xD0);  // ROL AL,1
        emit(0xC0);
        emit(0x83);  // ADC SI,0
        emit(0xD6);
        emit(0x00);
    }

    // MOV BYTE/WORD PTR [SI+disp], imm: ModRM 0x44 takes an 8-bit displacement, 0x84 a 16-bit one.
    void store(uint8_t opcode, int displacement) {
        emit(opcode);
        if (displacement >= -128 && displacement <= 127) {
            emit(0x44);
            emit(uint8_t(displacement));
        } else {
            emit(0x84);
            emit(uint8_t(displacement));
            emit(uint8_t(unsigned(displacement) >> 8));
        }
    }
};

}  // namespace

uint16_t sprite_compile(uint16_t stride, const uint8_t* frame, uint8_t* out) {
    const unsigned width = frame[0];
    const unsigned height = frame[1];
    const uint8_t* pixels = frame + 2;
    CodeWriter code{out};
    unsigned steps_emitted = 0;

    for (unsigned plane = 0; plane < 4; ++plane) {
        for (unsigned row = 0; row < height; ++row) {
            const uint8_t* line = pixels + row * width;
            for (unsigned k = 0; plane + 4 * k < width;) {
                const unsigned column = plane + 4 * k;
                if (line[column] == 0) {
                    ++k;
                    continue;
                }
                if (steps_emitted != plane) {
                    // ROL AL,1 walks the doubled-nibble mask to the next plane; its carry out of
                    // 0x88 is the move to the next byte, taken into SI by ADC SI,0.
                    for (; steps_emitted < plane; ++steps_emitted) code.plane_step();
                    code.emit(0xEE);  // OUT DX,AL: sequencer data, map mask
                }
                const int displacement = int(row * stride + k) - kBias;
                const bool pair = column + 4 < width && line[column + 4] != 0;
                code.store(pair ? 0xC7 : 0xC6, displacement);
                code.emit(line[column]);
                if (pair) code.emit(line[column + 4]);
                k += 2;
            }
        }
    }
    code.emit(0xCB);  // RETF
    return code.length;
}
