/*
 * Reads and writes Standard MIDI Files through libsmf. On reading, the header, the chunks and the
 * events of each track are checked here first, and only bytes that pass reach the library. Its
 * events are then copied into a MidiFile and timed again by time_midi_events. On writing, the
 * tracks are built as libsmf objects and saved to a scratch file, whose bytes are the result. Both
 * directions keep a LogCapture alive around the library calls and treat a captured message as a
 * failure, even where the call itself returned normally.
 */
#include "tools/midi/midi_file.h"

// libsmf's header includes glib inside extern "C"; glib must come first.
#include <glib.h>
#include <smf.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <unistd.h>

namespace midi {
namespace {

// libsmf reports through glib's log: the first message of a call is kept.
struct LogCapture {
    std::string first;
    guint handler;
    LogCapture()
    {
        // The handler is given this object's address, so the object has to stay where it is until
        // the destructor removes the handler.
        handler = g_log_set_handler("libsmf", GLogLevelFlags(G_LOG_LEVEL_MASK | G_LOG_FLAG_FATAL | G_LOG_FLAG_RECURSION),
                                    &LogCapture::keep, this);
    }
    ~LogCapture() { g_log_remove_handler("libsmf", handler); }
    static void keep(const gchar*, GLogLevelFlags level, const gchar* message, gpointer self)
    {
        auto* capture = static_cast<LogCapture*>(self);
        // Informational lines (debug, info) are not faults.
        if (level & (G_LOG_LEVEL_DEBUG | G_LOG_LEVEL_INFO))
            return;
        if (capture->first.empty())
            capture->first = message ? message : "unknown error";
    }
};

std::string hex(unsigned v)
{
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", v);
    return text;
}

// Reads four bytes, high byte first, without a range check; the callers make sure they are there.
uint32_t be32(const std::vector<uint8_t>& b, size_t at)
{
    return uint32_t(b[at]) << 24 | uint32_t(b[at + 1]) << 16 | uint32_t(b[at + 2]) << 8 | b[at + 3];
}

// A variable-length quantity at `at` (at most four bytes) inside [at, end).
bool read_vlq(const std::vector<uint8_t>& b, size_t& at, size_t end, uint32_t& value)
{
    // Seven bits a byte, the top bit meaning that more follow: 0x81 0x48 is 1 * 128 + 72 = 200. A
    // fourth byte with its top bit set is refused.
    value = 0;
    for (int i = 0; i < 4; ++i) {
        if (at >= end)
            return false;
        const uint8_t byte = b[at++];
        value = value << 7 | (byte & 0x7F);
        if (!(byte & 0x80))
            return true;
    }
    return false;
}

// The framing of one track's events, which libsmf takes on trust (it
// asserts, and ends the process, on some broken events): delta times,
// status bytes, running status (ended by meta and system exclusive
// events, as the standard has it), data lengths, and the end-of-track
// event as the last one.
bool events_fit(const std::vector<uint8_t>& b, size_t at, size_t end, int track, std::string& error)
{
    uint8_t running = 0;
    // `at` is captured by reference, so the message names the byte reached when the check failed.
    const auto fail = [&](const std::string& why) {
        error = "not a usable MIDI file: track " + std::to_string(track) + ", byte " + std::to_string(at) + ": " + why;
        return false;
    };
    while (at < end) {
        uint32_t delta = 0, length = 0;
        if (!read_vlq(b, at, end, delta))
            return fail("a delta time that is cut off or longer than four bytes");
        if (at >= end)
            return fail("a delta time without an event");
        uint8_t status = b[at];
        if (status & 0x80) {
            ++at;
        } else if (running) {
            // `at` stays where it is, because this byte is already the first data byte. After 90
            // 3C 40, the bytes 00 3E 40 are a delta time and another note-on with status 0x90.
            status = running;
        } else {
            return fail("a data byte without a status byte (running status does not carry across a meta or "
                        "system exclusive event)");
        }
        if (status == 0xFF) {
            if (at >= end)
                return fail("a meta event without its type");
            const uint8_t type = b[at++];
            // `at` never passes `end`, so the subtraction cannot wrap, while at + length might on
            // a narrow size_t.
            if (!read_vlq(b, at, end, length) || length > end - at)
                return fail("a meta event longer than its track");
            at += length;
            running = 0;
            if (type == 0x2F) {
                if (at != end)
                    return fail("events after the end-of-track event");
                return true;
            }
        } else if (status == 0xF7) {
            // libsmf asserts on an escape or continuation event (found by
            // the fuzzer), so such a file is refused.
            return fail("a system exclusive escape or continuation (F7) event, which this reader does not take");
        } else if (status == 0xF0) {
            if (!read_vlq(b, at, end, length) || length > end - at)
                return fail("a system exclusive event longer than its track");
            at += length;
            running = 0;
        } else if (status > 0xF0) {
            return fail("status byte " + hex(status) + ", which a file cannot hold");
        } else {
            // Program change (0xC0) and channel pressure (0xD0) have one data byte, the other
            // channel messages two.
            const size_t n = (status & 0xF0) == 0xC0 || (status & 0xF0) == 0xD0 ? 1 : 2;
            if (n > end - at)
                return fail("a channel message cut off by the end of its track");
            for (size_t i = 0; i < n; ++i)
                if (b[at + i] & 0x80)
                    return fail("a channel message with a status byte " + hex(b[at + i]) + " among its data");
            at += n;
            // Only channel messages set the running status; the branches for meta and system
            // exclusive events clear it.
            running = status;
        }
    }
    // Reached when the closing FF 2F 00 that chunks_fit saw belongs to the data of another event,
    // such as a long text.
    return fail("the track's last bytes are not its end-of-track event");
}

// The chunk framing: every chunk lies inside the file, every track's
// events fit it and end with the end-of-track event.
bool chunks_fit(const std::vector<uint8_t>& bytes, std::string& error)
{
    int track = 0;
    for (size_t at = 0; at < bytes.size();) {
        // A chunk starts with four bytes of type and four of length.
        if (bytes.size() - at < 8) {
            error = "not a usable MIDI file: " + std::to_string(bytes.size() - at) + " stray bytes at the end";
            return false;
        }
        const uint32_t length = be32(bytes, at + 4);
        // Compared with what is left after the chunk's own eight bytes, which the check above has
        // shown to be there.
        if (length > bytes.size() - at - 8) {
            error = "not a usable MIDI file: a chunk of " + std::to_string(length) + " bytes at offset " +
                    std::to_string(at) + " passes the end of the file (truncated?)";
            return false;
        }
        if (std::equal(bytes.begin() + long(at), bytes.begin() + long(at) + 4, "MTrk")) {
            ++track;
            const size_t end = at + 8 + length;
            // The length test comes first: with fewer than three bytes, end - 3 would reach back
            // into the chunk's header.
            if (length < 3 || bytes[end - 3] != 0xFF || bytes[end - 2] != 0x2F || bytes[end - 1] != 0x00) {
                error = "not a usable MIDI file: track " + std::to_string(track) +
                        (length == 0 ? " is empty" : " does not end with an end-of-track event");
                return false;
            }
            if (!events_fit(bytes, at + 8, end, track, error))
                return false;
        }
        // Chunks other than MTrk, the MThd header among them, are stepped over by their length. A
        // chunk at offset 14 with 4 bytes of data puts the next one at 26.
        at += 8 + length;
    }
    return true;
}

}  // namespace

// On failure `file` may hold part of the music, so it is only usable when this returns true.
bool read_midi(const std::vector<uint8_t>& bytes, MidiFile& file, std::string& error)
{
    file = MidiFile{};
    // 14 bytes are the chunk header and the six bytes of MThd data, so the fixed offsets up to 13
    // used below are in range.
    if (bytes.size() < 14 || std::string(bytes.begin(), bytes.begin() + 4) != "MThd") {
        error = "not a Standard MIDI File (no MThd header)";
        return false;
    }
    // The header's format and division, for a clearer refusal than libsmf's.
    if (be32(bytes, 4) != 6 || bytes[8] != 0 || bytes[9] > 2) {
        error = "not a usable MIDI file: a header of " + std::to_string(be32(bytes, 4)) + " bytes, format " +
                std::to_string(bytes[8] << 8 | bytes[9]);
        return false;
    }
    if (bytes[9] == 2) {
        error = "MIDI format 2 (independent patterns) is not supported; export as format 0 or 1";
        return false;
    }
    // The top bit of the division marks SMPTE time; without it the field is pulses per quarter
    // note.
    if (bytes[12] & 0x80) {
        error = "SMPTE time division is not supported; export with pulses per quarter note";
        return false;
    }
    // Must come before libsmf sees the bytes, since some broken events end the process there.
    if (!chunks_fit(bytes, error))
        return false;
    LogCapture log;
    smf_t* smf = smf_load_from_memory(bytes.data(), int(bytes.size()));
    if (!smf || !log.first.empty()) {
        if (log.first.find("no more chunks") != std::string::npos)
            log.first = "a track chunk is empty or missing (the header names more tracks than the file holds)";
        error = "not a usable MIDI file: " + (log.first.empty() ? std::string("libsmf cannot read it") : log.first);
        // The deleter below does not exist yet, so a file that loaded with complaints is freed
        // here.
        if (smf)
            smf_delete(smf);
        return false;
    }
    // Declared after `log`, so it runs first: the handler is still in place while libsmf frees the
    // file.
    struct Deleter {
        smf_t* s;
        ~Deleter() { smf_delete(s); }
    } deleter{smf};
    file.format = smf->format;
    file.ppqn = smf->ppqn;
    file.tracks = smf->number_of_tracks;
    // Loading from memory leaves the read position where the parser
    // stopped.
    smf_rewind(smf);
    smf_event_t* e;
    while ((e = smf_get_next_event(smf)) != nullptr) {
        // A message logged while stepping through the events ends the loop; the check after it
        // reports the reason.
        if (!log.first.empty())
            break;
        MidiEvent ev;
        // Needed for the overflow check below; time_midi_events later replaces it.
        ev.seconds = e->time_seconds;
        ev.pulses = e->time_pulses;
        // libsmf counts tracks from 1, MidiEvent from 0.
        ev.track = e->track_number - 1;
        ev.bytes.assign(e->midi_buffer, e->midi_buffer + e->midi_buffer_length);
        if (ev.bytes.empty())
            continue;
        // Events come out in time order, so a time that runs backwards, is negative or is not
        // finite shows that the sums went wrong.
        if (!std::isfinite(ev.seconds) || ev.seconds < 0 || ev.pulses < 0 ||
            (!file.events.empty() && ev.seconds < file.events.back().seconds)) {
            error = "event times overflow (a delta time too large?) in track " + std::to_string(ev.track + 1);
            return false;
        }
        if (!check_meta_type(ev, error))
            return false;
        file.events.push_back(std::move(ev));
    }
    if (!log.first.empty()) {
        error = "not a usable MIDI file: " + log.first;
        return false;
    }
    // The times through our own tempo map, which the page's import shares.
    return time_midi_events(file, error);
}

bool encode_midi(const MidiOutput& output, std::vector<uint8_t>& bytes, std::string& error)
{
    LogCapture log;
    smf_t* smf = smf_new();
    if (!smf) {
        error = "libsmf cannot make a file";
        return false;
    }
    struct Deleter {
        smf_t* s;
        ~Deleter() { smf_delete(s); }
    } deleter{smf};
    if (smf_set_format(smf, output.format) || smf_set_ppqn(smf, output.ppqn)) {
        error = "libsmf refuses format " + std::to_string(output.format);
        return false;
    }
    for (const auto& events : output.tracks) {
        smf_track_t* track = smf_track_new();
        // Once added, the track belongs to `smf`, and the deleter frees it on the early returns
        // too.
        smf_add_track(smf, track);
        for (const MidiTrackEvent& m : events) {
            smf_event_t* e = smf_event_new_from_pointer(const_cast<uint8_t*>(m.bytes.data()), int(m.bytes.size()));
            if (!e) {
                error = "libsmf refuses an event: " + log.first;
                return false;
            }
            smf_track_add_event_pulses(track, e, int(m.pulses));
        }
    }
    // libsmf writes only to a named file: a scratch file, read back.
    std::string scratch = (std::filesystem::temp_directory_path() / "sdtool-midi-XXXXXX").string();
    // mkstemp writes the chosen name over the XXXXXX, so it needs the string's own writable
    // characters.
    char* path = scratch.data();
    const int fd = mkstemp(path);
    if (fd < 0) {
        error = "cannot make a scratch file for libsmf";
        return false;
    }
    // mkstemp has created the file, which reserves the name; libsmf opens it again by that name.
    close(fd);
    const int saved = smf_save(smf, path);
    std::ifstream in(path, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // Removed before the result is judged, so a failed save leaves no scratch file either.
    std::remove(path);
    if (saved != 0 || !log.first.empty() || bytes.empty()) {
        error = "libsmf cannot write the file: " + (log.first.empty() ? std::string("unknown reason") : log.first);
        return false;
    }
    return true;
}

}  // namespace midi
