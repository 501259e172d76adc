// SPDX-License-Identifier: GPL-3.0-or-later
// A shot's sound reaching the mixer: the time from PlaySnd to the end of the first mixed buffer
// that holds the sound, seen by the mixer's post-mix hook, against the length of one buffer
// ("ratio" = latency / buffer length). A second case measures PlaySnd's own cost, which must not
// wait for the device. Runs on SDL's disk driver writing to /dev/null (the machine may have no
// sound card), which mixes one buffer per buffer length, as a card does.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <numeric>
#include <thread>
#include <vector>

#include "platform/LittleEndian.h"
#include "platform/ProgramFolder.h"
#include "platform/audio.h"
#include "sound/DSound.h"
#include "sound/Sound.h"
#include "sound/modSound.h"

namespace {

using Clock = std::chrono::steady_clock;

// A tenth of a second of a steady tone at the device's rate, stereo, as a .wav file.
std::vector<uint8_t> toneWave() {
  constexpr uint32_t kFrames = audio::kFrequency / 10;
  std::vector<uint8_t> out;
  auto u32 = [&](uint32_t v) { littleendian::Put32(out, v); };
  auto u16 = [&](uint16_t v) { littleendian::Put16(out, v); };
  auto tag = [&](const char* t) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(t[i]));
  };
  tag("RIFF");
  u32(36 + kFrames * 4);
  tag("WAVE");
  tag("fmt ");
  u32(16);
  u16(1);
  u16(2);
  u32(audio::kFrequency);
  u32(audio::kFrequency * 4);
  u16(4);
  u16(16);
  tag("data");
  u32(kFrames * 4);
  for (uint32_t i = 0; i < 2 * kFrames; ++i) u16(4000);
  return out;
}

// The sound table on the device with one sound loaded, and the hook that notes when a mixed
// buffer first holds a sound.
struct SoundBench {
  SoundBench() {
    if (!folder.isValid() || !QDir(folder.path()).mkpath(QStringLiteral("Sounds"))) std::abort();
    const std::string path = folder.path().toStdString() + "/Sounds/tone.wav";
    const std::vector<uint8_t> wave = toneWave();
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f || std::fwrite(wave.data(), 1, wave.size(), f) != wave.size()) std::abort();
    std::fclose(f);
    toolkit::SetProgramFolder(folder.path().toStdString());
    if (!InitDSound(0)) std::abort();
    sound.SetSoundOn(true);
    tone.load("\\Sounds\\tone.wav");
    if (!soundSlots[static_cast<size_t>(tone.slot())].buffer) std::abort();
    audio::SetPostMixHook([this](const uint8_t* stream, int bytes) {
      if (!armed.load(std::memory_order_acquire)) return;
      const auto* s = reinterpret_cast<const int16_t*>(stream);
      for (int i = 0; i < bytes / 2; ++i) {
        if (s[i] != 0) {
          heardAt.store(Clock::now().time_since_epoch().count(), std::memory_order_release);
          armed.store(false, std::memory_order_release);
          return;
        }
      }
    });
  }

  // Waits until the device has mixed this many more buffers.
  static void waitBuffers(uint64_t buffers) {
    const uint64_t until =
        audio::MixedFrames() + buffers * static_cast<uint64_t>(audio::Format().bufferFrames);
    while (audio::MixedFrames() < until)
      std::this_thread::sleep_for(std::chrono::microseconds(200));
  }

  QTemporaryDir folder;
  modSound sound;
  Sound tone;
  std::atomic<bool> armed{false};
  std::atomic<Clock::rep> heardAt{0};
};

SoundBench& bench() {
  static SoundBench b;
  return b;
}

double bufferSeconds() {
  return audio::Format().bufferSeconds();
}

void BM_PlaySndToMixedBuffer(benchmark::State& state) {
  SoundBench& b = bench();
  // Plays land at every point of the device's cycle, as a player's clicks do: a fixed sequence of
  // waits before each play spreads them over one buffer's length.
  uint32_t lcg = 12345;
  const auto bufferLength = std::chrono::duration<double>(bufferSeconds());
  std::vector<double> latencies;
  double playSum = 0;
  for (auto _ : state) {
    lcg = lcg * 1664525u + 1013904223u;
    std::this_thread::sleep_for(bufferLength * ((lcg >> 8) / double(1u << 24)));
    b.heardAt.store(0);
    b.armed.store(true, std::memory_order_release);
    const Clock::time_point start = Clock::now();
    b.sound.PlaySnd(b.tone);
    const Clock::time_point played = Clock::now();
    while (b.heardAt.load(std::memory_order_acquire) == 0) std::this_thread::yield();
    const Clock::time_point heard{Clock::duration(b.heardAt.load())};
    const double latency = std::chrono::duration<double>(heard - start).count();
    state.SetIterationTime(latency);
    latencies.push_back(latency);
    playSum += std::chrono::duration<double>(played - start).count();
    b.sound.StopSnd(b.tone);
    SoundBench::waitBuffers(2);  // the stream is silent again before the next play
  }
  const double n = static_cast<double>(latencies.size());
  const double mean = std::accumulate(latencies.begin(), latencies.end(), 0.0) / n;
  std::sort(latencies.begin(), latencies.end());
  state.counters["latency_ms"] = 1e3 * mean;
  state.counters["p95_latency_ms"] = 1e3 * latencies[latencies.size() * 95 / 100];
  state.counters["max_latency_ms"] = 1e3 * latencies.back();
  state.counters["buffer_ms"] = 1e3 * bufferSeconds();
  state.counters["playsnd_us"] = 1e6 * playSum / n;
  state.counters["ratio"] = mean / bufferSeconds();
}
BENCHMARK(BM_PlaySndToMixedBuffer)->Iterations(300)->UseManualTime()->Unit(benchmark::kMillisecond);

// PlaySnd alone, on a sound that is sounding (each play restarts it): ratio = its cost / one
// buffer's length.
void BM_PlaySndCost(benchmark::State& state) {
  SoundBench& b = bench();
  const Clock::time_point start = Clock::now();
  for (auto _ : state) b.sound.PlaySnd(b.tone);
  const double perPlay = std::chrono::duration<double>(Clock::now() - start).count() /
                         static_cast<double>(state.iterations());
  b.sound.StopSnd(b.tone);
  state.counters["playsnd_us"] = 1e6 * perPlay;
  state.counters["ratio"] = perPlay / bufferSeconds();
}
BENCHMARK(BM_PlaySndCost)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  if (qEnvironmentVariableIsEmpty("SDL_AUDIODRIVER")) {
    qputenv("SDL_AUDIODRIVER", "disk");
    qputenv("SDL_DISKAUDIOFILE", "/dev/null");
  }
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  ReleaseAllSounds();
  audio::CloseDevice();
  return 0;
}
