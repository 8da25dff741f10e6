// A booted simulated PC with sounddrv resident, a game block in the shell's
// memory, and a drive C whose files the test writes.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "chip/opl2_register_map.h"
#include "dos_faults.h"
#include "driver/samples/sample_bank.h"
#include "driver/samples/sample_playback.h"
#include "driver/services/resident.h"
#include "driver/services/timer_service.h"
#include "platform/host/dos_files.h"
#include "platform/host/dos_memory.h"
#include "platform/host/dos_process.h"
#include "platform/host/dos_program.h"
#include "platform/host/pc_machine.h"
#include "platform/host/recording_card.h"
#include "platform/host/register_write_watch.h"
#include "platform/host/sim_memory.h"
#include "platform/platform.h"

namespace samples_test {

using platform::FarPtr;
using platform::Registers;
using Bytes = std::vector<uint8_t>;

constexpr uint16_t kNameOffset = 0xFF00;  // where file names go in the game block

class Samples : public ::testing::Test {
protected:
    void SetUp() override
    {
        dos_faults::install();
        dir = std::filesystem::temp_directory_path() /
              ("samples_test_" + std::to_string(::getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        host::reset_files();
        host::set_drive_root('C', dir.string());
        host::set_current_drive('C');
        host::boot_machine();
        const host::ProgramResult r = host::run_program(sounddrv_main, "");
        ASSERT_TRUE(r.resident);
        driver_psp = r.psp;
        ASSERT_TRUE(platform::dos_allocate(0x1000, game));
        music_entry = platform::dos_get_vector(8);
        // A bounded run: a wait that never returns fails the test instead.
        host::set_deadline(host::now() + host::from_seconds(30));
    }

    void TearDown() override
    {
        host::set_deadline(host::kNoDeadline);
        host::set_port_observer(nullptr);
        host::set_interrupt_logging(false);
        dos_faults::clear();
        std::filesystem::remove_all(dir);
    }

    // int 33h from the game.
    Registers call(uint16_t ax, uint16_t cx = 0, uint16_t dx = 0, uint16_t ds = 0, uint16_t si = 0)
    {
        Registers r{ax, 0, cx, dx, si, 0, 0, ds, 0, 0};
        platform::software_interrupt(0x33, r);
        return r;
    }

    void write_file(const std::string& name, const Bytes& bytes)
    {
        FILE* f = std::fopen((dir / name).c_str(), "wb");
        ASSERT_NE(f, nullptr);
        if (!bytes.empty())
            std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }

    // LoadSample with the name in the game block.
    void load(const std::string& name)
    {
        host::copy_to_memory({kNameOffset, game}, name.c_str(), name.size() + 1);
        call(0xC00C, 0, kNameOffset, game);
    }

    // The game's own data for PlaySample, at `offset` of the game block.
    FarPtr put(uint16_t offset, const Bytes& bytes)
    {
        host::copy_to_memory({offset, game}, bytes.data(), bytes.size());
        return {offset, game};
    }

    uint16_t position() { return call(0xC01E).ax; }

    // Lets the game idle until `n` more timer interrupts have been taken.
    void interrupts(uint64_t n)
    {
        const uint64_t target = host::timer_interrupts() + n;
        while (host::timer_interrupts() < target)
            host::run_until(host::now() + 64);
    }

    // Data writes to the card from index `from` of its log on.
    std::vector<opl2::TimedRegisterWrite> writes_since(size_t from) const
    {
        const auto& all = host::register_writes();
        return {all.begin() + static_cast<std::ptrdiff_t>(std::min(from, all.size())), all.end()};
    }
    size_t mark() const { return host::register_writes().size(); }

    // Every write to the index port from now on.
    void watch_index_port()
    {
        index_writes.clear();
        host::set_port_observer([this](const host::PortAccess& a) {
            if (a.write && a.port == opl2::kIndexPort)
                index_writes.push_back(a.value);
        });
    }

    std::filesystem::path dir;
    uint16_t driver_psp = 0;
    uint16_t game = 0;
    FarPtr music_entry{};
    std::vector<uint8_t> index_writes;
};

}  // namespace samples_test
