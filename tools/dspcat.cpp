// dspcat: reads vector files (binary or text, any number of vectors each,
// "-" for the standard input) and writes the vectors in the form asked for,
// or one summary line per vector.  Exit status 0 on success, 1 when a file
// cannot be opened or read or the output cannot be written, 2 on bad usage.
#include <getopt.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "dsp/verira.h"

namespace {

// Copies vectors from any number of inputs to one output. main turns the options into an Options,
// refuses an output that is also an input, opens the output once and hands each name to cat_file,
// which reads and writes one vector at a time. An input that cannot be read costs only the rest of
// that file, and the next one is still copied. A failed write ends the whole run through the
// write_failed flag. Messages go to standard error, so the output holds nothing but vectors or
// summary lines.
const char kUsage[] =
    "Usage: dspcat [OPTION]... [FILE]...\n"
    "Read vector files (binary or text, several vectors per file) and write\n"
    "their vectors in one form.  With no FILE, or when FILE is -, read the\n"
    "standard input.\n"
    "\n"
    "  -f, --format=FORM   output form: text (default), binary or display\n"
    "  -o, --output=FILE   write to FILE instead of the standard output\n"
    "  -s, --summary       print one line per vector: points, complex, delta,\n"
    "                      min, max and mean, instead of the vector\n"
    "  -H, --no-header     write the samples without the header\n"
    "  -S, --no-samples    write the header without the samples\n"
    "  -h, --help          show this help and exit\n"
    "\n"
    "Exit status: 0 on success, 1 on a file that cannot be read or an output\n"
    "that cannot be written, 2 on bad usage.\n";

// Frees the record on every way out of a function. Copying is ruled out because two copies would
// destroy the same storage.
struct Vec {
    dsp_vec v;
    Vec() { dsp_init(&v); }
    ~Vec() { dsp_destroy(&v); }
    Vec(const Vec &) = delete;
    Vec &operator=(const Vec &) = delete;
};

// One value of a one-point statistic: "x" or "re,im".
std::string value_text(int32_t (*stat)(const dsp_vec *, dsp_vec *), const dsp_vec *in) {
    Vec out;
    // A statistic that fails or yields no point prints as "?", so the summary line keeps its form.
    if (stat(in, &out.v) < 0 || out.v.points < 1) return "?";
    // A number in %.10g takes at most 17 characters, as in -1.234567891e-308, so a pair with its
    // comma needs 35 and the terminator.
    char buf[64];
    if (out.v.complex)
        std::snprintf(buf, sizeof buf, "%.10g,%.10g", out.v.data[0], out.v.data[1]);
    else
        std::snprintf(buf, sizeof buf, "%.10g", out.v.data[0]);
    return buf;
}

bool write_summary(FILE *out, const char *name, long index, const dsp_vec *v) {
    int n = std::fprintf(out, "%s: vector %ld: points %d, %s, delta %.10g", name, index, v->points,
                         v->complex ? "complex" : "real", v->delta);
    // An empty vector has no minimum, maximum or mean, so its line ends after delta. A negative n
    // from either print skips what follows and makes the function return false.
    if (n >= 0 && v->points > 0) {
        n = std::fprintf(out, ", min %s, max %s, mean %s", value_text(dsps_min, v).c_str(),
                         value_text(dsps_max, v).c_str(), value_text(dsps_mean, v).c_str());
    }
    return n >= 0 && std::fputc('\n', out) != EOF;
}

// form and omit are kept apart and joined only when writing, so -H before -f works the same as
// after it. output points into argv and is not owned.
struct Options {
    int32_t form = DSP_FILE_TEXT;
    int32_t omit = 0;
    bool summary = false;
    const char *output = "-";
};

// Copies every vector of one file; false after reporting an error.
bool cat_file(const char *name, const Options &opt, FILE *out, bool &write_failed) {
    FILE *in = dspf_fopen(name, "rb");
    if (!in) {
        std::fprintf(stderr, "dspcat: %s: cannot open: %s\n", name, std::strerror(errno));
        return false;
    }
    const char *shown = std::strcmp(name, "-") == 0 ? "(standard input)" : name;
    // One record serves all vectors of the file and is released when the function returns.
    Vec v;
    bool ok = true;
    for (long index = 1;; ++index) {
        // A positive result is a vector, 0 the end of the file and a negative one an error.
        // Vectors before a bad one have already been written by then.
        const int32_t rc = dspf_fread(&v.v, in);
        if (rc == 0) break;
        if (rc < 0) {
            // Only a real read error leaves a useful errno; malformed data gets a message of its
            // own.
            if (std::ferror(in))
                std::fprintf(stderr, "dspcat: %s: vector %ld: read error: %s\n", shown, index, std::strerror(errno));
            else
                std::fprintf(stderr,
                             "dspcat: %s: vector %ld: not a valid vector (bad format, short file or count out of "
                             "range)\n",
                             shown, index);
            ok = false;
            break;
        }
        // A summary ignores both the form and the omit flags.
        const bool written =
            opt.summary ? write_summary(out, shown, index, &v.v) : dspf_fwrite2(&v.v, out, opt.form | opt.omit) == 0;
        if (!written) {
            // Reported by main and not here, so that the message appears once, along with errors
            // that show up only when the output is flushed.
            write_failed = true;
            ok = false;
            break;
        }
    }
    dspf_fclose(in);
    return ok;
}

}  // namespace

int main(int argc, char **argv) {
    Options opt;
    // Each long option returns the letter of its short form, so one switch handles both. The entry
    // of zeros ends the table.
    const option longs[] = {{"format", required_argument, nullptr, 'f'},
                            {"output", required_argument, nullptr, 'o'},
                            {"summary", no_argument, nullptr, 's'},
                            {"no-header", no_argument, nullptr, 'H'},
                            {"no-samples", no_argument, nullptr, 'S'},
                            {"help", no_argument, nullptr, 'h'},
                            {nullptr, 0, nullptr, 0}};
    int c;
    while ((c = getopt_long(argc, argv, "f:o:sHSh", longs, nullptr)) != -1) {
        switch (c) {
            case 'f':
                if (std::strcmp(optarg, "binary") == 0) {
                    opt.form = DSP_FILE_BINARY;
                } else if (std::strcmp(optarg, "text") == 0) {
                    opt.form = DSP_FILE_TEXT;
                } else if (std::strcmp(optarg, "display") == 0) {
                    opt.form = DSP_FILE_DISPLAY;
                } else {
                    std::fprintf(stderr, "dspcat: unknown format '%s' (use text, binary or display)\n", optarg);
                    return 2;
                }
                break;
            case 'o':
                opt.output = optarg;
                break;
            case 's':
                opt.summary = true;
                break;
            case 'H':
                // The flags add up, so -H and -S together leave out both parts.
                opt.omit |= DSP_FILE_NO_HEADER;
                break;
            case 'S':
                opt.omit |= DSP_FILE_NO_SAMPLES;
                break;
            case 'h':
                std::fputs(kUsage, stdout);
                return 0;
            default:
                // Reached for an unknown option or a missing argument, after getopt_long has
                // printed its own message about it.
                std::fputs("Try 'dspcat --help' for more information.\n", stderr);
                return 2;
        }
    }
    // optind is the first argument that is not an option, once the loop has ended.
    std::vector<const char *> files(argv + optind, argv + argc);
    if (files.empty()) files.push_back("-");

    // Writing over an input would truncate it before it is read.
    struct stat target;
    // When stat fails, usually because the output does not exist yet, there is nothing to
    // overwrite.
    if (std::strcmp(opt.output, "-") != 0 && stat(opt.output, &target) == 0) {
        for (const char *name : files) {
            struct stat source;
            // Comparing device and inode instead of names also catches links and other spellings,
            // such as a.dsp and ./a.dsp.
            if (std::strcmp(name, "-") != 0 && stat(name, &source) == 0 && source.st_dev == target.st_dev &&
                source.st_ino == target.st_ino) {
                std::fprintf(stderr, "dspcat: %s: input file is the output file\n", name);
                return 2;
            }
        }
    }
    // Binary vectors on a terminal are only noise and can upset it.
    if (opt.form == DSP_FILE_BINARY && !opt.summary && std::strcmp(opt.output, "-") == 0 && isatty(STDOUT_FILENO)) {
        std::fputs("dspcat: not writing binary vectors to a terminal (use -o FILE or redirect the output)\n", stderr);
        return 2;
    }
    // Opening with "wb" empties an existing file, so this must stay after the checks above.
    FILE *out = dspf_fopen(opt.output, "wb");
    if (!out) {
        std::fprintf(stderr, "dspcat: %s: cannot open for writing: %s\n", opt.output, std::strerror(errno));
        return 1;
    }
    bool ok = true, write_failed = false;
    for (const char *name : files) {
        // Carries on after an unreadable input but remembers it for the exit status.
        if (!cat_file(name, opt, out, write_failed)) ok = false;
        if (write_failed) break;
    }
    // Output is buffered, so a full disk may show up only here or on closing, after every write
    // seemed to succeed.
    if (std::fflush(out) != 0 || std::ferror(out)) write_failed = true;
    if (dspf_fclose(out) != 0) write_failed = true;
    if (write_failed) {
        std::fprintf(stderr, "dspcat: %s: write error: %s\n",
                     std::strcmp(opt.output, "-") == 0 ? "(standard output)" : opt.output, std::strerror(errno));
        ok = false;
    }
    return ok ? 0 : 1;
}
