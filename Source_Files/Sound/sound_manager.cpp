// The sound manager: chooses channels for the numbered sounds, sets their
// volume and pan from where they are heard, loads their samples within a
// budget and keeps moving and ambient sounds up to date.
#include "sound_manager.h"

#include <SDL.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>

#include "FileHandler.h"
#include "Logging.h"
#include "csalerts.h"
#include "csmisc.h"
#include "find_files.h"
#include "map_sounds.h"
#include "objects.h"
#include "mixer.h"
#include "player.h"
#include "preference_records.h"
#include "shell_options.h"
#include "sound_definitions.h"
#include "sound_manager_private.h"

namespace {

// Marks a channel or an ambient candidate as taken. Both keep it in their flags field, and setting
// flags to 0 gives the slot up together with its other bits.
const uint16 SLOT_IS_USED = 0x8000;
// Set beside SLOT_IS_USED when a sound was played without a place. update_tracked_sounds skips
// such channels, since their location was never filled in for this sound.
const uint16 _sound_channel_has_no_source = 0x0001;

const int16 MAXIMUM_NORMAL_CHANNELS = 8;
const int16 NUMBER_OF_AMBIENT_CHANNELS = 4;
// 8 + 4 = 12. The preferred channel count is clamped to 0..8, so the four ambient channels that
// follow the normal ones always fit the array.
const int16 MAXIMUM_SOUND_CHANNELS = MAXIMUM_NORMAL_CHANNELS + NUMBER_OF_AMBIENT_CHANNELS;
const int16 MAXIMUM_SOUND_VOLUME = 256;
const int16 MAXIMUM_VOLUME_PREFERENCE = 8;
const _fixed MAXIMUM_SOUND_PITCH = 0x1000000;
// set_sound_manager_parameters masks the preference flags with this, so a flag outside it cannot
// be switched on. The default flags 0x3B pass through unchanged.
const uint16 SOUND_CAPABILITIES = 0x13B;
const uint16 _extra_budget_capability = 0x100;

// A replaced sound must be at least this much quieter than the new one.
const int16 ABORT_AMPLITUDE_THRESHOLD = MAXIMUM_SOUND_VOLUME / 6;
// The same sound restarts only this long after it began.
const uint32 MINIMUM_RESTART_TIME = 1000 / 12;
// 256 + 128 = 384, the ceiling for several sources of one ambient sound added together.
const int16 MAXIMUM_AMBIENT_SUM = MAXIMUM_SOUND_VOLUME + MAXIMUM_SOUND_VOLUME / 2;
// One more than there are ambient channels; update_ambient_sounds drops the surplus candidate.
const int MAXIMUM_AMBIENT_CANDIDATES = 5;
// A sound played at a test volume is waited for no longer than this.
const uint32 MAXIMUM_TEST_SOUND_WAIT_MS = 5000;
const uint32 TEST_SOUND_WAIT_STEP_MS = 10;

// Volume as a function of distance: maximum_volume up to its distance, minimum_volume beyond its
// own, and a straight line between them. The maximum's distance must not exceed the minimum's.
struct depth_curve {
  int16 maximum_volume, maximum_volume_distance;
  int16 minimum_volume, minimum_volume_distance;
};

struct sound_behavior_definition {
  depth_curve obstructed_curve, unobstructed_curve;
};

// Indexed by behaviour: quiet, normal, loud. An obstructed quiet sound is silent at any distance,
// while an unobstructed loud one never falls below 256 / 8 = 32 on its curve. The all-zero curve
// never reaches the division in distance_to_volume, because a distance is either at most 0 or
// above 0.
const sound_behavior_definition sound_behavior_definitions[NUMBER_OF_SOUND_BEHAVIORS] = {
    {{0, 0, 0, 0}, {MAXIMUM_SOUND_VOLUME, 0, 0, 5 * WORLD_ONE}},
    {{MAXIMUM_SOUND_VOLUME / 2, 0, 0, 7 * WORLD_ONE}, {MAXIMUM_SOUND_VOLUME, WORLD_ONE, 0, 10 * WORLD_ONE}},
    {{(3 * MAXIMUM_SOUND_VOLUME) / 4, 0, 0, 10 * WORLD_ONE},
     {MAXIMUM_SOUND_VOLUME, 2 * WORLD_ONE, MAXIMUM_SOUND_VOLUME / 8, 15 * WORLD_ONE}},
};

// One playing slot. The used flag belongs to this code and mixer->active to the playback, so a
// slot can stay marked as used after its sound has ended, until it is swept up. A used slot has a
// sound_index other than NONE, which free_channel asserts.
struct sound_channel {
  uint16 flags;
  int16 sound_index;
  int16 identifier;
  // The volumes and behaviour last applied. get_sound_channel weighs a new sound against them, and
  // apply_sound_variables uses them to notice a change.
  sound_variables variables;
  // The place it is heard from; a sound with an identifier follows that
  // object, asked of the world at each update (the caller's location is
  // only lent for the call).
  world_location3d location;
  uint32 start_time;
  mixer_channel* mixer;
  int16 ended_buffers; // raised by the audio thread, under its lock
};

// The manager's state, allocated once by the first initialize_sound_manager and kept from then on.
// total_channel_count is 0 while the device is closed, which also makes ready_to_play refuse.
struct sm_globals_record {
  int16 total_channel_count;
  int32 memory_budget;
  int16 second_source;
  uint16 capabilities;
  // The sum of the sizes of the groups in memory. load_sound_data adds to it and
  // release_definition_data subtracts, so a definition's size must not change while its group is
  // loaded.
  int32 loaded_bytes;
  sound_channel channels[MAXIMUM_SOUND_CHANNELS];
};

// One distinct ambient sound gathered during an update. All sources of the same sound add their
// volumes into a single candidate, so that they share one channel.
struct ambient_sound_candidate {
  uint16 flags;
  int16 sound_index;
  sound_variables variables;
};

sm_globals_record* _sm_globals = nullptr;
sound_preferences_data* _sm_parameters = nullptr;
// Set once a sounds file is open, and needed before the device can be opened. A failed opening of
// the device clears it again, after which set_sound_active(true) does nothing until the manager is
// initialised anew.
bool sound_initialized = false;
// True while the mixer is open. It implies that both records above are allocated, which is why
// functions test it before they read them.
bool sound_active = false;
const sound_request_listener* request_listener = nullptr;

// Calls the listener's entry for the request, when both are set.
template <typename Entry, typename... Arguments>
void tell(Entry sound_request_listener::*entry, const Arguments&... arguments)
{
  if (request_listener && request_listener->*entry)
    (request_listener->*entry)(arguments...);
}

bool ready_to_play()
{
  // sound_active comes first because the two records may not exist before it is set. At volume 0
  // new sounds are refused, although the device may still be open.
  return sound_active && _sm_parameters->volume > 0 && _sm_globals->total_channel_count > 0;
}

// This count also decides where the ambient channels begin, so it must not change while channels
// are in use. set_sound_manager_parameters closes the device before it stores a new one.
int16 normal_channel_count() { return _sm_parameters->channel_count; }

bool ambient_sounds_on() { return (_sm_parameters->flags & _ambient_sound_flag) != 0; }
bool more_sounds_on() { return (_sm_parameters->flags & _more_sounds_flag) != 0; }

// Channels 0 .. channels-1 are the normal ones; the four after them carry
// the ambient sounds when ambient sounds are on.
sound_channel* ambient_channel(int16 which) { return &_sm_globals->channels[normal_channel_count() + which]; }

uint32 now_ms() { return current_machine_clock().ticks_ms(); }

// The definition's behaviour, kept inside the table whatever the file says.
int16 behavior_of(const sound_definition* definition)
{
  const int16 behavior = definition->behavior_index;
  return behavior < 0 ? int16(0) : behavior >= NUMBER_OF_SOUND_BEHAVIORS ? int16(NUMBER_OF_SOUND_BEHAVIORS - 1) : behavior;
}

bool channel_is_playing(const sound_channel* channel) { return channel->mixer->active; }

void free_channel(sound_channel* channel);

void free_finished_normal_channels()
{
  // Clears the slots by hand instead of through free_channel, which itself ends with a call to
  // this function. Ambient channels are left alone: theirs are given up by update_ambient_sounds.
  for (int16 i = 0; i < normal_channel_count(); ++i) {
    sound_channel* channel = &_sm_globals->channels[i];
    if ((channel->flags & SLOT_IS_USED) && !channel_is_playing(channel)) {
      channel->flags = 0;
      channel->sound_index = NONE;
      channel->identifier = NONE;
    }
  }
}

void free_channel(sound_channel* channel)
{
  // Freeing an unused slot is allowed and does nothing, so callers need not check first.
  if (!(channel->flags & SLOT_IS_USED))
    return;
  channel->mixer->active = false;
  vassert(channel->sound_index != NONE);
  channel->flags = 0;
  channel->sound_index = NONE;
  channel->identifier = NONE;
  // Freeing one channel also sweeps up the other normal ones whose sounds have ended.
  free_finished_normal_channels();
}

void apply_sound_variables(sound_channel* channel, const sound_variables& variables, bool forced)
{
  // Unchanged volumes are not written to the mixer again. A newly claimed channel passes forced,
  // because the values left in its record belong to an earlier sound and need not match what the
  // mixer holds.
  if (forced || variables.left_volume != channel->variables.left_volume ||
      variables.right_volume != channel->variables.right_volume) {
    channel->mixer->left_volume = variables.left_volume;
    channel->mixer->right_volume = variables.right_volume;
  }
  // Stored even when left and right are unchanged, since the overall volume and the behaviour may
  // differ and decide whether the channel can be replaced.
  channel->variables = variables;
}

// The group's bytes the channel's current or queued data lies in.
bool mixer_uses_block(const mixer_channel* mixer, const uint8* block, int32 size)
{
  // The range is half open: the byte at block + size is already outside. A null pointer lies in no
  // block, and a block of size 0 contains nothing.
  const auto inside = [block, size](const uint8* p) { return p && p >= block && p < block + size; };
  // Current data counts only while the mixer is active, but a queued header counts regardless,
  // since it too points into the group.
  return (mixer->active && (inside(mixer->data) || inside(mixer->loop_data))) || inside(mixer->next_header);
}

// Stops every channel, ambient ones included, that plays or has queued
// samples of the definition, under the audio lock: the audio thread must
// never mix a group after it is freed.
void stop_channels_using(const sound_definition* definition)
{
  // Held over the whole search, so that the audio callback cannot move from current to queued
  // samples between the test and the clearing.
  SDL_LockAudio();
  for (int16 i = 0; i < MAXIMUM_SOUND_CHANNELS; ++i) {
    sound_channel* channel = &_sm_globals->channels[i];
    mixer_channel* mixer = channel->mixer;
    if (mixer_uses_block(mixer, definition->ptr, definition->size)) {
      mixer->active = false;
      mixer->next_header = nullptr;
      mixer->next_header_bytes = 0;
    }
    // A slot may still name this sound although its mixer holds none of the data, for instance
    // when nothing was queued, so the slots are matched by definition as well.
    if (channel->flags & SLOT_IS_USED) {
      const sound_definition* playing = get_sound_definition(channel->sound_index);
      if (playing == definition) {
        channel->flags = 0;
        channel->sound_index = NONE;
        channel->identifier = NONE;
      }
    }
  }
  SDL_UnlockAudio();
}

void stop_matching_sounds(int16 identifier, int16 sound_index);

void release_definition_data(int16 sound_index, sound_definition* definition)
{
  // Both calls are needed. The first returns at once when sound is inactive and, given a sound
  // index, looks only at normal channels. The second also covers ambient channels and queued
  // headers. Both must come before the delete.
  stop_matching_sounds(NONE, sound_index);
  stop_channels_using(definition);
  _sm_globals->loaded_bytes -= definition->size;
  delete[] definition->ptr;
  definition->ptr = nullptr;
  definition->size = 0;
}

// Frees the sound played longest ago; its index, NONE when nothing is loaded.
int16 release_least_recently_used_sound()
{
  // NONE doubles as "nothing found yet" and as the result that ends the callers' loops. Among
  // equal times the lowest index goes first, because the comparison is strict.
  int16 oldest = NONE;
  uint32 oldest_time = 0;
  const int16 count = number_of_sound_definitions();
  for (int16 i = 0; i < count; ++i) {
    const sound_definition* definition = get_sound_definition(i);
    if (definition && definition->ptr && (oldest == NONE || definition->last_played < oldest_time)) {
      oldest = i;
      oldest_time = definition->last_played;
    }
  }
  if (oldest != NONE)
    release_definition_data(oldest, get_sound_definition(oldest));
  return oldest;
}

void unload_every_sound()
{
  // Each round frees one group, so the loop ends. Only groups reachable through the currently
  // selected source are found, so this has to run before another source is selected.
  while (release_least_recently_used_sound() != NONE) {
  }
}

// Whether every permutation header that lies in the loaded part of a group
// can be played.  Without an output rate nothing can be judged.
bool group_headers_playable(const sound_definition& definition, const uint8* data, int32 size)
{
  if (mixer_output.frequency <= 0)
    return true;
  for (int16 i = 0; i < definition.permutations && i < MAXIMUM_PERMUTATIONS_PER_SOUND; ++i) {
    const int32 offset = definition.sound_offsets[i];
    // With "more sounds" off only single_length bytes are in memory, and the headers of later
    // permutations may lie past them. Those are skipped, not counted as damage.
    if (offset < 0 || offset >= size)
      continue;
    // Parsing fills in a mixer channel, so a temporary one keeps the check away from the channels
    // that are playing.
    mixer_channel scratch;
    if (!parse_sound_header(&scratch, data + offset, size - offset, FIXED_ONE))
      return false;
  }
  return true;
}

// A level's load starts the permutations afresh; a play keeps which were
// heard so that every one plays before any repeats.
bool load_sound_data(int16 sound_index, bool restart_permutations = false)
{
  // Returns whether the group is in memory afterwards. Callers must not touch the samples on
  // false, and buffer_sound asserts that they are there.
  sound_definition* definition = get_sound_definition(sound_index);
  if (!definition)
    return false;
  if (definition->sound_code == NONE)
    return definition->ptr != nullptr;
  // Ambient sounds take no memory while the preference has them off; one already loaded still
  // counts as loaded.
  if ((definition->flags & _sound_is_ambient) && !ambient_sounds_on())
    return definition->ptr != nullptr;
  if (definition->ptr) {
    if (restart_permutations)
      definition->permutations_played = 0;
    return true;
  }

  // single_length covers what the first permutation needs, which is enough because
  // choose_permutation returns 0 whenever "more sounds" is off.
  const int32 size = more_sounds_on() ? definition->total_length : definition->single_length;
  int16 error = 0;
  uint8* data = nullptr;
  // A group the budget cannot hold would only push everything else out and
  // then itself: refused before anything is allocated.
  if (size <= 0 || size > _sm_globals->memory_budget || definition->group_offset < 0) {
    error = -1;
  } else {
    // A failed allocation gives null here instead of throwing, and is then handled like a failed
    // read.
    data = new (std::nothrow) uint8[size_t(size)];
    error = data ? read_sound_group(definition->group_offset, size, data) : int16(-1);
  }
  if (error == 0 && !group_headers_playable(*definition, data, size)) {
    // Damaged samples: the sound stays silent and is not read again.
    logWarning("sound #%d has a damaged sound header", int(sound_index));
    report_damaged_sound_group();
    definition->sound_code = NONE;
    error = -1;
  }
  if (error != 0) {
    delete[] data;
    data = nullptr;
    logWarning("read_sound_from_file(#%d) got error #%d", int(sound_index), int(error));
  } else {
    definition->size = size;
    _sm_globals->loaded_bytes += size;
  }
  definition->ptr = data;
  definition->last_played = now_ms();
  // The new group is the one played last, so it goes only when it alone
  // exceeds the budget.
  while (_sm_globals->loaded_bytes > _sm_globals->memory_budget && release_least_recently_used_sound() != NONE) {
  }
  // A fresh load forgets which permutations were heard, so that record lasts only as long as the
  // group stays in memory.
  if (definition->ptr)
    definition->permutations_played = 0;
  return definition->ptr != nullptr;
}

// The loudness of a sound d away as its behaviour's curve gives it.
int16 distance_to_volume(const sound_definition* definition, world_distance distance, uint16 obstruction_flags)
{
  // Goes through behavior_of, so an index from the file outside 0..2 is clamped and cannot read
  // past the table.
  const sound_behavior_definition& behavior = sound_behavior_definitions[behavior_of(definition)];
  const depth_curve* curve = &behavior.unobstructed_curve;
  if (((obstruction_flags & _sound_was_obstructed) && !(definition->flags & _sound_cannot_be_obstructed)) ||
      ((obstruction_flags & _sound_was_media_obstructed) && !(definition->flags & _sound_cannot_be_media_obstructed)))
    curve = &behavior.obstructed_curve;

  // Between the two distances the volume is interpolated, multiplying before dividing to keep
  // precision. For a normal, unobstructed sound at 5.5 * WORLD_ONE this is 0 - 4.5 * (0 - 256) / 9
  // = 128. The first two branches catch every distance when both limits are equal, so the divisor
  // is never 0.
  int32 volume;
  if (distance <= curve->maximum_volume_distance)
    volume = curve->maximum_volume;
  else if (distance > curve->minimum_volume_distance)
    volume = curve->minimum_volume;
  else
    volume = curve->minimum_volume - (int32(curve->minimum_volume_distance) - distance) *
                                         (int32(curve->minimum_volume) - curve->maximum_volume) /
                                         (int32(curve->minimum_volume_distance) - curve->maximum_volume_distance);

  // Muffling halves whatever the curve gave, 128 becoming 64, and is waived by the same flag that
  // waives obstruction by media.
  if ((obstruction_flags & _sound_was_media_muffled) && !(definition->flags & _sound_cannot_be_media_obstructed))
    volume >>= 1;
  return int16(volume);
}

angle listener_facing() { return current_player ? current_player->facing : angle(0); }

void pan_from_listener(const world_location3d& source, const world_location3d& listener, sound_variables& variables)
{
  // Straight above, below or at the listener there is no horizontal direction to pan by, so both
  // sides get the plain volume.
  if (source.point.x == listener.point.x && source.point.y == listener.point.y) {
    variables.left_volume = variables.right_volume = variables.volume;
    return;
  }
  // The vector runs from the source to the listener. With the facing taken off, a source straight
  // ahead therefore comes out as half a turn, 256, and one straight behind as 0.
  const angle a = angle_of_vector(int32(listener.point.x) - source.point.x, int32(listener.point.y) - source.point.y);
  angle_and_volume_to_stereo(angle(NORMALIZE_ANGLE(a - listener_facing())), variables.volume, variables);
}

// Loudness uses the distance in three dimensions, panning only x and y. Used both when a sound
// starts and at each tracking update, so the two agree. The index must have a definition; it is
// not checked here.
void calculate_initial_sound_variables(int16 sound_index, const world_location3d& source,
                                       const world_location3d& listener, sound_variables& variables)
{
  const sound_definition* definition = get_sound_definition(sound_index);
  const world_distance distance = point_distance_3d(source.point, listener.point);
  variables.behavior = behavior_of(definition);
  variables.volume = distance_to_volume(definition, distance, sound_obstruction_flags(&source));
  pan_from_listener(source, listener, variables);
}

void full_volume_variables(const sound_definition* definition, sound_variables& variables)
{
  variables.volume = variables.left_volume = variables.right_volume = MAXIMUM_SOUND_VOLUME;
  // The behaviour is needed even without a place, because get_sound_channel compares it with those
  // of the playing sounds.
  variables.behavior = behavior_of(definition);
}

// Picks a normal channel for a new sound, or null when it should not be heard. The channel comes
// back stopped and unused, and the caller must mark and fill it.
sound_channel* get_sound_channel(int16 sound_index, const sound_variables& variables)
{
  const sound_definition* definition = get_sound_definition(sound_index);
  // A chance of 16384 plays for random values 16385..65535, about three times in four.
  if (definition->chance != 0 && !(definition->chance < next_local_random()))
    return nullptr;

  sound_channel* best = nullptr;
  for (int16 i = 0; i < normal_channel_count(); ++i) {
    sound_channel* channel = &_sm_globals->channels[i];
    if ((channel->flags & SLOT_IS_USED) && !channel_is_playing(channel))
      free_channel(channel);
    if (!(channel->flags & SLOT_IS_USED)) {
      // The first free slot beats any occupied one found so far. The scan still goes on, because a
      // later channel may be playing the same sound and then decides between refusing and
      // restarting.
      if (!best || (best->flags & SLOT_IS_USED))
        best = channel;
      continue;
    }

    const sound_variables& playing = channel->variables;
    // A playing sound gives way to one of a higher behaviour, or to one of its own behaviour
    // unless it is more than 256 / 6 = 42 louder. Against a new volume of 100, a sound at 142 can
    // be replaced and one at 143 cannot.
    const bool replaceable = playing.behavior < variables.behavior ||
                             (playing.behavior == variables.behavior &&
                              playing.volume <= variables.volume + ABORT_AMPLITUDE_THRESHOLD);
    const bool same_sound = channel->sound_index == sound_index;
    if (!replaceable) {
      // A copy that cannot be replaced is already playing, so the request is dropped unless the
      // sound allows several at once.
      if (same_sound && !(definition->flags & _sound_does_not_self_abort))
        return nullptr;
      continue;
    }
    if (same_sound) {
      if (definition->flags & _sound_cannot_be_restarted)
        return nullptr;
      if (!(definition->flags & _sound_does_not_self_abort)) {
        // The restart takes over the same channel, even if a free one was found. 1000 / 12 = 83,
        // so a request within 83 ms of the start is dropped. The unsigned subtraction stays right
        // when the clock wraps around.
        if (now_ms() - channel->start_time > MINIMUM_RESTART_TIME) {
          free_channel(channel);
          return channel;
        }
        return nullptr;
      }
    }
    if (!best)
      best = channel;
    else if (best->flags & SLOT_IS_USED) {
      if (best->variables.volume > playing.volume || best->variables.behavior < playing.behavior)
        best = channel;
    }
  }
  if (best)
    free_channel(best);
  return best;
}

// Draws a permutation not heard since the last reset and records it. The count must be at most
// MAXIMUM_PERMUTATIONS_PER_SOUND, which buffer_sound checks before calling.
int16 choose_permutation(sound_definition* definition)
{
  if (!more_sounds_on() || definition->permutations <= 1)
    return 0;
  const int16 permutations = definition->permutations;
  // One bit per permutation: three give 0b111. Once all are set the record is cleared, without
  // which the search below would never end.
  const uint16 all = uint16((1u << permutations) - 1);
  if ((definition->permutations_played & all) == all)
    definition->permutations_played = 0;
  // Starts at a random permutation and walks forward, wrapping, to the first unheard one. With
  // three permutations, 0 and 1 heard and a start at 0, it steps to 1 and then to 2.
  int16 p = int16(next_local_random() % uint16(permutations));
  while (definition->permutations_played & (1u << p))
    p = int16((p + 1) % permutations);
  definition->permutations_played = uint16(definition->permutations_played | (1u << p));
  return p;
}

// Starts the sound on an idle mixer channel, or queues it behind the one playing. The group must
// be loaded. When it returns early or the header cannot be parsed, an idle mixer stays idle and
// the slot is later swept up as finished.
void buffer_sound(sound_channel* channel, int16 sound_index, _fixed pitch)
{
  sound_definition* definition = get_sound_definition(sound_index);
  vassert(definition->ptr);
  // The file decides the counts: a permutation outside them plays nothing.
  if (definition->permutations <= 0 || definition->permutations > MAXIMUM_PERMUTATIONS_PER_SOUND)
    return;
  const int16 permutation = choose_permutation(definition);
  // Playing, not loading alone, keeps a group recent, so sounds in use are the last to be pushed
  // out of the budget.
  definition->last_played = now_ms();
  const int32 offset = definition->sound_offsets[permutation];
  if (offset < 0 || offset >= definition->size)
    return;
  const uint8* header = definition->ptr + offset;
  // The bytes from the header to the end of the loaded part, passed on as the limit for the
  // parser.
  const int32 available = definition->size - offset;

  mixer_channel* mixer = channel->mixer;
  SDL_LockAudio();
  // There is room for one queued header: a second call while one is waiting replaces it.
  if (mixer->active) {
    mixer->next_header = header;
    mixer->next_header_bytes = available;
    mixer->next_pitch = pitch;
  } else {
    // Drops a leftover queued header, so that it is not played after the new sound.
    mixer->next_header = nullptr;
    mixer->next_header_bytes = 0;
    if (parse_sound_header(mixer, header, available, pitch))
      mixer->active = true;
  }
  SDL_UnlockAudio();
}

// Ambient sounds.

void add_one_ambient_sound(void* data, world_location3d* source, world_location3d* listener, int16 ambient_type,
                           int16 volume)
{
  // data is the candidate array that update_ambient_sounds hands to enumerate_ambient_sources,
  // which passes it back with every source.
  ambient_sound_candidate* candidates = static_cast<ambient_sound_candidate*>(data);
  const int16 sound_index = ambient_type >= 0 && ambient_type < NUMBER_OF_AMBIENT_SOUND_DEFINITIONS
                                ? ambient_sound_definitions[ambient_type]
                                : int16(NONE);
  if (sound_index == NONE)
    return;
  const sound_definition* definition = get_sound_definition(sound_index);
  if (!definition || definition->sound_code == NONE)
    return;
  const int16 behavior = behavior_of(definition);

  ambient_sound_candidate* candidate = nullptr;
  // Candidates are filled from the front without gaps, so meeting an unused one proves that the
  // sound is not further along. A sixth distinct sound finds no place and is left out.
  for (int i = 0; i < MAXIMUM_AMBIENT_CANDIDATES && !candidate; ++i) {
    ambient_sound_candidate* c = &candidates[i];
    if (!(c->flags & SLOT_IS_USED) || c->sound_index == sound_index)
      candidate = c;
  }
  if (!candidate)
    return;
  // Claimed at volume 0 before the distance is known. If every source proves out of range the sum
  // stays 0, and update_ambient_sounds discards the candidate.
  if (!(candidate->flags & SLOT_IS_USED)) {
    candidate->flags = SLOT_IS_USED;
    candidate->sound_index = sound_index;
    candidate->variables.behavior = behavior;
    candidate->variables.volume = candidate->variables.left_volume = candidate->variables.right_volume = 0;
  }

  sound_variables variables;
  variables.behavior = behavior;
  if (!source || !listener) {
    variables.volume = variables.left_volume = variables.right_volume = volume;
  } else {
    // Cuts off at the end of the unobstructed curve. Without this a loud ambient sound, whose
    // curve levels out at 32, would be heard from any distance.
    const world_distance distance = point_distance_3d(source->point, listener->point);
    if (distance >= sound_behavior_definitions[behavior].unobstructed_curve.minimum_volume_distance)
      return;
    // The source's own volume scales the distance volume: 128 from the curve and a source volume
    // of 128 give 128 * 128 / 256 = 64.
    variables.volume =
        int16((int32(distance_to_volume(definition, distance, sound_obstruction_flags(source))) * volume) /
              MAXIMUM_SOUND_VOLUME);
    pan_from_listener(*source, *listener, variables);
  }

  // Adds in 32 bits and caps at 384, so 300 + 200 gives 384. A single value above the cap is let
  // through as it is, so capping never makes a lone source quieter.
  const auto capped_sum = [](int16 total, int16 value) {
    const int32 sum = int32(total) + value;
    const int32 cap = value > MAXIMUM_AMBIENT_SUM ? value : MAXIMUM_AMBIENT_SUM;
    return int16(sum < cap ? sum : cap);
  };
  sound_variables& sum = candidate->variables;
  sum.volume = capped_sum(sum.volume, variables.volume);
  sum.left_volume = capped_sum(sum.left_volume, variables.left_volume);
  sum.right_volume = capped_sum(sum.right_volume, variables.right_volume);
}

bool ambient_updates_run()
{
  return sound_active && _sm_parameters->volume > 0 && _sm_globals->total_channel_count > 0 && ambient_sounds_on();
}

// Run at exit. The device is closed before the file.
void close_sound_manager()
{
  set_sound_active(false);
  close_sound_file();
}

int16 clamp_int16(int16 value, int16 low, int16 high) { return value < low ? low : value > high ? high : value; }

// NONE matches anything for either argument. Ambient channels stop only when both are NONE. This
// does not tell the request listener, so stops the manager makes for itself are not reported as
// requests; stop_sounds is the entry that reports them.
void stop_matching_sounds(int16 identifier, int16 sound_index)
{
  if (!sound_active)
    return;
  for (int16 i = 0; i < normal_channel_count(); ++i) {
    sound_channel* channel = &_sm_globals->channels[i];
    if ((channel->flags & SLOT_IS_USED) && (identifier == NONE || channel->identifier == identifier) &&
        (sound_index == NONE || channel->sound_index == sound_index))
      free_channel(channel);
  }
  if (identifier == NONE && sound_index == NONE && ambient_sounds_on())
    for (int16 i = 0; i < NUMBER_OF_AMBIENT_CHANNELS; ++i)
      free_channel(ambient_channel(i));
}

} // namespace

// Maps an ambient type to a sound index. add_one_ambient_sound treats an entry of NONE as silence.
int16 ambient_sound_definitions[NUMBER_OF_AMBIENT_SOUND_DEFINITIONS] = {
    90, 91, 92, 93, 94, 95, 96, 97, 98, 99, 100, 144, 102, 103, 104, 105, 106, 169, 170, 171, 172, 173, 174, 193, 189, 201, 202, 101};
int16 random_sound_definitions[NUMBER_OF_RANDOM_SOUND_DEFINITIONS] = {107, 175, 176, 29, 4};

void angle_and_volume_to_stereo(angle a, int16 volume, sound_variables& variables)
{
  // Without stereo the direction is ignored and both sides get the whole volume.
  if (!(_sm_parameters->flags & _stereo_flag)) {
    variables.left_volume = variables.right_volume = volume;
    return;
  }
  // For a volume of 256: q = 64, h = 384, v = 256, m = 192. A sound to one side is raised by half
  // there and cut to a quarter on the other; one behind is at three quarters on both sides.
  const int32 v = volume, q = v >> 2, h = v + (v >> 1), m = v - q;
  // Left and right at a = 0, 128, 256, 384 and, again, 512.
  const int32 left[5] = {m, h, v, q, m};
  const int32 right[5] = {m, q, v, h, m};
  // The high bits pick the quarter turn and the low seven the position in it. At a = 64 and volume
  // 256, left is 192 + (192 * 64 >> 7) = 288 and right is 192 + (-128 * 64 >> 7) = 128. The fifth
  // table entry lets the last quarter blend back to the start.
  const int quadrant = (a & (NUMBER_OF_ANGLES - 1)) >> 7;
  const int32 fraction = a & 127;
  variables.left_volume = int16(left[quadrant] + (((left[quadrant + 1] - left[quadrant]) * fraction) >> 7));
  variables.right_volume = int16(right[quadrant] + (((right[quadrant + 1] - right[quadrant]) * fraction) >> 7));
}

// Returns the listener replaced, so a caller can put it back afterwards. Null turns the reports
// off.
const sound_request_listener* set_sound_request_listener(const sound_request_listener* listener)
{
  const sound_request_listener* previous = request_listener;
  request_listener = listener;
  return previous;
}

void default_sound_parameters(sound_preferences_data* parameters)
{
  std::memset(parameters, 0, sizeof(*parameters));
  parameters->channel_count = MAXIMUM_NORMAL_CHANNELS;
  parameters->volume = 2;
  parameters->flags = 0x3B;
  parameters->pitch = FIXED_ONE;
  parameters->music_volume = 4;
}

void initialize_sound_manager(const sound_preferences_data* preferences)
{
  // A repeated call keeps the existing records and only resets the channels and counters.
  if (!_sm_globals) {
    _sm_globals = new (std::nothrow) sm_globals_record();
    _sm_parameters = new (std::nothrow) sound_preferences_data();
  }
  vassert(_sm_globals && _sm_parameters);
  for (int16 i = 0; i < MAXIMUM_SOUND_CHANNELS; ++i) {
    sound_channel* channel = &_sm_globals->channels[i];
    channel->flags = 0;
    channel->sound_index = channel->identifier = NONE;
    channel->mixer = &mixer_channels[i];
    // Gives the mixer channel the address of the counter it raises, so the globals record must
    // stay where it is while the mixer can run.
    channel->mixer->ended_buffer_count = &channel->ended_buffers;
    channel->ended_buffers = 0;
  }
  _sm_globals->total_channel_count = 0;
  _sm_globals->loaded_bytes = 0;

  FileSpecifier file;
  // Without a usable sounds file sound_initialized is not set, and later play requests return
  // early.
  if (!get_default_sounds_file(file) || !open_sound_file(file))
    return;
  static bool exit_registered = false;
  if (!exit_registered) {
    std::atexit(close_sound_manager);
    exit_registered = true;
  }
  // The capabilities must be set before the parameters, which are masked with them, and
  // sound_initialized too, since set_sound_manager_parameters returns at once without it.
  _sm_globals->capabilities = SOUND_CAPABILITIES;
  sound_initialized = true;
  // The parameters are clamped in place, so a copy protects the caller's constant record.
  sound_preferences_data copy = *preferences;
  set_sound_manager_parameters(&copy);
  // Needed here because set_sound_manager_parameters reopens the device only if it was open
  // before.
  set_sound_active(true);
}

void set_sound_manager_parameters(sound_preferences_data* parameters)
{
  if (!sound_initialized)
    return;
  // The corrected values are written back into the caller's record as well as being stored.
  parameters->channel_count = clamp_int16(parameters->channel_count, 0, MAXIMUM_NORMAL_CHANNELS);
  parameters->volume = clamp_int16(parameters->volume, 0, MAXIMUM_VOLUME_PREFERENCE);
  if (parameters->pitch < 1)
    parameters->pitch = 1;
  if (parameters->pitch > MAXIMUM_SOUND_PITCH)
    parameters->pitch = MAXIMUM_SOUND_PITCH;
  parameters->flags &= _sm_globals->capabilities;

  // The device is closed first because the new settings can move the ambient channels, change the
  // source and alter the output format.
  const bool was_active = sound_active;
  if (was_active)
    set_sound_active(false);
  // Unloaded whether the device is open or not: a change of source or of
  // "more sounds" leaves no group behind in the old table.
  unload_every_sound();
  *_sm_parameters = *parameters;
  // Volume 0 leaves the device closed after a change of parameters.
  if (was_active && parameters->volume != 0)
    set_sound_active(true);
}

void set_sound_active(bool active)
{
  if (!_sm_globals)
    return;
  if (!active) {
    if (!sound_active)
      return;
    // Must come before sound_active is cleared, as stop_matching_sounds does nothing once it is
    // false.
    stop_matching_sounds(NONE, NONE);
    close_mixer();
    sound_active = false;
    _sm_globals->total_channel_count = 0;
    return;
  }
  if (!sound_initialized || sound_active)
    return;

  const uint16 flags = _sm_parameters->flags;
  _sm_globals->total_channel_count =
      int16(_sm_parameters->channel_count + ((flags & _ambient_sound_flag) ? NUMBER_OF_AMBIENT_CHANNELS : 0));
  // With more sounds, ambient and 16-bit all on, this comes to (614400 + 1048576) * 2 * 2 =
  // 6651904 bytes; with none of them, 307200 * 2 = 614400. The last doubling depends on the
  // capabilities, not on the preferences.
  int32 budget = (flags & _more_sounds_flag) ? 614400 : 307200;
  if (flags & _ambient_sound_flag)
    budget += 1048576;
  if (flags & _16bit_sound_flag)
    budget *= 2;
  if (_sm_globals->capabilities & _extra_budget_capability)
    budget *= 2;
  _sm_globals->memory_budget = budget;
  _sm_globals->second_source = (flags & _16bit_sound_flag) ? 1 : 0;
  select_sound_source((flags & _16bit_sound_flag) != 0);

  for (int16 i = 0; i < MAXIMUM_SOUND_CHANNELS; ++i) {
    sound_channel* channel = &_sm_globals->channels[i];
    channel->flags = 0;
    channel->ended_buffers = 0;
    channel->sound_index = channel->identifier = NONE;
  }
  clear_mixer_channels();

  // Each volume step is worth 64, so the range 0..8 becomes 0..512. Set before the device opens,
  // so that the first samples are mixed at the right level.
  mixer_master_volume = int16(64 * _sm_parameters->volume);
  // When sound is turned off by option the result is the same as a failed opening, but without the
  // alert.
  if (option_nosound || !open_mixer(_sm_parameters->pitch, (flags & _16bit_sound_flag) != 0, (flags & _stereo_flag) != 0)) {
    if (!option_nosound)
      show_string_set_alert(infoError, 128, 6, 0);
    sound_initialized = false;
    sound_active = false;
    _sm_globals->total_channel_count = 0;
    return;
  }
  // SDL opens an audio device paused; without this call the mixer would never be asked for
  // samples.
  SDL_PauseAudio(0);
  sound_active = true;
}

void play_sound(int16 sound_index, const world_location3d* source, int16 identifier, _fixed pitch)
{
  // Told before any check, so the listener also hears of requests that are then dropped.
  tell(&sound_request_listener::sound_played, sound_index, source, identifier, pitch);
  if (sound_index == NONE || !sound_initialized || sound_index >= number_of_sound_definitions() || !ready_to_play())
    return;
  const sound_definition* definition = get_sound_definition(sound_index);
  if (!definition)
    return;

  sound_variables variables;
  // Without a source or a listener there is nothing to measure from, and the sound plays at full
  // volume on both sides.
  const world_location3d* listener = sound_listener_location();
  if (source && listener)
    calculate_initial_sound_variables(sound_index, *source, *listener, variables);
  else
    full_volume_variables(definition, variables);

  // Loaded before a channel is chosen: loading may push out other groups and free their channels,
  // and a sound that fails to load should not cost a playing one its channel.
  if (!load_sound_data(sound_index))
    return;
  sound_channel* channel = get_sound_channel(sound_index, variables);
  if (!channel)
    return;
  apply_sound_variables(channel, variables, true);
  channel->flags = SLOT_IS_USED;
  channel->ended_buffers = 0;
  channel->start_time = now_ms();
  channel->sound_index = sound_index;
  channel->identifier = identifier;
  buffer_sound(channel, sound_index, pitch);
  // The place is copied so that tracking can use it later. Without one the channel is flagged and
  // keeps its full volume.
  if (source)
    channel->location = *source;
  else
    channel->flags |= _sound_channel_has_no_source;
}

// Plays from a fixed direction at a given volume, with no distance or obstruction. It is panned
// once against the current facing and not tracked afterwards, and has no identifier to stop it by.
void play_directional_sound(int16 sound_index, angle direction, int16 volume, _fixed pitch)
{
  tell(&sound_request_listener::directional_sound_played, sound_index, direction, volume, pitch);
  if (sound_index == NONE || !sound_initialized || sound_index >= number_of_sound_definitions() || !ready_to_play())
    return;
  const sound_definition* definition = get_sound_definition(sound_index);
  if (!definition)
    return;
  sound_variables variables;
  variables.behavior = behavior_of(definition);
  variables.volume = volume;
  // A direction of NONE means no panning.
  if (direction == NONE)
    variables.left_volume = variables.right_volume = volume;
  else
    angle_and_volume_to_stereo(angle(NORMALIZE_ANGLE(direction - listener_facing())), volume, variables);

  if (!load_sound_data(sound_index))
    return;
  sound_channel* channel = get_sound_channel(sound_index, variables);
  if (!channel)
    return;
  apply_sound_variables(channel, variables, true);
  channel->flags = SLOT_IS_USED | _sound_channel_has_no_source;
  channel->ended_buffers = 0;
  channel->start_time = now_ms();
  channel->sound_index = sound_index;
  channel->identifier = NONE;
  buffer_sound(channel, sound_index, pitch);
}

int16 random_sound_index(int16 random_type)
{
  return random_type >= 0 && random_type < NUMBER_OF_RANDOM_SOUND_DEFINITIONS ? random_sound_definitions[random_type]
                                                                             : int16(NONE);
}

void play_sound_at_volume(int16 volume, int16 sound_index)
{
  if (volume > MAXIMUM_VOLUME_PREFERENCE)
    volume = MAXIMUM_VOLUME_PREFERENCE;
  if (volume <= 0 || !sound_active)
    return;
  // Blocks the caller until the sound ends or the wait runs out. The test volume goes into the
  // master volume, so it affects whatever else is playing until the preference is restored at the
  // end.
  play_sound(sound_index, nullptr, NONE, FIXED_ONE);
  mixer_master_volume = int16(64 * volume);
  // A looping sound never ends by itself: the wait has a limit.
  for (uint32 waited = 0; waited < MAXIMUM_TEST_SOUND_WAIT_MS && sound_is_playing(sound_index);
       waited += TEST_SOUND_WAIT_STEP_MS)
    current_machine_clock().delay_ms(TEST_SOUND_WAIT_STEP_MS);
  // Nor does it play on once the wait has given up on it.
  if (sound_is_playing(sound_index))
    stop_sounds(NONE, sound_index);
  mixer_master_volume = int16(64 * _sm_parameters->volume);
}

static bool step_master_volume(sound_preferences_data* preferences, int16 sound_index, int16 step)
{
  if (!sound_active)
    return false;
  // A step outside 0..8 is refused and changes nothing. Stepping down to 0 succeeds but plays no
  // sample sound, because ready_to_play refuses at 0; the device stays open, so the volume can be
  // raised again.
  const int16 next = int16(preferences->volume + step);
  if (next < 0 || next > MAXIMUM_VOLUME_PREFERENCE)
    return false;
  preferences->volume = next;
  _sm_parameters->volume = next;
  mixer_master_volume = int16(64 * next);
  play_sound(sound_index, nullptr, NONE, FIXED_ONE);
  return true;
}

bool lower_master_volume(sound_preferences_data* preferences, int16 sound_index)
{
  return step_master_volume(preferences, sound_index, -1);
}

bool raise_master_volume(sound_preferences_data* preferences, int16 sound_index)
{
  return step_master_volume(preferences, sound_index, 1);
}

// Changes the volume without reopening the device. Unlike set_sound_manager_parameters it keeps
// the device open at 0 and the loaded sounds in memory.
void set_sound_manager_volume(int16 volume)
{
  if (!sound_initialized)
    return;
  _sm_parameters->volume = clamp_int16(volume, 0, MAXIMUM_VOLUME_PREFERENCE);
  if (sound_active)
    mixer_master_volume = int16(64 * _sm_parameters->volume);
}

void stop_sounds(int16 identifier, int16 sound_index)
{
  tell(&sound_request_listener::sounds_stopped, identifier, sound_index);
  stop_matching_sounds(identifier, sound_index);
}


void detach_sounds_from_object(int16 identifier)
{
  tell(&sound_request_listener::sounds_detached, identifier);
  if (!sound_active)
    return;
  // The sounds play on. Without an identifier they stay at the last stored location instead of
  // following the object.
  for (int16 i = 0; i < normal_channel_count(); ++i) {
    sound_channel* channel = &_sm_globals->channels[i];
    if ((channel->flags & SLOT_IS_USED) && (identifier == NONE || channel->identifier == identifier))
      channel->identifier = NONE;
  }
}

bool sound_is_playing(int16 sound_index)
{
  if (!sound_active)
    return false;
  // A used slot alone is not enough, since its sound may have ended. Ambient channels are not
  // looked at.
  for (int16 i = 0; i < normal_channel_count(); ++i) {
    const sound_channel* channel = &_sm_globals->channels[i];
    if ((channel->flags & SLOT_IS_USED) && channel->sound_index == sound_index && channel_is_playing(channel))
      return true;
  }
  return false;
}

void load_sound(int16 sound_index)
{
  tell(&sound_request_listener::sound_loaded, sound_index);
  if (sound_index != NONE && sound_active)
    load_sound_data(sound_index, true);
}

void load_sounds(const int16* sound_indexes, int16 count)
{
  for (int16 i = 0; i < count; ++i)
    load_sound(sound_indexes[i]);
}

void stop_all_sounds_and_unload()
{
  tell(&sound_request_listener::all_sounds_stopped_and_unloaded);
  if (!_sm_globals || !sound_initialized)
    return;
  // Frees the samples but leaves the device and the sounds file open, so later requests load their
  // sounds again.
  stop_matching_sounds(NONE, NONE);
  unload_every_sound();
}

void update_tracked_sounds()
{
  if (!sound_active || _sm_globals->total_channel_count <= 0)
    return;
  free_finished_normal_channels();
  const world_location3d* listener = sound_listener_location();
  if ((_sm_parameters->flags & _dynamic_tracking_flag) && listener) {
    for (int16 i = 0; i < normal_channel_count(); ++i) {
      sound_channel* channel = &_sm_globals->channels[i];
      if (!(channel->flags & SLOT_IS_USED) || !channel_is_playing(channel) ||
          (channel->flags & _sound_channel_has_no_source))
        continue;
      // Refreshes the stored location from the object; a channel without an identifier keeps the
      // place it was started at.
      if (channel->identifier != NONE)
        get_object_sound_location(channel->identifier, channel->location);
      sound_variables variables;
      // Distance, obstruction and panning are all worked out again, so a moving or turning
      // listener is followed as well as a moving source.
      calculate_initial_sound_variables(channel->sound_index, channel->location, *listener, variables);
      apply_sound_variables(channel, variables, false);
    }
  }
  // Runs even when dynamic tracking is off or there is no listener.
  update_ambient_sounds();
}

void update_ambient_sounds()
{
  if (!sound_initialized || !ambient_updates_run())
    return;
  ambient_sound_candidate candidates[MAXIMUM_AMBIENT_CANDIDATES];
  // Zeroed flags mean an unused candidate, which add_one_ambient_sound relies on.
  std::memset(candidates, 0, sizeof(candidates));
  enumerate_ambient_sources(candidates, add_one_ambient_sound);

  int remaining = 0;
  for (int i = 0; i < MAXIMUM_AMBIENT_CANDIDATES; ++i) {
    if ((candidates[i].flags & SLOT_IS_USED) && candidates[i].variables.volume == 0)
      candidates[i].flags = 0;
    if (candidates[i].flags & SLOT_IS_USED)
      ++remaining;
  }
  // Five candidates for four channels means at most one is dropped. A later one counts as quieter
  // only by more than 42: with volumes 100, 70 and 50, 70 does not displace 100 but 50 does, so
  // among near equals the earliest goes.
  while (remaining > NUMBER_OF_AMBIENT_CHANNELS) {
    ambient_sound_candidate* lowest = nullptr;
    for (int i = 0; i < MAXIMUM_AMBIENT_CANDIDATES; ++i) {
      ambient_sound_candidate* c = &candidates[i];
      if (!(c->flags & SLOT_IS_USED))
        continue;
      if (!lowest || c->variables.volume + ABORT_AMPLITUDE_THRESHOLD < lowest->variables.volume)
        lowest = c;
    }
    lowest->flags = 0;
    --remaining;
  }

  // Two passes: sounds already playing first keep their channels and merely get new volumes, and
  // only then are new ones put in what is left. In a single pass a new sound could take the
  // channel of one that is to go on.
  bool claimed[NUMBER_OF_AMBIENT_CHANNELS] = {false, false, false, false};
  bool placed[MAXIMUM_AMBIENT_CANDIDATES] = {false, false, false, false, false};
  for (int i = 0; i < MAXIMUM_AMBIENT_CANDIDATES; ++i) {
    if (!(candidates[i].flags & SLOT_IS_USED))
      continue;
    for (int16 j = 0; j < NUMBER_OF_AMBIENT_CHANNELS && !placed[i]; ++j) {
      sound_channel* channel = ambient_channel(j);
      if (!claimed[j] && (channel->flags & SLOT_IS_USED) && channel->sound_index == candidates[i].sound_index) {
        apply_sound_variables(channel, candidates[i].variables, false);
        claimed[j] = placed[i] = true;
      }
    }
  }
  for (int i = 0; i < MAXIMUM_AMBIENT_CANDIDATES; ++i) {
    if (!(candidates[i].flags & SLOT_IS_USED) || placed[i])
      continue;
    for (int16 j = 0; j < NUMBER_OF_AMBIENT_CHANNELS && !placed[i]; ++j) {
      if (claimed[j])
        continue;
      sound_channel* channel = ambient_channel(j);
      free_channel(channel);
      channel->flags = SLOT_IS_USED;
      channel->sound_index = candidates[i].sound_index;
      channel->identifier = NONE;
      // Pretends that two buffers ended, so the loop at the end calls buffer_sound twice: the
      // first call starts the sound, the second queues its successor. From then on each finished
      // buffer is replaced by one more.
      channel->ended_buffers = 2;
      apply_sound_variables(channel, candidates[i].variables, true);
      claimed[j] = placed[i] = true;
    }
  }
  // Stops ambient sounds that no candidate asked for this time.
  for (int16 j = 0; j < NUMBER_OF_AMBIENT_CHANNELS; ++j)
    if (!claimed[j])
      free_channel(ambient_channel(j));

  for (int16 j = 0; j < NUMBER_OF_AMBIENT_CHANNELS; ++j) {
    sound_channel* channel = ambient_channel(j);
    // Checked again for each channel, because loading one sound may push out the group of another
    // and free its channel.
    if (!(channel->flags & SLOT_IS_USED) || !load_sound_data(channel->sound_index))
      continue;
    // The audio thread only raises the count; each copy taken here is one
    // it finished.
    SDL_LockAudio();
    int16 ended = channel->ended_buffers;
    channel->ended_buffers = 0;
    SDL_UnlockAudio();
    for (; ended > 0; --ended)
      buffer_sound(channel, channel->sound_index, FIXED_ONE);
  }
}

bool sound_device_is_open() { return sound_initialized && sound_active; }
bool sound_manager_records_allocated() { return _sm_globals != nullptr; }

// Maps 0, 1 and 2 to the success, failure and inoperative button sounds. Any other value gives
// NONE, which play_sound ignores.
int16 interface_button_sound(int16 which)
{
  switch (which) {
  case 0: return button_success_sound();
  case 1: return button_failure_sound();
  case 2: return button_inoperative_sound();
  default: return NONE;
  }
}
