#include "app/program_base.h"

#include "support/command_line.h"
#include "support/encoding.h"
#include "support/exception.h"
#include "support/handle.h"

#include <exception>
#include <new>

namespace {

// A failure in the one form the reports know: allocation failures become the system's
// out-of-memory text, other standard exceptions keep their own.
Exception asException(const std::exception& failure) {
    return standardException(failure);
}

#ifdef _WIN32
// Lets a failure inside a window procedure surface instead of being swallowed by the system's
// callback filter, where the system offers the switch at all.
void reportWindowProcedureFailures() {
    HMODULE kernel = LoadLibraryA("kernel32.dll");
    if (kernel == nullptr)
        return;
    using Getter = BOOL(WINAPI*)(LPDWORD);
    using Setter = BOOL(WINAPI*)(DWORD);
    auto get = reinterpret_cast<Getter>(
        reinterpret_cast<void*>(GetProcAddress(kernel, "GetProcessUserModeExceptionPolicy")));
    auto set = reinterpret_cast<Setter>(
        reinterpret_cast<void*>(GetProcAddress(kernel, "SetProcessUserModeExceptionPolicy")));
    DWORD flags;
    if (get == nullptr || set == nullptr || get(&flags) == 0)
        return;
    set(flags & ~static_cast<DWORD>(1)); // PROCESS_CALLBACK_FILTER_ENABLED
}
#endif

} // namespace

ProgramBase::ProgramBase() {
    windowClass.createMessageFont();
}

ProgramBase::~ProgramBase() = default;

void ProgramBase::setCommandLine(int argc, char** argv) {
    commandLineCount = argc;
    commandLineArguments = argv;
}

void ProgramBase::start() {
    try {
#ifdef _WIN32
        reportWindowProcedureFailures();
#endif
        standardOutput = standardOutputHandle();
        try {
            execute();
        } catch (const Exception& exception) {
            writeLastResortLine(exception);
        } catch (const std::exception& failure) {
            writeLastResortLine(asException(failure));
        }
    } catch (...) {
        // Not even the console works: there is nowhere left to say anything. The exit code
        // still tells.
        failureReported = true;
    }
}

void ProgramBase::execute() {
    try {
        windowClass.registerClass(module);
        parseArguments();
        if (exceptionPending)
            throw Exception(pendingException);
    } catch (const Exception& exception) {
        showFailure(exception);
    } catch (const std::exception& failure) {
        showFailure(asException(failure));
    }
}

void ProgramBase::showFailure(const Exception& exception) {
    WideString text(exception.message());
    static const WCHAR caption[] = {'E', 'r', 'r', 'o', 'r', 0};
    failureReported = true;
    // No box could be shown (on Linux: no display): the caller writes the message on standard
    // output instead.
    if (MessageBoxW(nullptr, text, caption, MB_ICONERROR) == 0)
        throw exception;
}

void ProgramBase::writeLastResortLine(const Exception& exception) {
    failureReported = true;
    if (standardOutput.usable())
        writeLine(exception.message());
}

void ProgramBase::parseArguments() {
    std::vector<String> list = ::commandLineArguments(commandLineCount, commandLineArguments);
    arguments.allocate(static_cast<int>(list.size()));
    for (int i = 0; i < static_cast<int>(list.size()); ++i)
        arguments[i] = list[static_cast<std::size_t>(i)];
    run();
}
