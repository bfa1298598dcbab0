// Records the port bus through the machine's monitor, as a logic analyser on the ISA bus would,
// and compares what it saw with an expected register program, access by access.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <iomanip>
#include <sstream>
#include <string>
#include <vector>

#include "pc/machine.h"

// One IN or OUT as the bus carried it, with the processor's interrupt flag at that moment.
struct BusAccess {
    uint16_t port;
    uint8_t value;
    bool write;
    bool interrupts_enabled;
};

inline std::string describe(uint16_t port, int value, bool write) {
    std::ostringstream text;
    text << (write ? "OUT 0x" : "IN 0x") << std::hex << std::uppercase << port << (write ? " <- " : " -> ");
    if (value < 0) {
        text << "any";
    } else {
        text << "0x" << std::setw(2) << std::setfill('0') << value;
    }
    return text.str();
}

// An expected register program. A 16-bit OUT is two byte OUTs on the bus (low byte to the port,
// high byte to the next), so `word` expands to exactly what `out` twice would: the bus cannot
// tell them apart, only the order of ports and values.
class PortProgram {
public:
    static constexpr int kAnyValue = -1;

    PortProgram& out(uint16_t port, uint8_t value) {
        steps_.push_back({port, value, true});
        return *this;
    }
    PortProgram& word(uint16_t port, uint16_t value) {
        out(port, static_cast<uint8_t>(value));
        return out(static_cast<uint16_t>(port + 1), static_cast<uint8_t>(value >> 8));
    }
    // An indexed register: the index to `index_port`, the value to the data port after it.
    PortProgram& indexed(uint16_t index_port, uint8_t index, uint8_t value) {
        return word(index_port, static_cast<uint16_t>(value << 8 | index));
    }
    PortProgram& in(uint16_t port, int value = kAnyValue) {
        steps_.push_back({port, value, false});
        return *this;
    }
    PortProgram& then(const PortProgram& other) {
        steps_.insert(steps_.end(), other.steps_.begin(), other.steps_.end());
        return *this;
    }

    size_t size() const { return steps_.size(); }

    // Every access must match in order, and none may be left over on either side.
    ::testing::AssertionResult matches(const std::vector<BusAccess>& seen) const {
        const size_t common = std::min(seen.size(), steps_.size());
        for (size_t i = 0; i < common; ++i) {
            const Step& step = steps_[i];
            const BusAccess& access = seen[i];
            const bool same = access.port == step.port && access.write == step.write &&
                              (step.value == kAnyValue || access.value == step.value);
            if (!same) {
                return ::testing::AssertionFailure()
                       << "access " << i << " was " << describe(access.port, access.value, access.write)
                       << ", expected " << describe(step.port, step.value, step.write) << context(seen, i);
            }
        }
        if (seen.size() != steps_.size()) {
            ::testing::AssertionResult failure = ::testing::AssertionFailure();
            failure << seen.size() << " accesses seen, " << steps_.size() << " expected";
            if (seen.size() > common) {
                failure << "; the first extra one is " << describe(seen[common].port, seen[common].value, seen[common].write);
            } else {
                const Step& missing = steps_[common];
                failure << "; the first missing one is " << describe(missing.port, missing.value, missing.write);
            }
            return failure;
        }
        return ::testing::AssertionSuccess();
    }

private:
    struct Step {
        uint16_t port;
        int value;
        bool write;
    };

    static std::string context(const std::vector<BusAccess>& seen, size_t at) {
        std::string text = "; seen before it:";
        for (size_t i = at > 4 ? at - 4 : 0; i < at; ++i) {
            text += " [" + describe(seen[i].port, seen[i].value, seen[i].write) + "]";
        }
        return text;
    }

    std::vector<Step> steps_;
};

// Attached to a machine for its lifetime. `on_access` runs at every access, before the device
// sees an OUT (after it answered an IN), so a test can look at the machine at that moment.
class PortLog {
public:
    explicit PortLog(pc::Machine& machine) : machine_(machine) {
        machine_.set_port_monitor([this](const pc::Machine::PortAccess& access) {
            accesses.push_back({access.port, access.value, access.write, machine_.interrupts_enabled()});
            if (on_access) on_access(accesses.back());
        });
    }
    ~PortLog() { machine_.set_port_monitor(nullptr); }
    PortLog(const PortLog&) = delete;
    PortLog& operator=(const PortLog&) = delete;

    void clear() { accesses.clear(); }

    // The accesses to the given ports only, in order.
    std::vector<BusAccess> on(std::initializer_list<uint16_t> ports) const {
        std::vector<BusAccess> chosen;
        for (const BusAccess& access : accesses) {
            for (uint16_t port : ports) {
                if (access.port == port) {
                    chosen.push_back(access);
                    break;
                }
            }
        }
        return chosen;
    }

    // Whether any access fell in the ports first..last.
    bool touched(uint16_t first, uint16_t last) const {
        for (const BusAccess& access : accesses) {
            if (access.port >= first && access.port <= last) return true;
        }
        return false;
    }

    std::vector<BusAccess> accesses;
    std::function<void(const BusAccess&)> on_access;

private:
    pc::Machine& machine_;
};
