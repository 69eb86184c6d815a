// One player's input word for one tick: the bits the world reads.
#ifndef CORVANE_ACTION_FLAGS_H
#define CORVANE_ACTION_FLAGS_H

#include "cstypes.h"

// The bits of one player's action_flags word for one tick.  The three
// absolute fields reuse the bits of the keys they stand for: bits 1-7 hold a
// yaw (bias 64) while _af_absolute_yaw is set, bits 9-13 a pitch (bias 16)
// while _af_absolute_pitch is, bits 15-21 a forward or backward value (bias
// 64) while _af_absolute_position is.
const uint32 _af_absolute_yaw = 0x00000001;
const uint32 _af_turn_left = 0x00000002;
const uint32 _af_turn_right = 0x00000004;
const uint32 _af_sidestep_modifier = 0x00000008;
const uint32 _af_glance_left = 0x00000010;
const uint32 _af_glance_right = 0x00000020;
const uint32 _af_absolute_pitch = 0x00000100;
const uint32 _af_look_up = 0x00000200;
const uint32 _af_look_down = 0x00000400;
const uint32 _af_look_ahead = 0x00000800;
const uint32 _af_absolute_position = 0x00004000;
const uint32 _af_move_forward = 0x00008000;
const uint32 _af_move_backward = 0x00010000;
const uint32 _af_run_swim = 0x00020000;
const uint32 _af_look_modifier = 0x00040000;
const uint32 _af_sidestep_left = 0x00400000;
const uint32 _af_sidestep_right = 0x00800000;
const uint32 _af_trigger = 0x01000000;
const uint32 _af_second_trigger = 0x02000000;
const uint32 _af_action = 0x04000000;
const uint32 _af_next_weapon = 0x08000000;
const uint32 _af_previous_weapon = 0x10000000;
const uint32 _af_auto_map = 0x20000000;
const uint32 _af_microphone = 0x40000000;

// The absolute fields: where each value sits and how wide it is.
const int ABSOLUTE_YAW_SHIFT = 1;
const uint32 ABSOLUTE_YAW_MASK = 0x7F;
const int ABSOLUTE_YAW_BIAS = 64;
const int ABSOLUTE_PITCH_SHIFT = 9;
const uint32 ABSOLUTE_PITCH_MASK = 0x1F;
const int ABSOLUTE_PITCH_BIAS = 16;
const int ABSOLUTE_POSITION_SHIFT = 15;
const uint32 ABSOLUTE_POSITION_MASK = 0x7F;
const int ABSOLUTE_POSITION_BIAS = 64;

typedef uint32 action_flags;

#endif
