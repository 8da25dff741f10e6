// sdtool render as a process: how long it takes to start, against programs
// that do nothing, the shared objects it loads, and its peak memory for
// short and long renders of piece 1, with and without the capture files
// (--dro, --vgm, --log); the peak stays flat in the length of the render
// when nothing keeps the register writes.
//
//   bench_render [RUNS] [LONG_SECONDS] [SDTOOL]
//
// (default 200 runs, 3600 s, the sdtool of this build; another sdtool, an
// older build, say, gives the figures to compare).
//
// Wall times are the median and the fastest of RUNS starts (a busy machine
// moves the median, much less the fastest); CPU is the median of user plus
// system time.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

struct Outcome {
    double wall_ms = 0;
    double cpu_ms = 0;
    long peak_kb = 0;
    std::string output;  // standard output, when asked for
};

// Runs `args` with standard output to /dev/null (or into `output`) and
// waits for it; exits the bench when the command fails.
Outcome run(const std::vector<std::string>& args, const std::vector<std::string>& env = {}, bool keep_output = false)
{
    int out_pipe[2] = {-1, -1};
    if (keep_output && pipe(out_pipe) != 0)
        std::exit(1);
    std::fflush(stdout);  // or the child would write it again
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        const int out = keep_output ? out_pipe[1] : open("/dev/null", O_WRONLY);
        if (out < 0 || dup2(out, STDOUT_FILENO) < 0)
            _exit(127);
        if (keep_output)
            close(out_pipe[0]);
        for (const auto& e : env)
            putenv(const_cast<char*>(e.c_str()));
        std::vector<char*> argv;
        for (const auto& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    Outcome o;
    if (keep_output) {
        close(out_pipe[1]);
        char buffer[4096];
        for (ssize_t n; (n = read(out_pipe[0], buffer, sizeof buffer)) > 0;)
            o.output.append(buffer, size_t(n));
        close(out_pipe[0]);
    }
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    o.wall_ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    o.cpu_ms = (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
               (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
    o.peak_kb = usage.ru_maxrss;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "bench_render: '%s' failed\n", args[0].c_str());
        std::exit(1);
    }
    return o;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

struct StartTimes {
    double wall_median, wall_fastest, cpu_median;
};

StartTimes start_times(const std::vector<std::string>& args, int runs)
{
    std::vector<double> wall, cpu;
    for (int i = 0; i < runs; ++i) {
        const Outcome o = run(args);
        wall.push_back(o.wall_ms);
        cpu.push_back(o.cpu_ms);
    }
    return {median(wall), *std::min_element(wall.begin(), wall.end()), median(cpu)};
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && std::string(argv[1]) == "--nothing")
        return 0;  // the do-nothing C++ program
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 200;
    const double long_seconds = argc > 2 ? std::atof(argv[2]) : 3600;
    const std::string sdtool = argc > 3 ? argv[3] : SDTOOL_PATH;
    const auto dir = std::filesystem::temp_directory_path() / ("bench_render_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const std::string wav = (dir / "out.wav").string();

    double load = 0;
    if (std::FILE* f = std::fopen("/proc/loadavg", "r")) {
        if (std::fscanf(f, "%lf", &load) != 1)
            load = 0;
        std::fclose(f);
    }
    std::printf("start-up, %d runs each (load average %.1f on %ld cores)\n", runs, load, sysconf(_SC_NPROCESSORS_ONLN));
    std::printf("  %-58s %8s %8s %8s\n", "", "median", "fastest", "CPU");
    const struct {
        const char* what;
        std::vector<std::string> args;
    } starts[] = {
        {"a do-nothing C program (/bin/true)", {"/bin/true"}},
        {"a do-nothing C++ program (bench_render --nothing)", {"/proc/self/exe", "--nothing"}},
        {"sdtool --help", {sdtool, "--help"}},
        {"sdtool render --song 1 --seconds 0.01 -o out.wav", {sdtool, "render", "--song", "1", "--seconds", "0.01", "-o", wav}},
    };
    std::vector<StartTimes> times;
    for (const auto& s : starts) {
        std::vector<std::string> args = s.args;
        if (args[0] == "/proc/self/exe")
            args[0] = std::filesystem::read_symlink("/proc/self/exe").string();
        times.push_back(start_times(args, runs));
        std::printf("  %-58s %5.2f ms %5.2f ms %5.2f ms\n", s.what, times.back().wall_median, times.back().wall_fastest,
                    times.back().cpu_median);
    }
    std::printf("  %-58s %5.2f ms %5.2f ms %5.2f ms\n", "render, net of the do-nothing C++ program",
                times[3].wall_median - times[1].wall_median, times[3].wall_fastest - times[1].wall_fastest,
                times[3].cpu_median - times[1].cpu_median);

    const Outcome listed = run({sdtool, "render", "--song", "1", "--seconds", "0.01", "-o", wav},
                               {"LD_TRACE_LOADED_OBJECTS=1"}, true);
    std::printf("shared objects sdtool loads at start (the vDSO and the loader too): %ld\n",
                long(std::count(listed.output.begin(), listed.output.end(), '\n')));

    std::printf("peak memory of sdtool render --song 1 -o out.wav\n");
    const std::string dro = (dir / "out.dro").string(), vgm = (dir / "out.vgm").string(),
                      log = (dir / "out.log").string();
    for (const bool captures : {false, true}) {
        for (const double seconds : {60.0, long_seconds}) {
            std::vector<std::string> args = {sdtool, "render", "--song", "1", "--seconds", std::to_string(seconds), "-o", wav};
            if (captures)
                args.insert(args.end(), {"--dro", dro, "--vgm", vgm, "--log", log});
            const Outcome o = run(args);
            std::printf("  %6.0f s%-28s %7ld KB  (%.1f s)\n", seconds, captures ? ", with --dro --vgm --log" : "",
                        o.peak_kb, o.wall_ms / 1e3);
        }
    }
    std::filesystem::remove_all(dir);
    return 0;
}
