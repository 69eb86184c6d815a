// The network speaker: received voice queued for the mixer's network-audio
// channel, and the microphone, which sends nothing in this program.
//
// The UDP receive thread fills the block queue and takes free buffers; the
// audio thread empties the block queue and gives played buffers back; each
// queue index has one writer.  Opening and closing run on the main thread
// while no audio arrives and the channel is stopped.  The mixer's side
// (dequeue_network_speaker_block, release_network_speaker_buffer) and the
// open, close and idle calls are declared in network.h.
#ifndef CORVANE_NETWORK_SPEAKER_H
#define CORVANE_NETWORK_SPEAKER_H

#include "cstypes.h"
#include "network.h"

// The most bytes one block holds.
const int32 NETWORK_SPEAKER_BUFFER_SIZE = 2048;
// The buffers received audio is copied into.
const int NETWORK_SPEAKER_BUFFER_COUNT = 8;
// The noise played before the first block and once when the queue runs dry.
const int32 NETWORK_SPEAKER_NOISE_SIZE = 1280;

// Opening the speaker registers this as the handler of network-audio
// distributions (type 1), closing removes it.  On the receive thread: the
// bytes after the audio header are queued, unless the datum is shorter than
// its header, its sender is no player, its reserved word is not 0, or it is
// meant for the sender's team and this player is of another.
void received_network_audio(const uint8* bytes, int16 length, int16 sender_index);
// Copies one block into a free buffer and queues it (the noise first when
// nothing plays); nothing for no bytes, dropped with a log line when no
// buffer is free or the block is larger than a buffer.
void queue_network_speaker_data(const uint8* bytes, int32 length);

#endif
