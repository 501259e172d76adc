// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/audio.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <memory>

namespace audio {

struct Chunk {
  Mix_Chunk* mix = nullptr;
};

namespace {

// The hook as the device's thread sees it. A new box replaces the old one in a single
// Mix_SetPostMix, which holds the device's lock, so the thread never sees a half-made hook.
struct HookBox {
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
  box->mixedFrames->fetch_add(static_cast<uint64_t>(len / box->bytesPerFrame),
                              std::memory_order_release);
  if (box->hook) box->hook(stream, len);
}

void installHook() {
  DeviceState& d = device();
  auto box = std::make_unique<HookBox>();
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

uint64_t MixedFrames() {
  return device().mixedFrames.load(std::memory_order_acquire);
}

void SetPostMixHook(PostMixHook hook) {
  DeviceState& d = device();
  d.hook = std::move(hook);
  if (d.open) installHook();
}

}  // namespace audio
