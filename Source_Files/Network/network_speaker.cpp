// The network speaker's queues, and the empty microphone.
#include "network_speaker.h"

#include <atomic>
#include <cstring>

#include "CircularQueue.h"
#include "Logging.h"
#include "map.h"
#include "mixer.h"
#include "network_data_formats.h"
#include "network_private.h"
#include "player.h"
#include "world.h"

namespace {

// The distribution type of network audio.
const int16 NETWORK_AUDIO_DISTRIBUTION_TYPE = 1;

// Blocks waiting for the mixer, and the buffers free to take audio.
const uint32 BLOCK_QUEUE_SPACE = 32;
const uint32 FREE_BUFFER_QUEUE_SPACE = 10;

CircularQueue<network_audio_block> queued_blocks;
CircularQueue<uint8*> free_buffers;

uint8 buffers[NETWORK_SPEAKER_BUFFER_COUNT][NETWORK_SPEAKER_BUFFER_SIZE];
uint8 noise[NETWORK_SPEAKER_NOISE_SIZE];
bool noise_made = false;

// Set by the receive thread when a block is queued, cleared by the audio
// thread when the queue ran dry twice; read by the main thread.
std::atomic<bool> speaker_playing(false);
// Requests in a row that found no block; the audio thread's own.
std::atomic<int32> underruns(0);
std::atomic<bool> speaker_open(false);

// A player's team, read on the receive thread: the players of a game and
// their teams stay as they are while its protocol runs.
int16 players_team(int16 player_index) { return player_data_at(size_t(player_index))->team; }

network_audio_block noise_block() { return {noise, NETWORK_SPEAKER_NOISE_SIZE, 0}; }

// The receive thread logs through the logger's entry for other threads.
#define speaker_log(...) \
  current_logger()->log_message_off_main_thread(logDomain, logDebugLevel, CS_FILE, __LINE__, __VA_ARGS__)

} // namespace

void open_network_microphone() {}
void close_network_microphone() {}
void set_network_microphone_state(bool) {}
void network_microphone_idle_proc() {}

void open_network_speaker()
{
  if (!noise_made) {
    for (int32 i = 0; i < NETWORK_SPEAKER_NOISE_SIZE; i += 2) {
      const uint16 value = next_local_random();
      noise[i] = uint8(value >> 8);
      noise[i + 1] = uint8(value);
    }
    noise_made = true;
  }
  queued_blocks.reset(BLOCK_QUEUE_SPACE);
  free_buffers.reset(FREE_BUFFER_QUEUE_SPACE);
  for (uint8* buffer : buffers)
    free_buffers.enqueue(buffer);
  underruns.store(0);
  speaker_playing.store(false);
  speaker_open.store(true);
  net_register_distribution_handler(NETWORK_AUDIO_DISTRIBUTION_TYPE, received_network_audio, true);
}

void close_network_speaker()
{
  net_unregister_distribution_handler(NETWORK_AUDIO_DISTRIBUTION_TYPE);
  // Hands back the block the channel holds.
  stop_network_audio_channel();
  while (queued_blocks.getCountOfElements() > 0) {
    const network_audio_block block = queued_blocks.peek();
    queued_blocks.dequeue();
    if (block.flags & NETWORK_AUDIO_BLOCK_RELEASE)
      release_network_speaker_buffer(block.data);
  }
  // The buffers are the module's own; only the queues let go of them.
  free_buffers.reset();
  noise_made = false;
  speaker_playing.store(false);
  underruns.store(0);
  speaker_open.store(false);
}

void network_speaker_idle_proc()
{
  if (speaker_playing.load())
    start_network_audio_channel();
}

void received_network_audio(const uint8* bytes, int16 length, int16 sender_index)
{
  network_audio_header header;
  const uint8* sound;
  int32 sound_size;
  if (!bytes || !read_network_audio_datum(bytes, length, header, sound, sound_size)) {
    speaker_log("network audio of %d bytes is shorter than its header: dropped", int(length));
    return;
  }
  const int16 players = dynamic_world ? dynamic_world->player_count : int16(0);
  if (sender_index < 0 || sender_index >= players || sender_index >= MAXIMUM_NUMBER_OF_PLAYERS) {
    speaker_log("network audio from player %d of %d: dropped", int(sender_index), int(players));
    return;
  }
  if (header.flags & NETWORK_AUDIO_FOR_TEAM_ONLY) {
    if (local_player_index < 0 || local_player_index >= players ||
        players_team(sender_index) != players_team(local_player_index))
      return;
  }
  if (header.reserved != 0)
    return;
  queue_network_speaker_data(sound, sound_size);
}

void queue_network_speaker_data(const uint8* bytes, int32 length)
{
  if (length <= 0 || !speaker_open.load())
    return;
  if (length > NETWORK_SPEAKER_BUFFER_SIZE) {
    speaker_log("network audio block of %d bytes is larger than a buffer: dropped", int(length));
    return;
  }
  if (free_buffers.getCountOfElements() == 0 || queued_blocks.getRemainingSpace() < 2) {
    speaker_log("No sound data buffer space available - audio discarded");
    return;
  }
  uint8* buffer = free_buffers.peek();
  free_buffers.dequeue();
  std::memcpy(buffer, bytes, size_t(length));
  if (!speaker_playing.load()) {
    queued_blocks.enqueue(noise_block());
    speaker_playing.store(true);
  }
  queued_blocks.enqueue({buffer, length, NETWORK_AUDIO_BLOCK_RELEASE});
}

bool dequeue_network_speaker_block(network_audio_block* block)
{
  if (queued_blocks.getCountOfElements() > 0) {
    underruns.store(0);
    *block = queued_blocks.peek();
    queued_blocks.dequeue();
    return true;
  }
  if (!speaker_open.load())
    return false;
  if (underruns.fetch_add(1) == 0) {
    *block = noise_block();
    return true;
  }
  speaker_playing.store(false);
  return false;
}

void release_network_speaker_buffer(const uint8* data)
{
  // The buffers are handed out writable; the mixer sees them read-only.
  free_buffers.enqueue(const_cast<uint8*>(data));
}
