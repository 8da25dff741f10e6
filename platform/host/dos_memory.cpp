#include "platform/host/dos_memory.h"

#include "platform/host/dos_fault_hook.h"
#include "platform/platform.h"

namespace host {

void DosArena::reset(uint16_t first_control_block)
{
    chain_.clear();
    chain_.push_back({static_cast<uint16_t>(first_control_block + 1),
                      static_cast<uint16_t>(kEnd - first_control_block - 1), 0});
}

void DosArena::merge_free()
{
    for (size_t i = 0; i + 1 < chain_.size();) {
        if (chain_[i].owner == 0 && chain_[i + 1].owner == 0) {
            chain_[i].paragraphs = static_cast<uint16_t>(chain_[i].paragraphs + 1 + chain_[i + 1].paragraphs);
            chain_.erase(chain_.begin() + static_cast<long>(i) + 1);
        } else {
            ++i;
        }
    }
}

uint16_t DosArena::largest_free() const
{
    uint32_t best = 0, run = 0;
    bool in_run = false;
    for (const auto& b : chain_) {
        if (b.owner == 0) {
            run = in_run ? run + 1 + b.paragraphs : b.paragraphs;
            in_run = true;
            best = run > best ? run : best;
        } else {
            in_run = false;
        }
    }
    return static_cast<uint16_t>(best > 0xFFFF ? 0xFFFF : best);
}

bool DosArena::allocate(uint16_t paragraphs, uint16_t owner, uint16_t& segment, uint16_t& largest)
{
    merge_free();
    for (size_t i = 0; i < chain_.size(); ++i) {
        MemoryBlock& b = chain_[i];
        if (b.owner != 0 || b.paragraphs < paragraphs)
            continue;
        if (b.paragraphs > paragraphs) {
            MemoryBlock rest{static_cast<uint16_t>(b.segment + paragraphs + 1),
                             static_cast<uint16_t>(b.paragraphs - paragraphs - 1), 0};
            b.paragraphs = paragraphs;
            chain_.insert(chain_.begin() + static_cast<long>(i) + 1, rest);
        }
        chain_[i].owner = owner;
        segment = chain_[i].segment;
        return true;
    }
    largest = largest_free();
    return false;
}

bool DosArena::resize(uint16_t segment, uint16_t paragraphs, uint16_t& largest)
{
    merge_free();
    for (size_t i = 0; i < chain_.size(); ++i) {
        MemoryBlock& b = chain_[i];
        if (b.segment != segment || b.owner == 0)
            continue;
        uint32_t available = b.paragraphs;
        if (i + 1 < chain_.size() && chain_[i + 1].owner == 0)
            available += 1u + chain_[i + 1].paragraphs;
        if (paragraphs > available) {
            largest = static_cast<uint16_t>(available);
            return false;
        }
        if (i + 1 < chain_.size() && chain_[i + 1].owner == 0) {
            b.paragraphs = static_cast<uint16_t>(available);
            chain_.erase(chain_.begin() + static_cast<long>(i) + 1);
        }
        if (b.paragraphs > paragraphs) {
            MemoryBlock rest{static_cast<uint16_t>(b.segment + paragraphs + 1),
                             static_cast<uint16_t>(b.paragraphs - paragraphs - 1), 0};
            b.paragraphs = paragraphs;
            chain_.insert(chain_.begin() + static_cast<long>(i) + 1, rest);
        }
        return true;
    }
    largest = 0;
    return false;
}

bool DosArena::release(uint16_t segment)
{
    for (auto& b : chain_) {
        if (b.segment == segment && b.owner != 0) {
            b.owner = 0;
            return true;
        }
    }
    return false;
}

void DosArena::release_owned_by(uint16_t owner)
{
    for (auto& b : chain_) {
        if (b.owner == owner)
            b.owner = 0;
    }
}

void DosArena::set_owner(uint16_t segment, uint16_t owner)
{
    for (auto& b : chain_) {
        if (b.segment == segment)
            b.owner = owner;
    }
}

const MemoryBlock* DosArena::find(uint16_t segment) const
{
    for (const auto& b : chain_) {
        if (b.segment == segment)
            return &b;
    }
    return nullptr;
}

std::vector<MemoryBlock> DosArena::blocks() const
{
    DosArena copy = *this;
    copy.merge_free();
    return copy.chain_;
}

DosArena& arena()
{
    static DosArena a = [] {
        DosArena fresh;
        fresh.reset();
        return fresh;
    }();
    return a;
}

}  // namespace host

namespace platform {

bool dos_allocate(uint16_t paragraphs, uint16_t& segment, uint16_t* largest)
{
    if (host::dos_call_fails(host::DosService::allocate))
        return false;
    uint16_t best = 0;
    bool ok = host::arena().allocate(paragraphs, dos_get_psp(), segment, best);
    if (!ok && largest)
        *largest = best;
    return ok;
}

bool dos_resize(uint16_t segment, uint16_t paragraphs)
{
    if (host::dos_call_fails(host::DosService::resize))
        return false;
    uint16_t best = 0;
    return host::arena().resize(segment, paragraphs, best);
}

bool dos_release(uint16_t segment) { return host::arena().release(segment); }

}  // namespace platform
