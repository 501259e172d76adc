// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Our stand-in for the sound platform, over SDL2_mixer: one process-wide output device with a
// small buffer, sounds loaded from .wav files into chunks, and numbered mixer channels that each
// play one chunk at a time. The only file of the game that sees SDL.

#include <cstdint>
#include <functional>
#include <string>

namespace audio {

// A sound loaded and converted to the device's format. Opaque: made by LoadWav, freed by
// FreeChunk.
struct Chunk;

// What the device was opened with. Every chunk is converted to it when it is loaded, and the mixed
// stream (what the disk driver writes to its file) is in it: interleaved signed 16-bit samples in
// the machine's byte order.
struct DeviceFormat {
  int frequency = 0;     // frames per second
  int channels = 0;      // samples per frame
  int bufferFrames = 0;  // frames the device asks the mixer for at a time
  int bytesPerFrame() const { return channels * static_cast<int>(sizeof(int16_t)); }
  double bufferSeconds() const { return frequency ? double(bufferFrames) / frequency : 0.0; }
};

// The game's sounds are 22050 Hz stereo, so the device runs at that rate and nothing is
// resampled when a sound loads. A shot should be heard within one 60 Hz frame of the press: the
// mixer's buffer of 128 frames (5.8 ms) and, through a PulseAudio server, a server queue of
// kPulseLatencyMsec (PULSE_LATENCY_MSEC, set only where the user has not set it) keep it there
// without dropouts under full load (bench_audible).
constexpr int kBufferFrames = 128;
constexpr int kPulseLatencyMsec = 10;
constexpr int kFrequency = 22050;
constexpr int kChannels = 2;

// Opens the default output device (the driver is SDL's choice, or SDL_AUDIODRIVER's). Opening an
// open device does nothing. On failure returns false with SDL's message in *error.
bool OpenDevice(std::string* error);
// Halts every channel and closes the device, so that the next OpenDevice reads the environment
// afresh (tests switch drivers and output files this way). Chunks stay valid and can be freed.
void CloseDevice();
bool DeviceOpen();
// Zeroes while the device is closed.
DeviceFormat Format();

// Makes sure channels 0 .. count-1 exist (it only grows). Does nothing while the device is closed.
void EnsureChannels(int count);

// Loads a .wav file. A missing, empty or damaged file gives nullptr with SDL's message in *error;
// so does a closed device.
Chunk* LoadWav(const std::string& path, std::string* error);
// Plays the chunk on the channel from its first sample, once or over and over; a channel still
// sounding is cut off and starts again. Returns at once; false (with SDL's message) on failure.
bool Play(int channel, Chunk* chunk, bool looping, std::string* error);
// Silences the channel; one that is not sounding is left as it is.
void Halt(int channel);
// Whether the channel is sounding now (a one-shot chunk stops by itself at its end).
bool Playing(int channel);
// Silences every channel that plays the chunk, then frees it. nullptr is fine.
void FreeChunk(Chunk* chunk);

// The safety stage on the mixed output. Each playing channel's samples are summed at 32 bits in
// place of SDL_mixer's saturating 16-bit mix, and the sum goes through SafetyLimit in the post-mix
// hook, in the same buffer, so it adds no latency. Every channel plays at full volume.
//
// Bit-identical to the plain sum up to 16384 (-6 dBFS); above that the curve bends smoothly (its
// slope is 1 at the knee and falls towards 0) and never reaches full scale: at most 32766,
// however many sounds add up.
constexpr int32_t kSafetyKnee = 16384;
constexpr int32_t kSafetyCeiling = 32766;
int16_t SafetyLimit(int32_t sum);

// Frames mixed since the device was opened (kept after it closes, until it opens again). Mixing and
// Play exclude each other, so a Play made between two readings starts in the output stream at a
// frame between the two.
uint64_t MixedFrames();

// Called on the device's thread after every mixed buffer with the buffer's bytes (in Format()),
// after MixedFrames counts it; it must be quick and must not call into this layer. An empty
// function removes the hook. For measuring and tests.
using PostMixHook = std::function<void(const uint8_t* stream, int bytes)>;
void SetPostMixHook(PostMixHook hook);

}  // namespace audio
