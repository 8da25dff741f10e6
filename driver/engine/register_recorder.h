// An OplPort that records the register writes instead of driving a chip:
// the chip of runs without the simulated PC (engine tests, conversions, the
// fuzzer). On the simulated PC the bus keeps the one record of the writes
// (platform/host/register_write_watch.h).
//
// Each data write is logged with the register the last index write
// selected, so a write_index followed by several write_data gives one entry
// per data write. The log has a fixed capacity; a sink routine, when set,
// also sees every write as it happens (for streams longer than the log).
// The settle waits do nothing and the status reads return `status`.
#pragma once

#include <cstdint>

#include "opl_port.h"

struct RegisterWrite {
    uint8_t reg;
    uint8_t value;
    friend constexpr bool operator==(RegisterWrite, RegisterWrite) = default;
};

class RegisterRecorder final : public OplPort {
public:
    static constexpr unsigned kCapacity = 2048;
    using Sink = void (*)(void* context, uint8_t reg, uint8_t value);

    void write_index(uint8_t index) override;
    void write_data(uint8_t value) override;
    uint8_t read_status() override;
    void short_settle() override;
    void long_settle() override;

    // Forgets the log and the counters (the selected register stays).
    void clear();
    void set_sink(Sink sink, void* context);

    unsigned size() const { return count_; }
    const RegisterWrite& operator[](unsigned i) const { return log_[i]; }
    const RegisterWrite* begin() const { return log_; }
    const RegisterWrite* end() const { return log_ + count_; }
    // True once a write arrived while the log was full (the sink still saw
    // it): a reader of the log must check it (the engine tests' fixture
    // fails such a test).
    bool overflowed() const { return overflowed_; }

    uint8_t selected() const { return selected_; }
    unsigned index_writes() const { return index_writes_; }
    unsigned short_settles() const { return short_settles_; }
    unsigned long_settles() const { return long_settles_; }

    uint8_t status = 0;

private:
    RegisterWrite log_[kCapacity] = {};
    unsigned count_ = 0;
    bool overflowed_ = false;
    uint8_t selected_ = 0;
    unsigned index_writes_ = 0;
    unsigned short_settles_ = 0;
    unsigned long_settles_ = 0;
    Sink sink_ = nullptr;
    void* sink_context_ = nullptr;
};
