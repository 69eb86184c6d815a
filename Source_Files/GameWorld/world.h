// World math shared by every world module and the renderer: the trigonometric
// tables, the arctangent of a vector, the two 16-bit random generators,
// distances, moving points and transforming them into an observer's frame.
// Everything here is integer arithmetic so that every machine computes the
// same world; only building the tables uses floating point, once.
#ifndef CORVANE_WORLD_H
#define CORVANE_WORLD_H

#include "cstypes.h"

// World distances: signed 16 bits, WORLD_SCALE units to one world unit.
typedef int16 world_distance;
const int WORLD_FRACTIONAL_BITS = 10;
const world_distance WORLD_ONE = 1 << WORLD_FRACTIONAL_BITS;
const int WORLD_SCALE = 1024;
#define WORLD_TO_FIXED(w) ((_fixed)(w) << (FIXED_FRACTIONAL_BITS - WORLD_FRACTIONAL_BITS))
#define FIXED_TO_WORLD(f) ((world_distance)((f) >> (FIXED_FRACTIONAL_BITS - WORLD_FRACTIONAL_BITS)))

// Angles: 9 bits, 512 to a turn; 0 points along +x and 128 along +y.
typedef int16 angle;
const int ANGULAR_BITS = 9;
const int NUMBER_OF_ANGLES = 1 << ANGULAR_BITS;
const angle FULL_CIRCLE = NUMBER_OF_ANGLES;
const angle QUARTER_CIRCLE = NUMBER_OF_ANGLES / 4;
const angle HALF_CIRCLE = NUMBER_OF_ANGLES / 2;
const angle THREE_QUARTER_CIRCLE = (NUMBER_OF_ANGLES * 3) / 4;
const angle EIGHTH_CIRCLE = NUMBER_OF_ANGLES / 8;
#define NORMALIZE_ANGLE(a) ((a) & (NUMBER_OF_ANGLES - 1))

// Trigonometric values are scaled by TRIG_MAGNITUDE and shifted back by
// TRIG_SHIFT after a product.
const int TRIG_SHIFT = 10;
const int TRIG_MAGNITUDE = 1 << TRIG_SHIFT;

const int WORLD_TICK_RATE = 30;

struct world_point2d {
  world_distance x, y;
};

struct world_coord3d {
  world_distance x, y, z;
};

// A point and the polygon it is in (where a sound comes from).
struct world_location3d {
  world_coord3d point;
  int16 polygon_index;
};

// A 2-D point whose coordinates exceed 16 bits (20 significant bits when
// narrowed back into a world_point2d and a flags word).
struct wide_point2d {
  int32 x, y;
};

// Filled by build_trig_tables; every entry is zero before that.
extern int16 sine_table[NUMBER_OF_ANGLES];
extern int16 cosine_table[NUMBER_OF_ANGLES];
extern int32 tangent_table[NUMBER_OF_ANGLES];

void build_trig_tables();

angle angle_of_vector(int32 dx, int32 dy);

// The global generator serves everything that machines and films must agree
// on; the local one only presentation, and nothing ever reseeds it.
void random_seed_store(uint16 seed); // a zero seed becomes 65005
uint16 get_random_seed();
uint16 next_global_random();
uint16 next_local_random();

world_distance approx_distance_2d(const world_point2d& a, const world_point2d& b);
int32 integer_sqrt(uint32 value);
world_distance point_distance_2d(const world_point2d& a, const world_point2d& b);
world_distance point_distance_3d(const world_coord3d& a, const world_coord3d& b);

void move_point2d(world_point2d& point, world_distance distance, angle theta);
void move_point3d(world_coord3d& point, world_distance distance, angle yaw, angle elevation);
void rotate_point2d(world_point2d& point, const world_point2d& origin, angle theta);
void point_to_local_frame(world_point2d& point, const world_point2d& origin, angle theta);
void point3d_to_local_frame(world_coord3d& point, const world_coord3d& origin, angle yaw, angle pitch);
void point_to_local_frame_wide(world_point2d& point, const world_point2d& origin, angle theta, uint16& flags);

// Wide points: bits 12-15 of flags carry bits 16-19 of x, bits 8-11 those of
// y; bits 0-7 belong to the caller and are never touched.
void narrow_point2d(const wide_point2d& wide, world_point2d& point, uint16& flags);
void widen_point2d(const world_point2d& point, uint16 flags, wide_point2d& wide);

#endif
