// torvane-batch: the conversion of the interactive program, run to completion from the command
// line, for any number of pictures. Exit status 0 on success, 1 when a conversion fails (the
// reason on standard error; the other pictures are still converted), 2 for a command line that
// cannot be run.
#include "app/batch/batch_conversion.h"
#include "app/batch/batch_options.h"
#include "app/batch/batch_picture.h"
#include "app/batch/batch_run.h"
#include "app/batch/progress_bar.h"
#include "app/batch/standard_error_terminal.h"
#include "support/command_line.h"
#include "support/exception.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <exception>
#include <new>
#include <string>
#include <vector>

namespace {

constexpr int success = 0;
constexpr int conversionFailed = 1;
constexpr int usageFailed = 2;

int fail(std::string message) {
    // The system's texts end in a line break of their own on Windows.
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r'))
        message.pop_back();
    std::fprintf(stderr, "torvane-batch: %s\n", message.c_str());
    return conversionFailed;
}

// Everything that went to standard output must have arrived: a full disk or a closed pipe
// is a failure too, reported with the system's reason.
int flushStandardOutput(int status) {
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        int code = errno;
        if (status == success)
            return fail("Writing standard output : " +
                        systemMessage(static_cast<DWORD>(code)).toStdString());
    }
    return status;
}

// Prints what each picture ended in: the files written or the JSON line on standard output, a
// failure on standard error. Of several pictures, a failure names the picture.
class Report : public BatchReport {
public:
    Report(const BatchOptions& options, bool several) : options(options), several(several) {}

    void converted(const BatchPicture& picture, const BatchOptions& own,
                   const BatchResult& result) override {
        if (options.json)
            std::fputs(batchResultJSON(own, result).c_str(), stdout);
        else if (!options.quiet) {
            for (const String& name : result.outputs)
                std::printf("Wrote %s\n", name.toStdString().c_str());
            for (const std::string& note : result.dosNotes)
                std::printf("%s\n", note.c_str());
        }
        std::fflush(stdout);
        // The picture's outputs are there, but not the DOS program asked for: a failure too.
        if (!result.dosRefusal.empty())
            failed(picture, result.dosRefusal.toStdString());
    }
    void skipped(const BatchPicture& picture) override {
        if (options.json)
            std::fputs(batchSkippedJSON(picture.input).c_str(), stdout);
        else if (!options.quiet)
            std::printf("Skipped %s: its outputs are there\n", picture.input.toStdString().c_str());
        std::fflush(stdout);
    }
    void failed(const BatchPicture& picture, const std::string& message) override {
        if (options.json) {
            std::fputs(batchFailedJSON(picture.input, message).c_str(), stdout);
            std::fflush(stdout);
        }
        fail(several ? picture.input.toStdString() + ": " + message : message);
    }

private:
    const BatchOptions& options;
    bool several;
};

int run(int argc, char** argv) {
    std::vector<String> arguments;
    try {
        arguments = commandLineArguments(argc, argv);
    } catch (const Exception& error) {
        return fail(error.message().toStdString());
    }
    String programName = arguments.empty() ? String("torvane-batch") : arguments.front();
    if (!arguments.empty())
        arguments.erase(arguments.begin());

    BatchOptions options;
    try {
        options = parseBatchOptions(arguments);
    } catch (const UsageError& error) {
        std::fprintf(stderr, "torvane-batch: %s\nTry '%s --help' for the options.\n",
                     error.message().toStdString().c_str(), programName.toStdString().c_str());
        return usageFailed;
    }
    if (options.action == BatchOptions::Action::help) {
        std::fputs(batchUsage(programName).toStdString().c_str(), stdout);
        return flushStandardOutput(success);
    }
    if (options.action == BatchOptions::Action::version) {
        std::printf("%s\n", batchVersion().toStdString().c_str());
        return flushStandardOutput(success);
    }

    std::vector<BatchPicture> pictures;
    try {
        pictures = listBatchPictures(options);
    } catch (const UsageError& error) {
        std::fprintf(stderr, "torvane-batch: %s\nTry '%s --help' for the options.\n",
                     error.message().toStdString().c_str(), programName.toStdString().c_str());
        return usageFailed;
    } catch (const Exception& error) {
        return fail(error.message().toStdString());
    }

    bool several = options.inputs.size() > 1 || pictures.size() != 1 ||
                   pictures.front().input.toStdString() != options.inputs.front().toStdString();
    ProgressBar progress(stderr, !options.quiet && standardErrorIsTerminal(),
                         pictures.size() == 1 ? "rows" : "pictures");
    Report report(options, several);
    try {
        BatchSummary summary = runBatch(options, pictures, report, progress);
        return flushStandardOutput(summary.failed > 0 ? conversionFailed : success);
    } catch (const Exception& error) {
        progress.finish();
        return fail(error.message().toStdString());
    }
}

} // namespace

int main(int argc, char** argv) {
#ifdef SIGPIPE
    // A reader that went away (torvane-batch --json | head -c1) is a failed write to report,
    // not a reason to die without a word.
    std::signal(SIGPIPE, SIG_IGN);
#endif
    try {
        return run(argc, argv);
    } catch (...) {
        // Even reporting failed (out of memory while formatting, say): still not a success.
        return conversionFailed;
    }
}
