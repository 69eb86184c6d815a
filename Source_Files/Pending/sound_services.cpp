// Stand-ins for the sound manager: calls are only recorded.
#include "sound_manager.h"
#include "standin_records.h"
#include "accept_any_parser.h"

namespace {
std::vector<pending_sound_call> calls;
}

// Stands in for the sound manager's play_sound; NONE plays nothing.
void play_sound(int16 sound_index, const world_location3d* source, int16 identifier, _fixed pitch)
{
  if (sound_index == NONE)
    return;
  pending_sound_call call{};
  call.kind = pending_sound_call::played;
  call.sound_index = sound_index;
  call.has_source = source != nullptr;
  if (source)
    call.source = *source;
  call.identifier = identifier;
  call.pitch = pitch;
  calls.push_back(call);
}

// Stands in for detaching an object's sounds.
void detach_sounds_from_object(int16 identifier)
{
  pending_sound_call call{};
  call.kind = pending_sound_call::detached;
  call.sound_index = NONE;
  call.identifier = identifier;
  calls.push_back(call);
}

const std::vector<pending_sound_call>& pending_sound_calls() { return calls; }

void clear_pending_sound_calls() { calls.clear(); }

// Stands in for refreshing the ambient sound channels: nothing to refresh.
void update_ambient_sounds() {}

// The sound manager's "sounds" element accepts its content silently until it is built.
XML_ElementParser* get_sounds_parser()
{
  static XML_AcceptAnyParser parser("sounds");
  return &parser;
}
