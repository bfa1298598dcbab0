// One second of OPL2 sound, a chord of three sustained notes, from each of libadplug's cores.
#include <benchmark/benchmark.h>

#include <vector>

#include "pc/adlib.h"
#include "pc/machine.h"

namespace {

void write(pc::AdLib& card, uint8_t reg, uint8_t value) {
    card.write_port(0x388, reg);
    card.write_port(0x389, value);
}

void BM_OneSecondOfSound(benchmark::State& state) {
    pc::MachineConfig config;
    config.opl_core = static_cast<pc::OplCore>(state.range(0));
    pc::Machine machine(config);
    pc::AdLib& card = *machine.adlib();
    write(card, 0x01, 0x20);  // waveform select enable
    // Channels 0-2: operators 0/3, 1/4, 2/5.
    for (uint8_t channel = 0; channel < 3; ++channel) {
        const uint8_t modulator = channel, carrier = static_cast<uint8_t>(channel + 3);
        write(card, 0x20 + modulator, 0x01);
        write(card, 0x40 + modulator, 0x10);
        write(card, 0x60 + modulator, 0xF0);
        write(card, 0x80 + modulator, 0x77);
        write(card, 0x20 + carrier, 0x01);
        write(card, 0x40 + carrier, 0x00);
        write(card, 0x60 + carrier, 0xF0);
        write(card, 0x80 + carrier, 0x77);
        write(card, 0xA0 + channel, static_cast<uint8_t>(0x98 + 0x20 * channel));
        write(card, 0xB0 + channel, 0x31);
    }
    std::vector<int16_t> samples;
    samples.reserve(pc::kOplSampleRate + 16);
    pc::Nanos until = 0;
    for (auto _ : state) {
        samples.clear();
        until += pc::kSecond;
        card.render_until(until, samples);
        benchmark::DoNotOptimize(samples.data());
    }
    state.SetLabel(state.range(0) == 0 ? "nuked" : state.range(0) == 1 ? "mame" : "woody");
    state.counters["realtime_factor"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                           benchmark::Counter::kIsRate);
}
BENCHMARK(BM_OneSecondOfSound)
    ->Arg(static_cast<int>(pc::OplCore::Nuked))
    ->Arg(static_cast<int>(pc::OplCore::Mame))
    ->Arg(static_cast<int>(pc::OplCore::Woody))
    ->Unit(benchmark::kMillisecond);

}  // namespace
