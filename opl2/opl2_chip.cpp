#include "opl2/opl2_chip.h"

#include <algorithm>

#include "opl2/opl2_dac.h"

namespace opl2 {
namespace {
// A write reaches the register file part-way through the slot cycle of
// its sample: the operator slots 3..8 have had their turn by then and see
// an operator register (0x20..0xF5) or a feedback value one sample later
// (fnum0_dac, ksl_ksr, waveforms: operator registers; feedback_ch3: the
// feedback of voices 3..5, whose modulators are slots 6..8). F-numbers, blocks and
// key bits reach every slot at once (ch0..ch8 key-on and key-off).
constexpr bool lands_late(int s) { return s >= 3 && s <= 8; }

// One operator slot for one sample; `modulation` is added to its phase.
template <bool AfterWrite>
inline int16_t clock_slot(Operator& op, const uint8_t* shifts, int32_t modulation)
{
    bool restart;
    const uint16_t atten = op.clock_envelope<AfterWrite>(shifts, restart);
    const uint32_t phase = op.clock_phase<AfterWrite>(restart);
    return op.render(phase + static_cast<uint32_t>(modulation), atten);
}

// A modulator's phase input from its own last two outputs: (sum) >> (9 - FB),
// none for FB = 0.
struct Feedback {
    uint8_t shift;
    int32_t mask;
    explicit Feedback(uint8_t fb) : shift(fb ? 9 - fb : 0), mask(fb ? -1 : 0) {}
};
inline int32_t feedback(const Operator& m, Feedback fb) { return ((m.out + m.previous_out) >> fb.shift) & fb.mask; }

// The drum keys of the rhythm register: bit, slot.
constexpr struct {
    uint8_t bit;
    uint8_t slot;
} kDrumSlots[] = {
    {kBassDrumKey, modulator_slot(6)}, {kBassDrumKey, carrier_slot(6)},  // bass drum: both operators of voice 6
    {kSnareKey, carrier_slot(7)},                                        // snare drum: voice 7 carrier
    {kTomTomKey, modulator_slot(8)},                                     // tom-tom: voice 8 modulator
    {kCymbalKey, carrier_slot(8)},                                       // top cymbal: voice 8 carrier
    {kHiHatKey, modulator_slot(7)},                                      // hi-hat: voice 7 modulator
};

}  // namespace

Chip::Chip() { reset(); }

void Chip::reset()
{
    regs_ = Registers{};
    for (auto& op : op_)
        op.reset();
    envelope_clock_.reset();
    // The envelope counter runs while the reset is held: at sample 0 it
    // stands four samples on (the release steps of ch3 fall four samples
    // earlier than from a counter at 0).
    for (int i = 0; i < 4; ++i) {
        previous_shifts_ = envelope_clock_.shifts();
        previous_stepping_ = envelope_clock_.stepping_rates();
        envelope_clock_.advance();
    }
    lfo_.reset();
    lfo_.set_depths(false, false);
    // So does the tremolo and vibrato counter, two samples on at sample 0
    // (the tremolo steps of am_ch3 and the vibrato steps of vib_ch3 come
    // two samples earlier than from a counter at 0).
    lfo_.advance(2);
    noise_.reset();
    // The noise register moves during the reset too: 38 slot steps by
    // sample 0 (the hi-hat's fillers in rhy_hh).
    noise_.owe(38);
    timers_.reset();
    hh_bit2_ = hh_bit3_ = hh_bit7_ = hh_bit8_ = tc_bit3_ = tc_bit5_ = 0;
    views_[0] = views_[1] = PhaseView{};
    for (auto& t : tails_)
        t.valid = false;
    front_voices_ = middle_voices_ = late_voices_ = 0;
    samples_ = 0;
    written_at_ = 0;
    for (auto& f : feedback_)
        f = 0;
    deferred_feedback_ = 0;
    deferred_slots_ = 0;
    for (int s = 0; s < kSlots; ++s)
        refresh_slot(s);
}

// ---- Registers ---------------------------------------------------------------

void Chip::write(uint8_t reg, uint8_t value)
{
    written_at_ = samples_;
    const int group = reg & kOperatorBaseField;
    if (group == kCharacter || group == kLevel || group == kAttackDecay || group == kSustainRelease ||
        group == kWaveSelect) {
        const int s = slot_of_offset(reg & kOperatorOffsetField);
        if (s < 0)
            return;
        // Waveform selects are taken only while waveform select is enabled.
        if (group == kWaveSelect && !regs_.waveform_select_enable())
            return;
        regs_.raw[reg] = value;
        if (lands_late(s))
            deferred_slots_ |= 1u << s;
        else
            refresh_slot(s);
        return;
    }
    if (reg >= kFNumberLow && reg < kFNumberLow + kVoices) {
        regs_.raw[reg] = value;
        refresh_voice(reg - kFNumberLow);
        return;
    }
    if (reg >= kKeyBlock && reg < kKeyBlock + kVoices) {
        const int v = reg - kKeyBlock;
        const bool was_on = regs_.key_on(v);
        regs_.raw[reg] = value;
        refresh_voice(v);
        if (regs_.key_on(v) != was_on)
            write_key(v, !was_on);
        return;
    }
    if (reg >= kFeedbackConnection && reg < kFeedbackConnection + kVoices) {
        regs_.raw[reg] = value;
        const int v = reg - kFeedbackConnection;
        if (lands_late(modulator_slot(v)))
            deferred_feedback_ |= 1u << v;
        else
            feedback_[v] = regs_.feedback(v);
        return;
    }
    switch (reg) {
    case kTestRegister:
        regs_.raw[reg] = value;
        break;
    case kTimer1Count:
    case kTimer2Count:
    case kTimerControl:
        regs_.raw[reg] = value;
        timers_.write(reg, value);
        break;
    case kNoteSelect:
        // Bit 6: note select. Bit 7 (composite sine-wave speech mode) is
        // stored but has no effect here.
        regs_.raw[reg] = value;
        for (int v = 0; v < kVoices; ++v)
            refresh_voice(v);
        break;
    case kRhythmRegister:
        write_rhythm(value);
        break;
    default:
        break;  // no register
    }
}

void Chip::write_key(int v, bool on)
{
    for (int s : {modulator_slot(v), carrier_slot(v)}) {
        if (on)
            op_[s].key |= kKeyVoice;
        else
            op_[s].key &= ~kKeyVoice;
    }
}

void Chip::write_rhythm(uint8_t value)
{
    const bool deep_changed = (regs_.raw[kRhythmRegister] ^ value) & kDeepDepths;
    regs_.raw[kRhythmRegister] = value;
    lfo_.set_depths(regs_.deep_tremolo(), regs_.deep_vibrato());
    if (deep_changed) {
        for (int s = 0; s < kSlots; ++s)
            refresh_phase_step(s);
        retake_modulator_tails();
    }
    // Out of rhythm mode no drum key is held.
    const uint8_t keys = regs_.rhythm() ? regs_.drum_keys() : 0;
    for (const auto& d : kDrumSlots) {
        if (keys & d.bit)
            op_[d.slot].key |= kKeyDrum;
        else
            op_[d.slot].key &= ~kKeyDrum;
    }
}

// The modulators of voices 0..2 made their last sample (the first of the
// next on the die) before this write came; a new tremolo or vibrato depth
// reaches that sample still (am_vib at 100,092: both depths change), so it
// is made again.
void Chip::retake_modulator_tails()
{
    for (int v = 0; v < 3; ++v)
        if (tails_[v].before.tremolo_mask || tails_[v].before.vibrato)
            retake_modulator_tail(v);
}

void Chip::retake_modulator_tail(int v)
{
    ModulatorTail& t = tails_[v];
    if (!t.valid)
        return;
    const int s = modulator_slot(v);
    op_[s] = t.before;
    refresh_slot(s);
    Operator m = op_[s];
    m.begin_block(lfo_.tremolo());
    if (t.after_write)
        clock_slot<true>(m, envelope_clock_.shifts(), feedback(m, Feedback(t.feedback)));
    else
        clock_slot<false>(m, envelope_clock_.shifts(), feedback(m, Feedback(t.feedback)));
    op_[s] = m;
}

void Chip::refresh_voice(int v)
{
    refresh_slot(modulator_slot(v));
    refresh_slot(carrier_slot(v));
}

uint32_t Chip::phase_step(int s, const Lfo& lfo) const
{
    const int v = voice_of_slot(s);
    int fnum = regs_.fnum(v);
    if (regs_.vibrato(s))
        fnum += lfo.vibrato_offset(static_cast<uint16_t>(fnum));
    const uint32_t base = (static_cast<uint32_t>(fnum) << regs_.block(v)) >> 1;
    return (base * kMultiplierX2[regs_.multiplier(s)]) >> 1;
}

void Chip::refresh_phase_step(int s) { op_[s].phase_step = phase_step(s, lfo_); }

uint32_t Chip::modulator_step_ahead(int v, const BlockClock& clock) const
{
    const int s = modulator_slot(v);
    return clock.vibrato_moves ? phase_step(s, clock.next_lfo) : op_[s].phase_step;
}

void Chip::refresh_slot(int s)
{
    Operator& op = op_[s];
    const int v = voice_of_slot(s);
    const uint16_t fnum = regs_.fnum(v);
    const int block = regs_.block(v);

    // Key code: block and the F-number's top bit (bit 8 with note select).
    const int key_code = block * 2 + ((fnum >> (regs_.note_select() ? 8 : 9)) & 1);
    const int rate_offset = regs_.key_scale_rate(s) ? key_code : key_code >> 2;
    auto effective = [&](int r) { return static_cast<uint8_t>(r ? std::min(63, 4 * r + rate_offset) : 0); };
    op.set_rates(effective(regs_.attack_rate(s)), effective(regs_.decay_rate(s)),
                 regs_.sustained(s) ? 0 : effective(regs_.release_rate(s)), effective(regs_.release_rate(s)));
    op.sustain_level = regs_.sustain_level(s) == 15 ? 31 : regs_.sustain_level(s);

    // Key-scale level: 0.75 dB units x 4, less 32 per octave below 8.
    const int ksl = std::max(0, kKeyScaleBase[fnum >> 6] * 4 - (8 - block) * 32);
    op.attenuation_base = static_cast<uint16_t>(regs_.total_level(s) * 4 + (ksl >> kKeyScaleShift[regs_.key_scale_level(s)]));
    op.tremolo_mask = regs_.tremolo(s) ? 0xFF : 0;
    op.vibrato = regs_.vibrato(s);
    op.wave = kWaveform[regs_.waveform(s)].data();
    refresh_phase_step(s);
}

// ---- Sound -------------------------------------------------------------------

void Chip::prepare_block(BlockClock& clock, int k)
{
    clock.previous_shifts = previous_shifts_;
    clock.tremolo = lfo_.tremolo();
    clock.next_lfo = lfo_;
    clock.vibrato_moves = clock.next_lfo.advance(uint32_t(k));
    clock.next_tremolo = clock.next_lfo.tremolo();
    clock.previous_stepping = previous_stepping_;
    clock.stepping = envelope_clock_.run(clock.shifts, k);
    clock.shifts[k] = envelope_clock_.shifts();
    clock.stepping |= envelope_clock_.stepping_rates();
    previous_shifts_ = clock.shifts[k - 1];
    previous_stepping_ = clock.stepping;
    follow_drum_phases(clock, k);
    if (!regs_.rhythm()) {
        noise_.owe(18 * uint64_t(k));
        return;
    }
    noise_.settle();
    for (int i = 0; i < k; ++i) {
        // The register moves after every slot: slot 13 sees it after 13
        // moves in this sample, slot 16 after 16, and a shift register's
        // bit 0 after n moves is its bit n now.
        clock.noise_hh[i] = noise_.state() >> 13;
        clock.noise_sd[i] = noise_.state() >> 16;
        noise_.step_sample();
    }
}

// One voice for one sample: the carrier's share of the mix goes to
// `mix`, the modulator's (with connection 1) to `modulator_mix`.
// How one drum sees another's phase: through an accumulator that adds
// each sample the other's phase step of the sample before and restarts
// with the other's key-on. Without key-ons that is the other's phase a
// sample back; after one, its phase now. The cymbal and the snare see the
// hi-hat's so (rhy_tc, rhy_sd, and rhythm from 33,240 on, after the
// hi-hat's key-on); the hi-hat sees the cymbal's a sample later still
// (rhy_hh, and rhythm after the cymbal's key-on at 24,950); and in the
// sample of its own key-on the cymbal sees its own phase so (rhythm at
// 24,950, a key-on from silence).
void PhaseView::run(const Operator& op, bool restart, int k, uint16_t* now_seen, uint16_t* before_seen)
{
    const uint32_t step = op.phase_step;
    if (!now_seen) {
        const uint32_t second = ((restart ? 0 : now) + last_step) & 0x7FFFF;
        before = k >= 2 ? (second + uint32_t(k - 2) * step) & 0x7FFFF : now;
        now = (second + uint32_t(k - 1) * step) & 0x7FFFF;
    } else {
        uint32_t seen_now = now, seen_before = before;
        for (int i = 0; i < k; ++i) {
            now_seen[i] = static_cast<uint16_t>(seen_now >> 9);
            if (before_seen)
                before_seen[i] = static_cast<uint16_t>(seen_before >> 9);
            seen_before = seen_now;
            seen_now = i == 0 ? ((restart ? 0 : seen_now) + last_step) & 0x7FFFF : (seen_now + step) & 0x7FFFF;
        }
        now = seen_now;
        before = seen_before;
    }
    last_step = step;
}

void Chip::follow_drum_phases(BlockClock& clock, int k)
{
    const bool after_write = samples_ == written_at_;
    for (int d = 0; d < 2; ++d) {
        const Operator& op = op_[d ? 17 : 13];
        const bool restart = after_write && op.key && op.envelope == EnvelopePhase::release;
        uint16_t* now_seen = nullptr;
        uint16_t* before_seen = nullptr;
        if (regs_.rhythm()) {
            now_seen = d ? clock.cymbal_now : clock.hihat_now;
            before_seen = d ? clock.cymbal_before : nullptr;
        }
        views_[d].run(op, restart, k, now_seen, before_seen);
    }
}

template <bool ModulatorLate, bool AfterWrite>
inline void clock_pair(Operator& m, Operator& c, const uint8_t* shifts, const uint8_t* next_shifts, bool additive,
                       Feedback fb, int32_t& mix, int32_t& modulator_mix)
{
    if (ModulatorLate) {
        // Voices 0..2: the carrier takes the modulator's previous output,
        // and the mix hears that one too.
        const int mod_mix = m.mix();
        clock_slot<AfterWrite>(c, shifts, additive ? 0 : m.out);
        clock_slot<AfterWrite>(m, next_shifts, feedback(m, fb));
        mix += c.mix();
        modulator_mix += additive ? mod_mix : 0;
        return;
    }
    const int16_t mo = clock_slot<AfterWrite>(m, shifts, feedback(m, fb));
    clock_slot<AfterWrite>(c, shifts, additive ? 0 : mo);
    mix += c.mix();
    modulator_mix += additive ? m.mix() : 0;
}

// One slot for one sample with no write since the last: an operator whose
// envelope cannot move (`Still`) keeps the attenuation `still_atten` and
// only runs its phase.
template <bool Still>
inline int16_t run_slot(Operator& op, const uint8_t* shifts, int32_t modulation, uint16_t still_atten)
{
    if (!Still)
        return clock_slot<false>(op, shifts, modulation);
    const uint32_t phase = op.clock_phase<false>(false);
    return op.render(phase + static_cast<uint32_t>(modulation), still_atten);
}

// clock_pair for the samples after the first of a run, with what holds
// through the run taken out of the loop: whether each envelope is still
// and whether the modulator has feedback.
template <bool ModulatorLate, bool ModulatorStill, bool CarrierStill, bool WithFeedback>
inline void run_pair_samples(Operator& m, Operator& c, const uint8_t* const* shifts, int from, int to, int32_t* mix,
                             int32_t* modulator_mix, bool additive, Feedback fb)
{
    const uint16_t ma = ModulatorStill ? m.still_attenuation() : 0;
    const uint16_t ca = CarrierStill ? c.still_attenuation() : 0;
    for (int i = from; i < to; ++i) {
        const int32_t f = WithFeedback ? feedback(m, fb) : 0;
        if (ModulatorLate) {
            const int mod_mix = m.mix();
            run_slot<CarrierStill>(c, shifts[i], additive ? 0 : m.out, ca);
            run_slot<ModulatorStill>(m, shifts[i + 1], f, ma);
            mix[i] += c.mix();
            modulator_mix[i] += additive ? mod_mix : 0;
        } else {
            const int16_t mo = run_slot<ModulatorStill>(m, shifts[i], f, ma);
            run_slot<CarrierStill>(c, shifts[i], additive ? 0 : mo, ca);
            mix[i] += c.mix();
            modulator_mix[i] += additive ? m.mix() : 0;
        }
    }
}

// run_pair_samples for two operators whose envelopes both hold still:
// each reads its waveform into the slice of the output table that its
// fixed attenuation selects, and the phases run in the top bits of a
// 32-bit word (19 bits << 13), so that they wrap by themselves. Only what
// the loop changes is kept in registers and written back at its end.
template <bool ModulatorLate, bool WithFeedback, bool Additive>
inline void run_still_pair(Operator& m, Operator& c, int from, int to, int32_t* mix, int32_t* modulator_mix, Feedback fb)
{
    constexpr int kPhaseLift = 13;  // 19-bit accumulator to the word's top
    constexpr int kIndexShift = 32 - 10;
    const int16_t* m_table = kOutput.data() + (static_cast<uint32_t>(m.still_attenuation()) << 3);
    const int16_t* c_table = kOutput.data() + (static_cast<uint32_t>(c.still_attenuation()) << 3);
#if defined(__GNUC__)
    // Kept as two pointers: taken apart again into the table and two
    // offsets they hold three registers and cost an add per lookup.
    asm("" : "+r"(m_table), "+r"(c_table));
#endif
    const uint16_t* const m_wave = m.wave;
    const uint16_t* const c_wave = c.wave;
    const uint32_t m_step = m.phase_step << kPhaseLift, c_step = c.phase_step << kPhaseLift;
    uint32_t m_phase = m.phase << kPhaseLift, c_phase = c.phase << kPhaseLift;
    int32_t m_out = m.out, m_previous = m.previous_out, c_out = c.out, c_previous = c.previous_out;
    const int shift = fb.shift;
    auto sample = [&](int i) {
        const int32_t f = WithFeedback ? (m_out + m_previous) >> shift : 0;
        if (ModulatorLate) {
            const int32_t heard_modulator = m_out;
            c_previous = c_out;
            c_out = c_table[c_wave[((c_phase >> kIndexShift) + static_cast<uint32_t>(Additive ? 0 : m_out)) & 0x3FF]];
            m_previous = m_out;
            m_out = m_table[m_wave[((m_phase >> kIndexShift) + static_cast<uint32_t>(f)) & 0x3FF]];
            mix[i] += c_out;
            if (Additive)
                modulator_mix[i] += heard_modulator;
        } else {
            m_previous = m_out;
            m_out = m_table[m_wave[((m_phase >> kIndexShift) + static_cast<uint32_t>(f)) & 0x3FF]];
            c_previous = c_out;
            c_out = c_table[c_wave[((c_phase >> kIndexShift) + static_cast<uint32_t>(Additive ? 0 : m_out)) & 0x3FF]];
            mix[i] += c_out;
            if (Additive)
                modulator_mix[i] += m_out;
        }
        m_phase += m_step;
        c_phase += c_step;
    };
    // Two samples a turn: the outputs and the ones before them then trade
    // places without moves.
    int i = from;
    for (; i + 1 < to; i += 2) {
        sample(i);
        sample(i + 1);
    }
    if (i < to)
        sample(i);
    m.phase = m_phase >> kPhaseLift;
    c.phase = c_phase >> kPhaseLift;
    m.out = m_out;
    m.previous_out = m_previous;
    c.out = c_out;
    c.previous_out = c_previous;
}

template <bool ModulatorLate>
inline void run_pairs(Operator& m, Operator& c, const Chip::BlockShifts& shifts, uint64_t stepping, int from, int to,
                      int32_t* mix, int32_t* modulator_mix, bool additive, Feedback fb)
{
    if (from >= to)
        return;
    const int still = (m.envelope_still(stepping) ? 2 : 0) | (c.envelope_still(stepping) ? 1 : 0);
    if (still & 2)
        m.heard = -1;
    if (still & 1)
        c.heard = -1;
    const bool with_fb = fb.mask != 0;
    if (still == 3) {
        switch (with_fb * 2 + additive) {
        case 0: return run_still_pair<ModulatorLate, false, false>(m, c, from, to, mix, modulator_mix, fb);
        case 1: return run_still_pair<ModulatorLate, false, true>(m, c, from, to, mix, modulator_mix, fb);
        case 2: return run_still_pair<ModulatorLate, true, false>(m, c, from, to, mix, modulator_mix, fb);
        default: return run_still_pair<ModulatorLate, true, true>(m, c, from, to, mix, modulator_mix, fb);
        }
    }
    switch (still * 2 + with_fb) {
    case 0: return run_pair_samples<ModulatorLate, false, false, false>(m, c, shifts, from, to, mix, modulator_mix, additive, fb);
    case 1: return run_pair_samples<ModulatorLate, false, false, true>(m, c, shifts, from, to, mix, modulator_mix, additive, fb);
    case 2: return run_pair_samples<ModulatorLate, false, true, false>(m, c, shifts, from, to, mix, modulator_mix, additive, fb);
    case 3: return run_pair_samples<ModulatorLate, false, true, true>(m, c, shifts, from, to, mix, modulator_mix, additive, fb);
    case 4: return run_pair_samples<ModulatorLate, true, false, false>(m, c, shifts, from, to, mix, modulator_mix, additive, fb);
    case 5: return run_pair_samples<ModulatorLate, true, false, true>(m, c, shifts, from, to, mix, modulator_mix, additive, fb);
    case 6: return run_pair_samples<ModulatorLate, true, true, false>(m, c, shifts, from, to, mix, modulator_mix, additive, fb);
    default: return run_pair_samples<ModulatorLate, true, true, true>(m, c, shifts, from, to, mix, modulator_mix, additive, fb);
    }
}

// A silent operator for one sample: its envelope stays at the bottom, so
// its magnitude is 0 whatever the phase, and its output is the sign of the
// wave alone (-1 on the negative half, which the mix does not hear). Only
// the phase and those signs (which feed modulation and feedback) move on.
inline int16_t clock_silent_slot(Operator& op, int32_t modulation)
{
    op.heard = 0;
    const uint32_t phase = op.phase >> 9;
    op.phase = (op.phase + op.phase_step) & 0x7FFFF;
    op.previous_out = op.out;
    op.out = (op.wave[(phase + static_cast<uint32_t>(modulation)) & 0x3FF] & kNegative) ? -1 : 0;
    return static_cast<int16_t>(op.out);
}

template <bool ModulatorLate>
void Chip::clock_voice(int v, const BlockClock& clock, int k, int32_t* mix, int32_t* modulator_mix)
{
    Operator m = op_[modulator_slot(v)];
    Operator c = op_[carrier_slot(v)];
    const bool additive = regs_.additive(v);
    const Feedback fb(feedback_[v]);
    // A released voice stays silent until a write keys it again: nothing of
    // it reaches the mix, and only its phases and signs need to run.
    if (m.silent() && c.silent()) {
        if (ModulatorLate)
            tails_[v].valid = false;
        for (int i = 0; i < k; ++i) {
            if (ModulatorLate && i == k - 1)
                m.phase_step = modulator_step_ahead(v, clock);
            if (ModulatorLate) {
                const int16_t mo = m.out;
                clock_silent_slot(c, additive ? 0 : mo);
                clock_silent_slot(m, feedback(m, fb));
            } else {
                const int16_t mo = clock_silent_slot(m, feedback(m, fb));
                clock_silent_slot(c, additive ? 0 : mo);
            }
        }
        op_[modulator_slot(v)] = m;
        op_[carrier_slot(v)] = c;
        return;
    }
    m.begin_block(clock.tremolo);
    c.begin_block(clock.tremolo);
    // Only the first sample of a run can follow a register write; that one
    // and the last of voices 0..2 (below) take the general way.
    const bool after_write = samples_ == written_at_;
    const int last = ModulatorLate ? k - 1 : k;
    int i = 0;
    if (after_write && last > 0) {
        clock_pair<ModulatorLate, true>(m, c, clock.shifts[0], clock.shifts[1], additive, fb, mix[0], modulator_mix[0]);
        i = 1;
    }
    run_pairs<ModulatorLate>(m, c, clock.shifts, clock.stepping, i, last, mix, modulator_mix, additive, fb);
    if (ModulatorLate && k > 0) {
        // Voices 0..2: the modulator's last sample of the block is the
        // first of the next on the die, with its tremolo and vibrato
        // (am_ch0, vib_ch0).
        m.begin_block(clock.next_tremolo);
        m.phase_step = modulator_step_ahead(v, clock);
        tails_[v] = ModulatorTail{m, feedback_[v], after_write && k == 1, true};
        if (after_write && k == 1)
            clock_pair<ModulatorLate, true>(m, c, clock.shifts[k - 1], clock.shifts[k], additive, fb, mix[k - 1],
                                            modulator_mix[k - 1]);
        else
            clock_pair<ModulatorLate, false>(m, c, clock.shifts[k - 1], clock.shifts[k], additive, fb, mix[k - 1],
                                             modulator_mix[k - 1]);
    }
    op_[modulator_slot(v)] = m;
    op_[carrier_slot(v)] = c;
}

// A drum operator for one sample: envelope, phase (handed to `use_phase`,
// which records the phase bits the other drums take) and the output at
// the phase that `make_phase` builds. A silent drum only moves its phase.
// In its key-on sample the phase bits are `phase_at_key_on` if given.
template <bool AfterWrite, class UsePhase, class MakePhase>
inline void clock_drum(Operator& op, bool silent, bool still, uint16_t still_atten, const uint8_t* shifts, UsePhase use_phase,
                       MakePhase make_phase, int phase_at_key_on = -1)
{
    if (!AfterWrite && silent) {
        op.heard = 0;
        const uint32_t p = op.phase >> 9;
        op.phase = (op.phase + op.phase_step) & 0x7FFFF;
        use_phase(p);
        op.previous_out = op.out;
        op.out = (op.wave[make_phase() & 0x3FF] & kNegative) ? -1 : 0;
        return;
    }
    bool restart = false;
    const uint16_t atten = !AfterWrite && still ? still_atten : op.clock_envelope<AfterWrite>(shifts, restart);
    const uint32_t p = op.clock_phase<AfterWrite>(restart);
    use_phase(restart && phase_at_key_on >= 0 ? uint32_t(phase_at_key_on) : p);
    op.render(make_phase(), atten);
}

// clock_slot, or for an envelope that holds still through the run
// (Operator::envelope_still) its phase and output alone.
template <bool AfterWrite>
inline int16_t clock_slot_unless_still(Operator& op, bool still, uint16_t still_atten, const uint8_t* shifts,
                                       int32_t modulation)
{
    if (!AfterWrite && still)
        return run_slot<true>(op, shifts, modulation, still_atten);
    return clock_slot<AfterWrite>(op, shifts, modulation);
}

template <bool AfterWrite>
void Chip::clock_rhythm_samples(Operator* __restrict ops, const BlockClock& clock, int from, int to,
                                int32_t* __restrict bass_mix, int32_t* __restrict drum_mix)
{
    Operator& bd_mod = ops[0];
    Operator& hh = ops[1];
    Operator& tom = ops[2];
    Operator& bd_car = ops[3];
    Operator& sd = ops[4];
    Operator& tc = ops[5];
    for (int s = 0; s < 6; ++s)
        ops[s].begin_block(clock.tremolo);
    const Feedback bd_fb(feedback_[6]);
    const bool bd_additive = regs_.additive(6);
    const bool bd_silent = bd_mod.silent() && bd_car.silent();
    const bool hh_silent = hh.silent(), tom_silent = tom.silent(), sd_silent = sd.silent(), tc_silent = tc.silent();
    // The drums run on the envelope clock of the sample before: still
    // through this block and the last sample of the one before.
    bool still[6];
    uint16_t still_atten[6];
    for (int s = 0; s < 6; ++s) {
        still[s] = !AfterWrite && ops[s].envelope_still(clock.stepping | clock.previous_stepping);
        still_atten[s] = ops[s].still_attenuation();
        if (still[s])
            ops[s].heard = -1;
    }
    uint32_t hh2 = hh_bit2_, hh3 = hh_bit3_, hh7 = hh_bit7_, hh8 = hh_bit8_, tc3 = tc_bit3_, tc5 = tc_bit5_;

    for (int i = from; i < to; ++i) {
        const uint8_t* shifts = i == 0 ? clock.previous_shifts : clock.shifts[i - 1];  // see below
        // Bass drum: voice 6 as an FM voice whose carrier alone is heard;
        // with connection 1 the carrier runs unmodulated.
        if (!AfterWrite && bd_silent) {
            const int16_t m = clock_silent_slot(bd_mod, feedback(bd_mod, bd_fb));
            clock_silent_slot(bd_car, bd_additive ? 0 : m);
        } else {
            const int16_t m = clock_slot_unless_still<AfterWrite>(bd_mod, still[0], still_atten[0], shifts, feedback(bd_mod, bd_fb));
            clock_slot_unless_still<AfterWrite>(bd_car, still[3], still_atten[3], shifts, bd_additive ? 0 : m);
        }
        // Hi-hat: its own phase bits 2, 3, 7 and 8 with the cymbal's 3 and 5
        // make one bit; the noise picks one of two fillers below it.
        const uint32_t noise_hh = clock.noise_hh[i] & 1;
        // The drums take each other's phase bits as PhaseView::run says.
        const uint32_t hh_seen = clock.hihat_now[i];
        const uint32_t early_hh2 = (hh_seen >> 2) & 1, early_hh3 = (hh_seen >> 3) & 1, early_hh7 = (hh_seen >> 7) & 1,
                       early_hh8 = (hh_seen >> 8) & 1;
        clock_drum<AfterWrite>(
            hh, hh_silent, still[1], still_atten[1], shifts,
            [&](uint32_t p) {
                hh2 = (p >> 2) & 1;
                hh3 = (p >> 3) & 1;
                hh7 = (p >> 7) & 1;
                hh8 = (p >> 8) & 1;
            },
            [&] {
                const uint32_t seen = clock.cymbal_before[i], seen3 = (seen >> 3) & 1, seen5 = (seen >> 5) & 1;
                const uint32_t x = (hh2 ^ hh7) | (hh3 ^ seen5) | (seen3 ^ seen5);
                return (x << 9) | ((x ^ noise_hh) ? 0xD0u : 0x34u);
            });
        // Tom-tom: voice 8's modulator, unmodulated and without feedback.
        if (!AfterWrite && tom_silent)
            clock_silent_slot(tom, 0);
        else
            clock_slot_unless_still<AfterWrite>(tom, still[2], still_atten[2], shifts, 0);
        // Snare drum: the hi-hat's bit 8 of the sample before (rhy_sd), and
        // that bit XOR the noise below it.
        const uint32_t noise_sd = clock.noise_sd[i] & 1;
        clock_drum<AfterWrite>(
            sd, sd_silent, still[4], still_atten[4], shifts, [](uint32_t) {}, [&] { return (early_hh8 << 9) | ((early_hh8 ^ noise_sd) << 8); });
        // Top cymbal: the combined bit over the constant 0x100.
        clock_drum<AfterWrite>(
            tc, tc_silent, still[5], still_atten[5], shifts,
            [&](uint32_t p) {
                tc3 = (p >> 3) & 1;
                tc5 = (p >> 5) & 1;
            },
            [&] {
                const uint32_t x = (early_hh2 ^ early_hh7) | (early_hh3 ^ tc5) | (tc3 ^ tc5);
                return (x << 9) | 0x100u;
            },
            clock.cymbal_now[i]);
        // Each drum counts double. The drums run on the envelope clock of
        // the sample before and reach the output a sample sooner than the
        // melodic voices 6..8: the hi-hat and the tom-tom (slots 13, 14) at
        // once, the bass drum, snare and cymbal (slots 15..17) a sample
        // later (rhy_bd, rhy_hh, rhy_tc, rhy_tom: the key-on and every
        // envelope step).
        bass_mix[i] += 2 * (bd_car.mix() + sd.mix() + tc.mix());
        drum_mix[i] += 2 * (hh.mix() + tom.mix());
    }
    hh_bit2_ = uint8_t(hh2);
    hh_bit3_ = uint8_t(hh3);
    hh_bit7_ = uint8_t(hh7);
    hh_bit8_ = uint8_t(hh8);
    tc_bit3_ = uint8_t(tc3);
    tc_bit5_ = uint8_t(tc5);
}

void Chip::clock_rhythm(const BlockClock& clock, int k, int32_t* bass_mix, int32_t* drum_mix)
{
    Operator ops[6] = {op_[12], op_[13], op_[14], op_[15], op_[16], op_[17]};
    int i = 0;
    if (samples_ == written_at_ && k > 0) {
        clock_rhythm_samples<true>(ops, clock, 0, 1, bass_mix, drum_mix);
        i = 1;
    }
    clock_rhythm_samples<false>(ops, clock, i, k, bass_mix, drum_mix);
    for (int s = 0; s < 6; ++s)
        op_[12 + s] = ops[s];
}

void Chip::end_of_block(int k)
{
    if (lfo_.advance(uint32_t(k))) {
        for (int s = 0; s < kSlots; ++s)
            if (op_[s].vibrato)
                refresh_phase_step(s);
    }
    samples_ += k;
}

template <bool Dac>
void Chip::run(int16_t* out, size_t n)
{
    BlockClock clock;
    // The mix of each sample of a block, after the samples still on their
    // way to the output (below): voices 0..5 and the drums, voices 6..8.
    int32_t front[1 + kBlock];
    int32_t back[2 + kBlock];
    int32_t drums[kBlock];
    size_t done = 0;
    while (done < n) {
        const int k = (deferred_feedback_ | deferred_slots_) ? 1 : static_cast<int>(std::min<size_t>(n - done, lfo_.samples_to_change()));
        prepare_block(clock, k);
        // A sample reaches the output one sample after it is made (every
        // reference log: our renders were one sample early), and the
        // carriers of voices 6..8 one more sample later still (ch6..ch8
        // against ch3..ch5; their modulators, heard with connection 1, are
        // not late: voice 8 in busy9).
        front[0] = front_voices_;
        back[0] = late_voices_;
        back[1] = middle_voices_;
        int32_t* const front_mix = front + 1;
        int32_t* const back_mix = back + 2;
        std::fill(front_mix, front_mix + k, 0);
        std::fill(back_mix, back_mix + k, 0);
        std::fill(drums, drums + k, 0);
        for (int v = 0; v < 3; ++v)
            clock_voice<true>(v, clock, k, front_mix, front_mix);
        for (int v = 3; v < 6; ++v)
            clock_voice<false>(v, clock, k, front_mix, front_mix);
        if (regs_.rhythm())
            clock_rhythm(clock, k, front_mix, drums);
        else
            for (int v = 6; v < 9; ++v)
                clock_voice<false>(v, clock, k, back_mix, front_mix);
        for (int i = 0; i < k; ++i) {
            const int32_t sum = std::clamp(front[i] + back[i] + drums[i], -32768, 32767);
            out[done + i] = Dac ? dac_shape(static_cast<int16_t>(sum)) : static_cast<int16_t>(sum);
        }
        front_voices_ = front[k];
        late_voices_ = back[k];
        middle_voices_ = back[k + 1];
        end_of_block(k);
        done += static_cast<size_t>(k);
        for (int v = 0; v < kVoices; ++v)
            if (deferred_feedback_ & (1u << v))
                feedback_[v] = regs_.feedback(v);
        deferred_feedback_ = 0;
        for (int sl = 0; sl < kSlots; ++sl) {
            if (deferred_slots_ & (1u << sl))
                refresh_slot(sl);
        }
        deferred_slots_ = 0;
        }
    timers_.advance(n);
}

void Chip::generate(int16_t* out, size_t n) { run<false>(out, n); }
void Chip::generate_dac(int16_t* out, size_t n) { run<true>(out, n); }

void Chip::skip(size_t n)
{
    int16_t scratch[512];
    while (n > 0) {
        const size_t k = std::min(n, sizeof scratch / sizeof scratch[0]);
        run<false>(scratch, k);
        n -= k;
    }
}

}  // namespace opl2
