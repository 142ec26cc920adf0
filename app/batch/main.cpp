// torvane-batch: the conversion of the interactive program, run to completion from the command
// line. Exit status 0 on success, 1 when the conversion fails (the reason on standard error),
// 2 for a command line that cannot be run.
#include "app/batch/batch_conversion.h"
#include "app/batch/batch_options.h"
#include "app/batch/command_line.h"
#include "app/batch/progress_bar.h"
#include "app/batch/standard_error_terminal.h"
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

    ProgressBar progress(stderr, !options.quiet && standardErrorIsTerminal());
    try {
        BatchResult result = runBatchConversion(options, progress);
        if (options.json)
            std::fputs(batchResultJSON(options, result).c_str(), stdout);
        else if (!options.quiet) {
            for (const String& name : result.outputs)
                std::printf("Wrote %s\n", name.toStdString().c_str());
            for (const std::string& note : result.dosNotes)
                std::printf("%s\n", note.c_str());
        }
        if (!result.dosRefusal.empty())
            return flushStandardOutput(fail(result.dosRefusal.toStdString()));
    } catch (const Exception& error) {
        progress.finish();
        return fail(error.message().toStdString());
    } catch (const std::bad_alloc&) {
        progress.finish();
        return fail(outOfMemoryException().message().toStdString());
    } catch (const std::exception& error) {
        progress.finish();
        return fail(error.what());
    }
    return flushStandardOutput(success);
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
