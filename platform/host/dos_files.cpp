#include "platform/host/dos_files.h"

#include <dirent.h>
#include <strings.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <map>
#include <set>
#include <vector>

#include "platform/host/dos_fault_hook.h"
#include "platform/host/sim_memory.h"
#include "platform/platform.h"

namespace host {
namespace {

constexpr int kHandlesPerProcess = 20;
constexpr int kFirstFileHandle = 5;
constexpr uint8_t kReadOnly = 0x01, kHidden = 0x02, kSystem = 0x04, kVolume = 0x08, kDirectory = 0x10,
                  kArchive = 0x20;

struct DirEntry {
    std::string dos_name;
    std::string host_name;
};

// A search as find first started it: the directory's matching entries as
// they stood then, and the next one to look at. As DOS walks the
// directory's slots, an entry deleted since is skipped when it comes up
// and no other entry moves; a file made since is not among them.
struct Search {
    std::string dir;
    std::vector<DirEntry> entries;
    size_t next = 0;
};
// The searches kept at once: each find first starts one, the oldest goes.
constexpr size_t kSearchesKept = 16;

struct FileState {
    std::array<std::string, 26> roots;
    std::array<std::string, 26> current_dirs;  // DOS components joined by '\', no leading one
    int current_drive = 2;                     // C
    std::map<uint16_t, std::array<int, kHandlesPerProcess>> handles;
    std::map<std::string, uint8_t> marked;
    // Directory searches, by the number find first wrote into the record.
    std::map<uint16_t, Search> searches;
    uint16_t next_search = 0;
    uint8_t* search_record = nullptr;
    DosError error = DosError::none;
    ConsoleSink sink;
    KeySource keys;
};

FileState& files()
{
    static FileState s;
    return s;
}

bool fail(DosError e)
{
    files().error = e;
    return false;
}

int drive_index(char letter)
{
    if (letter >= 'a' && letter <= 'z')
        return letter - 'a';
    if (letter >= 'A' && letter <= 'Z')
        return letter - 'A';
    return -1;
}

char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool allowed_name_char(unsigned char c)
{
    if (c < 0x21 || c == 0x7F)
        return false;
    return !std::strchr("\"*+,./:;<=>?[\\]|", c);
}

// "BASE.EXT" in upper case, or "BASE" without an extension.
std::string join_83(const std::string& base, const std::string& ext)
{
    std::string out;
    for (char c : base)
        out += upper(c);
    if (!ext.empty()) {
        out += '.';
        for (char c : ext)
            out += upper(c);
    }
    return out;
}

// A host directory entry's name as DOS shows it, or false when the entry
// has no valid 8.3 name.
bool dos_name_of_host_entry(const std::string& name, std::string& out)
{
    const size_t dot = name.find('.');
    const std::string base = name.substr(0, dot);
    const std::string ext = dot == std::string::npos ? "" : name.substr(dot + 1);
    if (base.empty() || base.size() > 8 || ext.size() > 3 || (dot != std::string::npos && ext.empty()))
        return false;
    for (unsigned char c : base + ext) {
        if (!allowed_name_char(c))
            return false;
    }
    out = join_83(base, ext);
    return true;
}

// A component typed by a program, normalised: upper case, cut to 8.3.
// Wildcards are allowed only where `wildcards` is set.
bool normalise_component(const std::string& in, bool wildcards, std::string& out)
{
    if (in == "." || in == "..") {
        out = in;
        return true;
    }
    const size_t dot = in.find('.');
    std::string base = in.substr(0, dot);
    std::string ext = dot == std::string::npos ? "" : in.substr(dot + 1);
    if (base.empty() || ext.find('.') != std::string::npos)
        return false;
    base = base.substr(0, 8);
    ext = ext.substr(0, 3);
    for (unsigned char c : base + ext) {
        const bool wild = c == '*' || c == '?';
        if (!(allowed_name_char(c) || (wildcards && wild)))
            return false;
    }
    out = join_83(base, ext);
    return true;
}

// A FIFO, a socket or a device node has no place in a DOS directory (and
// opening a FIFO would wait for a writer): such an entry, or a link to
// one, is invisible. A link whose target is missing stays visible, as a
// file whose data cannot be reached.
bool special_file(const std::string& host_dir, const dirent& e)
{
    unsigned char type = e.d_type;
    if (type == DT_LNK || type == DT_UNKNOWN) {
        struct stat st {};
        if (stat((host_dir + "/" + e.d_name).c_str(), &st) != 0)
            return false;
        type = S_ISREG(st.st_mode) ? DT_REG : S_ISDIR(st.st_mode) ? DT_DIR : DT_FIFO;
    }
    return type != DT_REG && type != DT_DIR;
}

// The entries of a host directory that DOS can see, in byte order of their
// host names, one per DOS name.
std::vector<DirEntry> list_directory(const std::string& host_dir)
{
    std::vector<std::string> names;
    if (DIR* d = opendir(host_dir.c_str())) {
        while (dirent* e = readdir(d)) {
            if (!special_file(host_dir, *e))
                names.emplace_back(e->d_name);
        }
        closedir(d);
    }
    std::sort(names.begin(), names.end());
    std::vector<DirEntry> out;
    std::set<std::string> seen;
    for (const auto& n : names) {
        std::string dos;
        if (!dos_name_of_host_entry(n, dos))
            continue;
        if (seen.insert(dos).second)
            out.push_back({dos, n});
    }
    return out;
}

// The host name of the entry DOS sees as `dos_name` (a valid 8.3 name in
// upper case): of the entries that differ from it only in case, the first
// in byte order. One pass over the directory, without listing it.
bool host_name_of(const std::string& host_dir, const std::string& dos_name, std::string& host_name)
{
    DIR* d = opendir(host_dir.c_str());
    if (!d)
        return false;
    bool found = false;
    while (dirent* e = readdir(d)) {
        if (strcasecmp(e->d_name, dos_name.c_str()) != 0 || special_file(host_dir, *e))
            continue;
        if (!found || std::strcmp(e->d_name, host_name.c_str()) < 0)
            host_name = e->d_name;
        found = true;
    }
    closedir(d);
    return found;
}

bool is_directory(const std::string& p)
{
    struct stat st {};
    return stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool exists(const std::string& p)
{
    struct stat st {};
    return stat(p.c_str(), &st) == 0;
}

std::vector<std::string> split_components(const std::string& path)
{
    std::vector<std::string> parts;
    std::string cur;
    for (char c : path) {
        if (c == '\\' || c == '/') {
            if (!cur.empty())
                parts.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    if (!cur.empty())
        parts.push_back(cur);
    return parts;
}

// Splits a DOS path into its drive and its absolute list of components,
// with "." and ".." applied. The last component is left as typed (it may
// hold wildcards); the others are normalised.
bool absolute_components(const char* dos_path, int& drive, std::vector<std::string>& comps, std::string& last,
                         bool wildcards)
{
    FileState& s = files();
    std::string path = dos_path;
    drive = s.current_drive;
    if (path.size() >= 2 && path[1] == ':') {
        drive = drive_index(path[0]);
        if (drive < 0)
            return fail(DosError::invalid_drive);
        path = path.substr(2);
    }
    if (s.roots[drive].empty())
        return fail(DosError::invalid_drive);
    comps.clear();
    const bool from_root = !path.empty() && (path[0] == '\\' || path[0] == '/');
    if (!from_root)
        comps = split_components(s.current_dirs[drive]);
    std::vector<std::string> typed = split_components(path);
    last.clear();
    if (!typed.empty() && typed.back() != "." && typed.back() != "..") {
        if (!normalise_component(typed.back(), wildcards, last))
            return fail(DosError::path_not_found);
        typed.pop_back();
    }
    for (const auto& t : typed) {
        std::string n;
        if (!normalise_component(t, false, n))
            return fail(DosError::path_not_found);
        if (n == ".")
            continue;
        if (n == "..") {
            if (comps.empty())
                return fail(DosError::path_not_found);
            comps.pop_back();
            continue;
        }
        comps.push_back(n);
    }
    return true;
}

// Walks DOS components down from a host directory, case-insensitively.
bool walk(std::string host, const std::vector<std::string>& comps, std::string& out)
{
    for (const auto& c : comps) {
        std::string found;
        if (!host_name_of(host, c, found) || !is_directory(host + "/" + found))
            return fail(DosError::path_not_found);
        host += "/" + found;
    }
    out = host;
    return true;
}

// Resolves the directory part of a path and returns the typed last name.
bool resolve_parent(const char* dos_path, bool wildcards, std::string& host_dir, std::string& last)
{
    int drive = 0;
    std::vector<std::string> comps;
    if (!absolute_components(dos_path, drive, comps, last, wildcards))
        return false;
    return walk(files().roots[drive], comps, host_dir);
}

bool find_in(const std::string& host_dir, const std::string& dos_name, std::string& host_path)
{
    std::string name;
    if (!host_name_of(host_dir, dos_name, name))
        return false;
    host_path = host_dir + "/" + name;
    return true;
}

std::array<int, kHandlesPerProcess>& table_of(uint16_t psp)
{
    auto [it, fresh] = files().handles.try_emplace(psp);
    if (fresh)
        it->second.fill(-1);
    return it->second;
}

int host_fd(uint16_t handle)
{
    if (handle < kFirstFileHandle || handle >= kHandlesPerProcess)
        return -1;
    return table_of(platform::dos_get_psp())[handle];
}

bool new_handle(int fd, uint16_t& handle)
{
    auto& t = table_of(platform::dos_get_psp());
    for (int h = kFirstFileHandle; h < kHandlesPerProcess; ++h) {
        if (t[h] < 0) {
            t[h] = fd;
            handle = static_cast<uint16_t>(h);
            return true;
        }
    }
    ::close(fd);
    return fail(DosError::too_many_open_files);
}

// The 11-character template of an 8.3 name or pattern: name and extension
// padded with blanks, '*' filling the rest of its field with '?'.
std::string fcb_template(const std::string& name)
{
    std::string out(11, ' ');
    const size_t dot = name.find('.');
    const std::string base = name.substr(0, dot);
    const std::string ext = dot == std::string::npos ? "" : name.substr(dot + 1);
    auto fill = [&](const std::string& part, size_t at, size_t width) {
        for (size_t i = 0; i < part.size() && i < width; ++i) {
            if (part[i] == '*') {
                for (size_t j = i; j < width; ++j)
                    out[at + j] = '?';
                return;
            }
            out[at + i] = part[i];
        }
    };
    fill(base, 0, 8);
    fill(ext, 8, 3);
    return out;
}

bool template_matches(const uint8_t* tmpl, const std::string& name)
{
    const std::string t = fcb_template(name);
    for (size_t i = 0; i < 11; ++i) {
        if (tmpl[i] != '?' && tmpl[i] != static_cast<uint8_t>(t[i]))
            return false;
    }
    return true;
}

void put16(uint8_t* p, uint16_t v)
{
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

uint16_t get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

// Record layout, reserved part: 0 drive (1 = A), 1..11 template, 12 search
// attributes, 13..14 the number of the search.
bool search_from(uint8_t* rec)
{
    FileState& s = files();
    const auto found = s.searches.find(get16(rec + 13));
    if (found == s.searches.end())
        return fail(DosError::no_more_files);
    Search& search = found->second;
    const uint8_t wanted = rec[12];
    while (search.next < search.entries.size()) {
        const DirEntry& entry = search.entries[search.next++];
        const std::string path = search.dir + "/" + entry.host_name;
        struct stat link {};
        if (lstat(path.c_str(), &link) != 0)
            continue;  // deleted since the search began
        struct stat st {};
        stat(path.c_str(), &st);
        const uint8_t attr = host_attributes(path);
        if (attr & kVolume)
            continue;  // no volume labels among files
        if (attr & (kHidden | kSystem | kDirectory) & ~wanted)
            continue;
        std::tm tm{};
        localtime_r(&st.st_mtime, &tm);
        const int year = tm.tm_year + 1900 < 1980 ? 0 : tm.tm_year + 1900 - 1980;
        rec[21] = attr;
        put16(rec + 22, static_cast<uint16_t>(tm.tm_hour << 11 | tm.tm_min << 5 | tm.tm_sec / 2));
        put16(rec + 24, static_cast<uint16_t>(year << 9 | (tm.tm_mon + 1) << 5 | tm.tm_mday));
        const uint32_t size = (attr & kDirectory) ? 0 : static_cast<uint32_t>(st.st_size);
        for (int b = 0; b < 4; ++b)
            rec[26 + b] = static_cast<uint8_t>(size >> (8 * b));
        std::memset(rec + 30, 0, 13);
        std::memcpy(rec + 30, entry.dos_name.data(), entry.dos_name.size());
        return true;
    }
    return fail(DosError::no_more_files);
}

// Starts a search of `dir` for the names that match the record's template.
void start_search(uint8_t* rec, const std::string& dir)
{
    FileState& s = files();
    Search search{dir, {}, 0};
    for (DirEntry& e : list_directory(dir)) {
        if (template_matches(rec + 1, e.dos_name))
            search.entries.push_back(std::move(e));
    }
    const uint16_t number = s.next_search++;
    s.searches.insert_or_assign(number, std::move(search));
    // The numbers wrap: the oldest search is the one just after this one.
    if (s.searches.size() > kSearchesKept)
        s.searches.erase(static_cast<uint16_t>(number - kSearchesKept));
    put16(rec + 13, number);
}

void default_sink(uint8_t c)
{
    std::fputc(c, stdout);
    std::fflush(stdout);
}

uint8_t default_key()
{
    const int c = std::fgetc(stdin);
    return c == EOF ? 0x1A : static_cast<uint8_t>(c);
}

}  // namespace

void reset_files()
{
    FileState& s = files();
    for (auto& [psp, t] : s.handles) {
        for (int& fd : t) {
            if (fd >= 0)
                ::close(fd);
        }
    }
    s = FileState{};
}

bool set_drive_root(char letter, const std::string& host_dir)
{
    const int d = drive_index(letter);
    if (d < 0)
        return false;
    files().roots[d] = host_dir;
    files().current_dirs[d].clear();
    return true;
}

bool set_current_drive(char letter)
{
    const int d = drive_index(letter);
    if (d < 0 || files().roots[d].empty())
        return fail(DosError::invalid_drive);
    files().current_drive = d;
    return true;
}

char current_drive() { return static_cast<char>('A' + files().current_drive); }

bool set_current_directory(char letter, const std::string& dos_dir)
{
    const int d = drive_index(letter);
    if (d < 0 || files().roots[d].empty())
        return fail(DosError::invalid_drive);
    const std::string path = std::string(1, static_cast<char>('A' + d)) + ":" + dos_dir;
    int drive = 0;
    std::vector<std::string> comps;
    std::string last, host_dir;
    if (!absolute_components(path.c_str(), drive, comps, last, false))
        return false;
    if (!last.empty())
        comps.push_back(last);
    if (!walk(files().roots[d], comps, host_dir))
        return false;
    std::string joined;
    for (const auto& c : comps)
        joined += (joined.empty() ? "" : "\\") + c;
    files().current_dirs[d] = joined;
    return true;
}

std::string current_directory(char letter)
{
    const int d = drive_index(letter);
    return d < 0 ? std::string() : "\\" + files().current_dirs[d];
}

bool resolve_path(const char* dos_path, bool must_exist, std::string& host_path)
{
    std::string dir, last;
    if (!resolve_parent(dos_path, false, dir, last))
        return false;
    if (last.empty()) {
        host_path = dir;
        return true;
    }
    if (find_in(dir, last, host_path))
        return true;
    if (must_exist)
        return fail(DosError::file_not_found);
    host_path = dir + "/" + last;
    return true;
}

void mark_attributes(const std::string& host_path, uint8_t attributes) { files().marked[host_path] = attributes; }

uint8_t host_attributes(const std::string& host_path)
{
    struct stat st {};
    if (stat(host_path.c_str(), &st) != 0)
        return 0;
    uint8_t attr = S_ISDIR(st.st_mode) ? kDirectory : kArchive;
    if (!S_ISDIR(st.st_mode) && !(st.st_mode & S_IWUSR))
        attr |= kReadOnly;
    char text[16] = {};
    const ssize_t n = getxattr(host_path.c_str(), "user.dos.attributes", text, sizeof text - 1);
    if (n > 0)
        attr |= static_cast<uint8_t>(std::strtoul(text, nullptr, 0) & (kReadOnly | kHidden | kSystem | kVolume));
    if (auto it = files().marked.find(host_path); it != files().marked.end())
        attr |= it->second;
    return attr;
}

DosError last_error() { return files().error; }

void set_console_sink(ConsoleSink sink) { files().sink = std::move(sink); }
void set_key_source(KeySource source) { files().keys = std::move(source); }

int end_of_process_files(uint16_t psp)
{
    auto it = files().handles.find(psp);
    if (it == files().handles.end())
        return 0;
    int closed = 0;
    for (int& fd : it->second) {
        if (fd >= 0) {
            ::close(fd);
            fd = -1;
            ++closed;
        }
    }
    files().handles.erase(it);
    return closed;
}

int open_file_count(uint16_t psp)
{
    auto it = files().handles.find(psp);
    if (it == files().handles.end())
        return 0;
    return static_cast<int>(std::count_if(it->second.begin(), it->second.end(), [](int fd) { return fd >= 0; }));
}

}  // namespace host

namespace platform {

using host::DosError;
using host::fail;
using host::files;

bool dos_open(const char* path, uint8_t mode, uint16_t& handle)
{
    if (host::dos_call_fails(host::DosService::open))
        return fail(DosError::access_denied);
    const uint8_t access = mode & 0x07;
    if (access > 2)
        return fail(DosError::invalid_access);
    std::string host_path;
    if (!host::resolve_path(path, true, host_path))
        return false;
    const uint8_t attr = host::host_attributes(host_path);
    if ((attr & (host::kDirectory | host::kVolume)) || (access != 0 && (attr & host::kReadOnly)))
        return fail(DosError::access_denied);
    const int flags = access == 0 ? O_RDONLY : access == 1 ? O_WRONLY : O_RDWR;
    const int fd = ::open(host_path.c_str(), flags);
    if (fd < 0)
        return fail(DosError::access_denied);
    return host::new_handle(fd, handle);
}

bool dos_create(const char* path, uint16_t attributes, uint16_t& handle)
{
    if (host::dos_call_fails(host::DosService::create))
        return fail(DosError::access_denied);
    std::string host_path;
    if (!host::resolve_path(path, false, host_path))
        return false;
    if (host::exists(host_path) && (host::host_attributes(host_path) & (host::kDirectory | host::kReadOnly)))
        return fail(DosError::access_denied);
    const int fd = ::open(host_path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
    if (fd < 0)
        return fail(DosError::access_denied);
    // The handle stays writable; the file is read-only from now on.
    if (attributes & host::kReadOnly)
        ::fchmod(fd, 0444);
    if (attributes & (host::kHidden | host::kSystem))
        host::mark_attributes(host_path, static_cast<uint8_t>(attributes & (host::kHidden | host::kSystem)));
    return host::new_handle(fd, handle);
}

bool dos_read(uint16_t handle, FarPtr buffer, uint16_t count, uint16_t& done)
{
    done = 0;
    if (host::dos_call_fails(host::DosService::read, count))
        return fail(DosError::access_denied);
    if (handle == 0) {  // standard input: keys
        for (; done < count; ++done)
            far_write8({static_cast<uint16_t>(buffer.offset + done), buffer.segment}, dos_read_key());
        return true;
    }
    const int fd = host::host_fd(handle);
    if (fd < 0)
        return fail(DosError::invalid_handle);
    std::vector<uint8_t> tmp(count);
    size_t got = 0;
    while (got < count) {
        const ssize_t n = ::read(fd, tmp.data() + got, count - got);
        if (n < 0)
            return fail(DosError::access_denied);
        if (n == 0)
            break;
        got += static_cast<size_t>(n);
    }
    host::copy_to_memory(buffer, tmp.data(), got);
    done = static_cast<uint16_t>(got);
    return true;
}

bool dos_write(uint16_t handle, FarPtr buffer, uint16_t count, uint16_t& done)
{
    done = 0;
    if (host::dos_call_fails(host::DosService::write, count))
        return fail(DosError::access_denied);
    std::vector<uint8_t> tmp(count);
    host::copy_from_memory(tmp.data(), buffer, count);
    if (handle >= 1 && handle <= 4) {  // standard output and the other devices
        if (handle <= 2) {
            for (uint8_t c : tmp)
                dos_write_char(c);
        }
        done = count;
        return true;
    }
    const int fd = host::host_fd(handle);
    if (fd < 0)
        return fail(DosError::invalid_handle);
    if (count == 0) {  // a write of 0 bytes sets the file's end at the position
        const off_t at = ::lseek(fd, 0, SEEK_CUR);
        if (at < 0 || ::ftruncate(fd, at) != 0)
            return fail(DosError::access_denied);
        return true;
    }
    size_t put = 0;
    while (put < count) {
        const ssize_t n = ::write(fd, tmp.data() + put, count - put);
        if (n <= 0)
            return fail(DosError::access_denied);
        put += static_cast<size_t>(n);
    }
    done = static_cast<uint16_t>(put);
    return true;
}

bool dos_seek(uint16_t handle, uint8_t origin, int32_t offset, uint32_t& position)
{
    const int fd = host::host_fd(handle);
    if (fd < 0)
        return fail(DosError::invalid_handle);
    if (origin > 2)
        return fail(DosError::invalid_access);
    const int whence = origin == 0 ? SEEK_SET : origin == 1 ? SEEK_CUR : SEEK_END;
    const off_t at = ::lseek(fd, offset, whence);
    if (at < 0 || at > 0xFFFFFFFF)
        return fail(DosError::invalid_access);
    position = static_cast<uint32_t>(at);
    return true;
}

bool dos_close(uint16_t handle)
{
    if (host::dos_call_fails(host::DosService::close))
        return fail(DosError::invalid_handle);
    const int fd = host::host_fd(handle);
    if (fd < 0)
        return fail(DosError::invalid_handle);
    ::close(fd);
    host::table_of(dos_get_psp())[handle] = -1;
    return true;
}

bool dos_make_directory(const char* path)
{
    if (host::dos_call_fails(host::DosService::make_directory))
        return fail(DosError::access_denied);
    std::string dir, last, existing;
    if (!host::resolve_parent(path, false, dir, last))
        return false;
    if (last.empty() || last == "." || last == ".." || host::find_in(dir, last, existing))
        return fail(DosError::access_denied);
    if (::mkdir((dir + "/" + last).c_str(), 0755) != 0)
        return fail(DosError::access_denied);
    return true;
}

void dos_set_search_record(uint8_t* record) { files().search_record = record; }

bool dos_find_first(const char* pattern, uint16_t attributes)
{
    if (host::dos_call_fails(host::DosService::find_first))
        return fail(DosError::no_more_files);
    uint8_t* rec = files().search_record;
    if (!rec)
        return fail(DosError::no_more_files);
    std::string dir, last;
    if (!host::resolve_parent(pattern, true, dir, last))
        return false;
    if (last.empty())
        return fail(DosError::no_more_files);
    std::memset(rec, 0, kSearchRecordSize);
    const std::string tmpl = host::fcb_template(last);
    std::memcpy(rec + 1, tmpl.data(), 11);
    rec[12] = static_cast<uint8_t>(attributes);
    host::start_search(rec, dir);
    if (!host::search_from(rec)) {
        host::files().error = DosError::file_not_found;
        return false;
    }
    return true;
}

bool dos_find_next()
{
    if (host::dos_call_fails(host::DosService::find_next))
        return fail(DosError::no_more_files);
    uint8_t* rec = files().search_record;
    if (!rec)
        return fail(DosError::no_more_files);
    return host::search_from(rec);
}

void dos_write_char(uint8_t c)
{
    if (files().sink)
        files().sink(c);
    else
        host::default_sink(c);
}

uint8_t dos_read_key() { return files().keys ? files().keys() : host::default_key(); }

}  // namespace platform
