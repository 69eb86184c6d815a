// A small standing figure of a player, legs and torso, drawn from the player
// shapes in the player's colours.  Every selector left at -1 is drawn from
// the local random generator when its part is next built and then kept, so
// a figure looks the same on every redraw.
#ifndef CORVANE_PLAYER_IMAGE_H
#define CORVANE_PLAYER_IMAGE_H

#include "cstypes.h"

struct SDL_Surface;

class PlayerImage {
public:
  // Every selector -1, full brightness, both parts to be built.  The builder
  // then calls add_instance once for the figure.
  PlayerImage();
  // Frees the parts' surfaces and pixels and uncounts the figure.
  ~PlayerImage();
  // A figure owns its surfaces and pixels: it is never copied.
  PlayerImage(const PlayerImage&) = delete;
  PlayerImage& operator=(const PlayerImage&) = delete;

  // Setters: a new value marks its part to be rebuilt; the same value
  // changes nothing.  Views 0 to 7, colours 0 to 7, legs actions 0 to 4,
  // torso actions 0 to 2, pseudo-weapons 0 to 11, frames within the chosen
  // view of the sequence; -1 picks at random.  Brightness 1 is full, at most 1.
  void set_legs_view(int16 view);
  void set_torso_view(int16 view);
  void set_legs_color(int16 color);
  void set_torso_color(int16 color);
  void set_legs_action(int16 action);
  void set_torso_action(int16 action);
  void set_pseudo_weapon(int16 weapon);
  void set_legs_frame(int16 frame);
  void set_torso_frame(int16 frame);
  void set_legs_brightness(float brightness);
  void set_torso_brightness(float brightness);

  int16 get_legs_view() const { return legs_view; }
  int16 get_torso_view() const { return torso_view; }
  int16 get_legs_color() const { return legs_color; }
  int16 get_torso_color() const { return torso_color; }
  int16 get_legs_action() const { return legs_action; }
  int16 get_torso_action() const { return torso_action; }
  int16 get_pseudo_weapon() const { return pseudo_weapon; }
  int16 get_legs_frame() const { return legs_frame; }
  int16 get_torso_frame() const { return torso_frame; }
  bool is_legs_dirty() const { return legs_dirty; }
  bool is_torso_dirty() const { return torso_dirty; }
  bool is_legs_valid() const { return legs_valid; }
  bool is_torso_valid() const { return torso_valid; }

  // One view, never 3, 4 or 5 (the figure from behind), for both parts.
  void pick_random_view();

  // Brings the parts up to date and blits the legs, then the torso over
  // them, each at its offset from (x, y).  A part that cannot be built is
  // not drawn.
  void draw_at(SDL_Surface* surface, int16 x, int16 y);

  // The parts' offsets from the drawing point and sizes, once built.
  struct part_rectangle {
    int16 x = 0, y = 0;
    uint16 w = 0, h = 0;
  };
  const part_rectangle& get_legs_rectangle() const { return legs_rectangle; }
  const part_rectangle& get_torso_rectangle() const { return torso_rectangle; }

  // The figures share the player collection: the first figure counted has
  // it loaded, and the last one uncounted has it released at the next load.
  static void add_instance();
  static void remove_instance();
  static int16 instance_count() { return number_of_images; }

private:
  void update_legs();
  void update_torso();

  int16 legs_view, torso_view;
  int16 legs_color, torso_color;
  int16 legs_action, torso_action;
  int16 pseudo_weapon;
  int16 legs_frame, torso_frame;
  float legs_brightness, torso_brightness;
  bool legs_dirty, torso_dirty;
  bool legs_valid, torso_valid;
  SDL_Surface* legs_surface;
  SDL_Surface* torso_surface;
  uint8* legs_pixels;
  uint8* torso_pixels;
  part_rectangle legs_rectangle, torso_rectangle;

  static int16 number_of_images;
};

#endif
