// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/audio.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace audio {

struct Chunk {
  Mix_Chunk* mix = nullptr;
};

namespace {

// The 32-bit sum of the channels of the buffer being mixed. SDL_mixer hands each playing channel's
// slice of the buffer to its effects before adding it into the output with saturation; our effect
// adds the slice here instead and leaves silence for SDL to add. The post-mix hook then limits
// the sum (plus whatever SDL mixed itself: a channel started between two buffers before its
// effect was registered, or one past the table) into the output and clears it for the next
// buffer. Only the device's thread touches it while the device is open.
struct MixSum {
  std::vector<int32_t> samples;
  std::vector<size_t> offsets;  // per channel: where its next slice lands in this buffer
  bool added = false;           // a slice went into samples in this buffer
  // Per channel: its effect is registered. Cleared by channelDone, on either thread.
  std::unique_ptr<std::atomic<bool>[]> summed;
};

// The device's sum, for channelDone, which SDL_mixer calls without a user pointer.
std::atomic<MixSum*> gSum{nullptr};

void SDLCALL channelDone(int channel) {
  MixSum* sum = gSum.load();
  if (sum && channel >= 0 && static_cast<size_t>(channel) < sum->offsets.size())
    sum->summed[static_cast<size_t>(channel)] = false;
}

void SDLCALL addChannel(int channel, void* stream, int len, void* udata) {
  auto* sum = static_cast<MixSum*>(udata);
  if (channel < 0 || static_cast<size_t>(channel) >= sum->offsets.size() || len <= 0) return;
  const size_t count = static_cast<size_t>(len) / sizeof(int16_t);
  size_t& at = sum->offsets[static_cast<size_t>(channel)];
  if (at + count > sum->samples.size()) return;  // SDL mixes it as usual
  const auto* in = static_cast<const int16_t*>(stream);
  for (size_t i = 0; i < count; ++i) sum->samples[at + i] += in[i];
  at += count;
  sum->added = true;
  std::memset(stream, 0, static_cast<size_t>(len));
}

void limitInto(MixSum* sum, Uint8* stream, int len) {
  const size_t count = std::min(sum->samples.size(), static_cast<size_t>(len) / sizeof(int16_t));
  auto* out = reinterpret_cast<int16_t*>(stream);
  // Most buffers of a game are silence: with nothing added the sum is still all zeros, and what
  // SDL mixed itself needs the limit only where it is not silent.
  if (!sum->added && std::all_of(out, out + count, [](int16_t v) { return v == 0; })) return;
  sum->added = false;
  for (size_t i = 0; i < count; ++i) {
    out[i] = SafetyLimit(sum->samples[i] + out[i]);
    sum->samples[i] = 0;
  }
  std::fill(sum->offsets.begin(), sum->offsets.end(), size_t{0});
}

// The hook as the device's thread sees it. A new box replaces the old one in a single
// Mix_SetPostMix, which holds the device's lock, so the thread never sees a half-made hook.
struct HookBox {
  MixSum* sum = nullptr;
  std::atomic<uint64_t>* mixedFrames = nullptr;
  int bytesPerFrame = 1;
  PostMixHook hook;
};

// The device is the process's, as a sound card is: one open at a time.
struct DeviceState {
  bool open = false;
  DeviceFormat format;
  std::atomic<uint64_t> mixedFrames{0};
  PostMixHook hook;
  std::unique_ptr<HookBox> box;
  std::unique_ptr<MixSum> sum;

  ~DeviceState() {
    // The device goes when the program ends; stop its thread before the statics it reads go.
    if (open) CloseDevice();
  }
};

DeviceState& device() {
  static DeviceState state;
  return state;
}

void SDLCALL postMix(void* udata, Uint8* stream, int len) {
  auto* box = static_cast<HookBox*>(udata);
  limitInto(box->sum, stream, len);
  box->mixedFrames->fetch_add(static_cast<uint64_t>(len / box->bytesPerFrame),
                              std::memory_order_release);
  if (box->hook) box->hook(stream, len);
}

void installHook() {
  DeviceState& d = device();
  auto box = std::make_unique<HookBox>();
  box->sum = d.sum.get();
  box->mixedFrames = &d.mixedFrames;
  box->bytesPerFrame = d.format.bytesPerFrame();
  box->hook = d.hook;
  Mix_SetPostMix(postMix, box.get());
  // The old box is no longer reachable from the device's thread once Mix_SetPostMix returned.
  d.box = std::move(box);
}

void setError(std::string* error, const std::string& text) {
  if (error) *error = text;
}

// Channels the sum keeps apart; the game uses fourteen. A channel above them is mixed by SDL and
// still goes through the limit.
constexpr size_t kSummedChannels = 64;

int channelCount() {
  return Mix_AllocateChannels(-1);
}

}  // namespace

bool OpenDevice(std::string* error) {
  DeviceState& d = device();
  if (d.open) return true;
  // SDL would otherwise catch SIGINT and SIGTERM for an event queue that nobody reads, and the
  // game could no longer be interrupted or terminated.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // libpulse reads this when SDL connects its stream; a player's own setting wins.
  ::setenv("PULSE_LATENCY_MSEC", std::to_string(kPulseLatencyMsec).c_str(), /*overwrite=*/0);
  // The driver is chosen when the subsystem starts, so a closed device must quit it for
  // SDL_AUDIODRIVER to be read again.
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    setError(error, SDL_GetError());
    return false;
  }
  // No changes allowed: SDL converts to the card if it must, and the mixed stream keeps the
  // format we chose, whatever the driver.
  if (Mix_OpenAudioDevice(kFrequency, AUDIO_S16SYS, kChannels, kBufferFrames, nullptr, 0) != 0) {
    setError(error, Mix_GetError());
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  int frequency = 0;
  Uint16 format = 0;
  int channels = 0;
  Mix_QuerySpec(&frequency, &format, &channels);
  d.format = DeviceFormat{frequency, channels, kBufferFrames};
  d.mixedFrames.store(0);
  d.sum = std::make_unique<MixSum>();
  // Room for a buffer of any size SDL might ask for, so a slice never falls back to its own mix.
  d.sum->samples.assign(static_cast<size_t>(8 * kBufferFrames * channels), 0);
  d.sum->offsets.assign(kSummedChannels, 0);
  d.sum->summed = std::make_unique<std::atomic<bool>[]>(kSummedChannels);
  gSum = d.sum.get();
  Mix_ChannelFinished(channelDone);
  d.open = true;
  installHook();
  return true;
}

void CloseDevice() {
  DeviceState& d = device();
  if (!d.open) return;
  Mix_HaltChannel(-1);
  Mix_SetPostMix(nullptr, nullptr);
  Mix_CloseAudio();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  d.open = false;
  d.format = DeviceFormat{};
  d.box.reset();
  Mix_ChannelFinished(nullptr);
  gSum = nullptr;
  d.sum.reset();
}

bool DeviceOpen() {
  return device().open;
}

DeviceFormat Format() {
  return device().format;
}

void EnsureChannels(int count) {
  if (!device().open) return;
  // Mix_AllocateChannels also shrinks, halting what plays above the new count: only ever grow.
  if (count > channelCount()) Mix_AllocateChannels(count);
}

Chunk* LoadWav(const std::string& path, std::string* error) {
  if (!device().open) {
    setError(error, "the sound device is not open");
    return nullptr;
  }
  // SDL_mixer would report a file that cannot be opened as a missing stream: name the cause.
  errno = 0;
  SDL_RWops* file = SDL_RWFromFile(path.c_str(), "rb");
  if (!file) {
    const int cause = errno;
    setError(error, cause ? std::strerror(cause) : SDL_GetError());
    return nullptr;
  }
  Mix_Chunk* mix = Mix_LoadWAV_RW(file, /*freesrc=*/1);
  if (!mix) {
    setError(error, Mix_GetError());
    return nullptr;
  }
  return new Chunk{mix};
}

bool Play(int channel, Chunk* chunk, bool looping, std::string* error) {
  if (!device().open) {
    setError(error, "the sound device is not open");
    return false;
  }
  if (!chunk || channel < 0) {
    setError(error, "no sound to play");
    return false;
  }
  EnsureChannels(channel + 1);
  if (Mix_PlayChannel(channel, chunk->mix, looping ? -1 : 0) < 0) {
    setError(error, Mix_GetError());
    return false;
  }
  // A channel that ends or is halted or restarted drops its effects (SDL_mixer says so through
  // channelDone), so the play adds the channel to the sum again, once.
  const auto c = static_cast<size_t>(channel);
  MixSum* sum = device().sum.get();
  if (c < kSummedChannels && !sum->summed[c].exchange(true)) {
    if (Mix_RegisterEffect(channel, addChannel, nullptr, sum) == 0) sum->summed[c] = false;
  }
  return true;
}

void Halt(int channel) {
  if (!device().open || channel < 0 || channel >= channelCount()) return;
  Mix_HaltChannel(channel);
}

bool Playing(int channel) {
  if (!device().open || channel < 0 || channel >= channelCount()) return false;
  return Mix_Playing(channel) != 0;
}

void FreeChunk(Chunk* chunk) {
  if (!chunk) return;
  if (device().open) {
    const int channels = channelCount();
    for (int c = 0; c < channels; ++c)
      if (Mix_GetChunk(c) == chunk->mix) Mix_HaltChannel(c);
  }
  Mix_FreeChunk(chunk->mix);
  delete chunk;
}

int16_t SafetyLimit(int32_t sum) {
  const int32_t magnitude = sum < 0 ? -sum : sum;
  if (magnitude <= kSafetyKnee) return static_cast<int16_t>(sum);
  // Above the knee, tanh: slope 1 where it starts, so the curve has no corner, and it only nears
  // the ceiling.
  constexpr double kRoom = double(kSafetyCeiling - kSafetyKnee);
  const double bent = kSafetyKnee + kRoom * std::tanh(double(magnitude - kSafetyKnee) / kRoom);
  const auto limited =
      static_cast<int32_t>(std::min(std::lround(bent), static_cast<long>(kSafetyCeiling)));
  return static_cast<int16_t>(sum < 0 ? -limited : limited);
}

uint64_t MixedFrames() {
  return device().mixedFrames.load(std::memory_order_acquire);
}

void SetPostMixHook(PostMixHook hook) {
  DeviceState& d = device();
  d.hook = std::move(hook);
  if (d.open) installHook();
}

}  // namespace audio
