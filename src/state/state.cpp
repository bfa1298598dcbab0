#include "state/state.h"

uint16_t scene_state = 0;
uint16_t scene_timer = 0;
uint16_t scene_phase = 0;
uint16_t scene_var1 = 0, scene_var2 = 0, scene_var3 = 0, scene_var4 = 0;

FarPtr tile_sheet_buffer;
FarPtr sprite_slots;
FarPtr music_buffer;
