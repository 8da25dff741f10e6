// OplPort: the only path from the driver to the OPL2 chip.
//
// The chip has two I/O ports: the index (address) port 0x388, which is also
// the status port when read, and the data port 0x389. Implementations drive
// the real ports, feed an emulator, or record the writes.
#pragma once

#include <cstdint>

// The real chip needs 4 status reads after an index write and 23 after a
// data write before it takes the next write.
constexpr uint8_t kShortSettleReads = 4;
constexpr uint8_t kLongSettleReads = 23;

class OplPort {
public:
    // One byte to the index port: selects the register for the next data write.
    virtual void write_index(uint8_t index) = 0;
    // One byte to the data port: stores it into the selected register.
    virtual void write_data(uint8_t value) = 0;
    // The chip's status byte (timer flags in bits 7, 6, 5).
    virtual uint8_t read_status() = 0;

    // The waits the real chip needs after an index write (4 status reads)
    // and after a data write (23 status reads). They carry no information;
    // an emulator or a recorder may make them do nothing.
    virtual void short_settle();
    virtual void long_settle();

    // Index write, short settle, data write, long settle: a port with a
    // faster way to the same accesses overrides it.
    virtual void write_register(uint8_t index, uint8_t value);

protected:
    ~OplPort() = default;
};

// The chip the driver talks to; set once at start-up (or by a test).
extern OplPort* opl_port;

inline void write_index(uint8_t index) { opl_port->write_index(index); }
inline void write_data(uint8_t value) { opl_port->write_data(value); }
inline uint8_t read_status() { return opl_port->read_status(); }
inline void short_settle() { opl_port->short_settle(); }
inline void long_settle() { opl_port->long_settle(); }

// Index write, short settle, data write, long settle.
inline void write_register(uint8_t index, uint8_t value) { opl_port->write_register(index, value); }
