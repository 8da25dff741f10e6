// reference_diff [NAME [SHIFT [FROM COUNT]]]: our render of the die
// reference logs against the die, one line a log (first difference, share
// of equal samples, signal to error), with our output read SHIFT samples
// later; with FROM and COUNT also those samples side by side.
#include <cstdio>
#include <cstdlib>

#include "tests/opl2/die_reference.h"

int main(int argc, char** argv)
{
    using namespace reference;
    const long shift = argc > 2 ? std::atol(argv[2]) : 0;
    int identical = 0, total = 0;
    for (const std::string& name : reference_names()) {
        if (argc > 1 && std::string(argv[1]) != "all" && name != argv[1])
            continue;
        const auto die = read_wav_gz(kReferenceDir / (name + ".die.wav.gz"));
        const auto ours = render_log(kReferenceDir / (name + ".log"));
        const Comparison c = compare(die, ours, shift);
        ++total;
        identical += c.first == die.size();
        std::printf("%-14s first %7zu  equal %7.3f%%  snr %6.1f dB%s\n", name.c_str(), c.first, 100 * c.equal_share,
                    c.snr_db, ours.size() == die.size() ? "" : "  (length differs)");
        if (argc > 4) {
            const long from = std::atol(argv[3]), count = std::atol(argv[4]);
            for (long i = from; i < from + count && i < long(die.size()); ++i) {
                const long j = i + shift;
                const int o = j >= 0 && j < long(ours.size()) ? ours[size_t(j)] : 0;
                std::printf("  %7ld die %6d ours %6d%s\n", i, die[size_t(i)], o, o == die[size_t(i)] ? "" : "  *");
            }
        }
    }
    std::printf("%d of %d identical\n", identical, total);
}
