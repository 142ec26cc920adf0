#include "app/program.h"

#include "app/batch/run_settings.h"
#include "app/driver/conversion_driver.h"
#include "app/driver/interactive_arguments.h"
#include "app/driver/output_base_name.h"
#include "app/driver/quality_figure.h"
#include "export/dos_export.h"
#include "settings/settings_file.h"
#include "support/encoding.h"
#include "support/exception.h"
#include "support/file_system_object.h"
#include "support/handle.h"
#include "support/output_set.h"
#include "ui/workbench_menu.h"

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The name part of a path, for the title and the messages.
String fileNameOf(const String& path) {
    std::string text = path.toStdString();
    size_t slash = text.find_last_of("/\\");
    return slash == std::string::npos ? path : String(text.substr(slash + 1));
}

// What a user picks in "Save outputs as": a base name, or one of the output names themselves.
String baseOfChosenName(const String& chosen) {
    std::string text = chosen.toStdString();
    for (const char* suffix : {"_out.png", "_out.com", ".png", ".com"}) {
        size_t length = std::strlen(suffix);
        if (text.size() > length && text.compare(text.size() - length, length, suffix) == 0)
            return String(text.substr(0, text.size() - length));
    }
    return chosen;
}

// The pictures torvane reads.
const char pictureFilter[] = "PNG pictures\0*.png\0All files\0*.*\0";

const char settingsFilter[] = "Settings files\0*.json\0All files\0*.*\0";

// "torvane 0.1.0": the window's name for itself in the settings files it writes.
std::string windowVersion() {
    std::string version = batchVersion().toStdString();
    return "torvane" + version.substr(version.find(' '));
}

String joined(const std::vector<String>& names) {
    std::string text;
    for (const String& name : names) {
        if (!text.empty())
            text += ", ";
        text += fileNameOf(name).toStdString();
    }
    return String(text);
}

} // namespace

void Program::run() {
    setUpTelevision(table, decoder);
    matcher.setTelevision(&table, &decoder);

    std::vector<String> rest;
    for (int i = 1; i < argumentCount(); ++i)
        rest.push_back(argument(i));
    InteractiveArguments arguments = parseInteractiveArguments(rest);
    fit = arguments.fit;
    frame = arguments.size;
    if (!arguments.rom.empty()) {
        matcher.setRomFile(FileSystemObject(arguments.rom));
        romChosen = true;
    }
    // Read before any window appears: a bad file is reported like a bad picture.
    if (!arguments.settings.empty())
        startSettings = readSettingsFile(arguments.settings);
    writeSettingsFiles = arguments.writeSettings;
    inputName = arguments.input;
    if (inputName.empty()) {
        // Started without a picture (from a file manager, say): ask for one. Where no dialog
        // can be shown, the syntax line says what to give.
        inputName = askFileName(false, "Open picture", pictureFilter, String());
        if (inputName.empty()) {
            if (dialogFailed)
                standardOutput.write("Syntax: " + argument(0) + " <input file name.png>\n");
            return;
        }
    }
    baseName = outputBaseName(inputName);
    String loadNote;
    picture = loadPicture(inputName, fit, frame, &loadNote);
    // Only a note: a console that cannot take it must not stop the program.
    if (!loadNote.empty() && standardOutput.usable()) {
        try {
            writeLine(loadNote);
        } catch (const Exception&) {
        }
    }
    checkOutputNames(baseName, inputName, matcher);
    checkPictureSize(picture, matcher, inputName);
    // Graphics modes need no character ROM: it is read when a text mode first wants it.
    startConversion(matcher, table, decoder, window, picture, RomLoading::whenModeNeedsIt);

    std::string self = argument(0).toStdString();
    size_t slash = self.find_last_of("/\\");
    batchProgram = String(self.substr(0, slash == std::string::npos ? 0 : slash + 1) +
#ifdef _WIN32
                          "torvane-batch.exe");
#else
                          "torvane-batch");
#endif

    window.commands = this;
    window.menuEntries.exportForDos = true;
    window.menuEntries.settings = true;
    window.pictureName = fileNameOf(inputName);
    window.setModel(&matcher, &table, &decoder);
    window.output.setColourPlane(matcher.colourPlane());
    window.output.setInputPicture(picture);

    matchStart = std::chrono::steady_clock::now();
    WindowProgram<TorvaneWindow>::run();

    saveAll(baseName);
}

bool Program::idle() {
    if (startSettings) {
        window.applySettings(*startSettings);
        startSettings.reset();
        matchStart = std::chrono::steady_clock::now();
    }
    // A few milliseconds of steps per turn, then one refresh: the picture keeps pace with the
    // display, and input waits at most one turn.
    // The first match starts in the window's creation and may end within this very turn.
    bool running = matchRunning || matcher.isActive();
    bool more = window.matchFor(std::chrono::milliseconds(6));
    // The total time is taken where the match ends, not at the status line's next look.
    if (!more && running) {
        matchTime =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - matchStart).count();
        matchRunning = false;
        refreshStatus();
        // From a terminal, each match's end is there to read (and to wait for) as well.
        if (standardOutput.usable()) {
            try {
                writeLine(fileNameOf(inputName) + String(": ") + window.status());
            } catch (const Exception&) {
            }
        }
    }
    matchRunning = more;
    return more;
}

TelevisionSettings Program::television() const {
    TelevisionSettings settings = televisionSettingsOf(table, decoder, window.statistics);
    if (settings.autoBrightness)
        settings.brightness = 0;
    if (settings.autoSaturation)
        settings.saturation = 0;
    if (settings.autoContrastClip || settings.autoContrastMono)
        settings.contrast = 0;
    return settings;
}

BatchOptions Program::batchOptions() const {
    BatchOptions options;
    options.input = inputName;
    options.inputs = {inputName};
    if (!(baseName == outputBaseName(inputName)))
        options.output = baseName;
    if (romChosen)
        options.rom = matcher.romFile().path();
    // Once decided (by the first picture's own test or by the Match button) the window keeps
    // its choice for every picture; the batch program is told it outright.
    options.settings = window.settings();
    options.fit = fit;
    options.size = frame;
    return options;
}

void Program::command(unsigned int id) {
    // Any other command takes back a quit that was waiting for confirmation.
    if (id != quitCommand)
        quitAsked = false;
    switch (id) {
    case openPictureCommand: {
        String name = askFileName(false, "Open picture", pictureFilter, inputName);
        if (!name.empty())
            openPicture(name);
        break;
    }
    case openRomCommand:
        openRom();
        break;
    case saveOutputsCommand:
        saveOutputs(baseName);
        break;
    case saveOutputsAsCommand:
        saveOutputsAs();
        break;
    case exportForDosCommand:
        exportForDos();
        break;
    case loadSettingsCommand:
        loadSettings();
        break;
    case saveSettingsCommand:
        saveSettings();
        break;
    case copyCommandLineCommand:
        copyCommandLine();
        break;
    case matchAgainCommand:
        matchAgain();
        break;
    case autoRematchCommand:
        autoRematch = !autoRematch;
        window.setMenuCheck(autoRematchCommand, autoRematch);
        if (autoRematch && matcher.matchOn() && !(television() == matchedFor))
            matchAgain();
        break;
    case quitCommand:
        requestQuit();
        break;
    }
    refreshStatus();
}

void Program::filesDropped(const std::vector<String>& names) {
    quitAsked = false;
    if (!names.empty())
        openPicture(names.front());
    refreshStatus();
}

bool Program::romAvailable() {
    try {
        matcher.loadRom();
        romMissing = false;
        return true;
    } catch (const Exception&) {
        romMissing = true;
        refreshStatus();
        return false;
    }
}

void Program::matchRestarted() {
    matchedFor = television();
    matchedForKnown = true;
    matchStart = std::chrono::steady_clock::now();
    matchRunning = matcher.isActive();
    note = String();
}

void Program::tick() {
    // The first match started in the window's creation, from the settings it shows.
    if (!matchedForKnown) {
        matchedFor = television();
        matchedForKnown = true;
    }
    if (autoRematch && matcher.matchOn() && !romMissing && !(television() == matchedFor))
        matchAgain();
    refreshStatus();
}

void Program::openPicture(const String& name) {
    Bitmap<Vector3<Byte>> opened;
    String loadNote;
    try {
        opened = loadPicture(name, fit, frame, &loadNote);
        checkOutputNames(outputBaseName(name), name, matcher);
        checkPictureSize(opened, matcher, name);
    } catch (const Exception& exception) {
        setNote(String("Could not open ") + fileNameOf(name) + String(": ") + exception.message());
        return;
    }
    picture = opened;
    inputName = name;
    baseName = outputBaseName(name);
    matcher.setInput(picture);
    window.output.setColourPlane(matcher.colourPlane());
    window.output.setInputPicture(picture);
    window.pictureName = fileNameOf(name);
    window.showPicture();
    window.rematch();
    setNote(String("Opened ") + fileNameOf(name) +
            (loadNote.empty() ? String() : String(" (") + loadNote + String(")")));
}

void Program::openRom() {
    String name =
        askFileName(false, "Open character ROM",
                    "Character ROM images\0*.u33;*.bin;*.rom\0All files\0*.*\0", String());
    if (name.empty())
        return;
    matcher.setRomFile(FileSystemObject(name));
    romChosen = true;
    try {
        matcher.loadRom();
    } catch (const Exception& exception) {
        romMissing = matcher.matchOn() && matcher.modeNeedsRom();
        setNote(exception.message());
        return;
    }
    bool wasWaiting = romMissing;
    romMissing = false;
    setNote(String("Character ROM ") + fileNameOf(name) + String(" read"));
    if (wasWaiting)
        matchAgain();
}

void Program::saveOutputs(const String& base) {
    bool unfinished = matcher.isActive();
    int percent = matcher.totalRows() > 0 ? matcher.rowsSettled() * 100 / matcher.totalRows() : 0;
    std::vector<String> written;
    try {
        written = saveAll(base);
    } catch (const Exception& exception) {
        setNote(String("Saving failed: ") + exception.message());
        return;
    }
    baseName = base;
    String what = unfinished
                      ? String("Saved the unfinished match (") + Decimal(percent) + String("%): ")
                      : String("Saved ");
    setNote(what + joined(written));
}

std::vector<String> Program::saveAll(const String& base) {
    OutputSet outputs;
    addOutputs(outputs, base, inputName, window.output.compositeSignal(), matcher);
    DosExport dos;
    if (window.writeDosOutputs)
        dos = addDosOutputs(outputs, base, matcher);
    // Last of the set, as torvane-batch --write-settings writes it: what made these outputs.
    if (writeSettingsFiles) {
        BatchOptions options = batchOptions();
        options.output = base == outputBaseName(inputName) ? String() : base;
        addSettingsOutput(outputs, options, base, windowVersion());
    }
    outputs.commit();
    // The five files are written; the missing viewer is then reported as the failure.
    if (!dos.refusal.empty())
        throw Exception("No DOS viewer: " + dos.refusal);
    return outputs.names();
}

void Program::exportForDos() {
    String chosen = askFileName(true, "Export for DOS", "DOS viewer\0*.com\0All files\0*.*\0",
                                baseName + String("_out.com"));
    if (chosen.empty())
        return;
    String base = baseOfChosenName(chosen);
    try {
        // The viewer shows the video memory file beside it: the whole set goes together.
        OutputSet outputs;
        addOutputs(outputs, base, inputName, window.output.compositeSignal(), matcher);
        DosExport dos = addDosOutputs(outputs, base, matcher);
        if (!dos.refusal.empty()) {
            setNote(String("No DOS viewer: ") + dos.refusal);
            return;
        }
        outputs.commit();
        String how =
            dos.notes.empty() ? String() : String(" \xC2\xB7 ") + String(dos.notes.front());
        setNote(String("Exported for DOS: ") + joined(outputs.names()) + how);
    } catch (const Exception& exception) {
        setNote(String("Export failed: ") + exception.message());
    }
}

void Program::saveOutputsAs() {
    String chosen = askFileName(true, "Save outputs as", "Output base name\0*.*\0",
                                baseName + String("_out.png"));
    if (!chosen.empty())
        saveOutputs(baseOfChosenName(chosen));
}

std::vector<std::string> Program::batchCommandLine() const {
    BatchOptions options = batchOptions();
    nlohmann::ordered_json settings = batchSettingsJSON(options);
    // Only what differs from the batch program's own defaults beyond the settings: a ROM named
    // outright would change where it is looked for.
    BatchOptions defaults;
    if (options.rom == defaults.rom)
        settings.erase("rom");
    if (options.dos == defaults.dos)
        settings.erase("dos");
    if (options.fit == defaults.fit)
        settings.erase("fit");
    if (options.size.width == defaults.size.width && options.size.height == defaults.size.height)
        settings.erase("size");
    std::vector<std::string> more;
    if (!options.output.empty())
        more = {"--output", options.output.toStdString()};
    return commandLineWords(batchProgram.toStdString(), settings, more,
                            options.input.toStdString());
}

void Program::loadSettings() {
    String name = askFileName(false, "Load settings", settingsFilter, baseName + "_out.json");
    if (name.empty())
        return;
    Settings settings;
    try {
        // A file holds every setting or, hand-written, some: the rest are the window's own.
        settings = readSettingsFile(name, window.settings());
    } catch (const Exception& exception) {
        setNote(exception.message());
        return;
    }
    window.applySettings(settings);
    setNote(String("Settings loaded from ") + fileNameOf(name));
}

void Program::saveSettings() {
    String name = askFileName(true, "Save settings", settingsFilter, baseName + "_out.json");
    if (name.empty())
        return;
    // As torvane-batch --write-settings writes it: what made the outputs and how to run it.
    nlohmann::ordered_json extra;
    extra["program"] = windowVersion();
    extra["input"] = {{"name", inputName.toStdString()}};
    extra["commandLine"] = commandLineText(batchCommandLine());
    try {
        writeSettingsFile(name, window.settings(), extra);
    } catch (const Exception& exception) {
        setNote(exception.message());
        return;
    }
    setNote(String("Settings saved to ") + fileNameOf(name));
}

void Program::copyCommandLine() {
    String line(commandLineText(batchCommandLine()));
    WideString wide(line);
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, static_cast<SIZE_T>(wide.count()) * sizeof(WCHAR));
    if (memory == nullptr) {
        setNote(String("Could not copy the command line: out of memory"));
        return;
    }
    std::memcpy(GlobalLock(memory), wide.data(), static_cast<size_t>(wide.count()) * sizeof(WCHAR));
    GlobalUnlock(memory);
    if (OpenClipboard(window.hWnd()) == 0) {
        GlobalFree(memory);
        setNote(String("Could not copy the command line: the clipboard is busy"));
        return;
    }
    EmptyClipboard();
    if (SetClipboardData(CF_UNICODETEXT, memory) == nullptr)
        GlobalFree(memory);
    CloseClipboard();
    setNote(String("Copied: ") + line);
}

void Program::matchAgain() {
    if (!matcher.matchOn()) {
        // Matching is off: "again" means a match, as the Match button would start one.
        MatcherSettings settings = matcher.settings();
        settings.match = MatcherSettings::Match::on;
        matcher.setSettings(settings);
        window.matchButton.setChecked(true);
    }
    window.rematch();
}

void Program::requestQuit() {
    if (matcher.isActive() && !quitAsked) {
        quitAsked = true;
        int percent =
            matcher.totalRows() > 0 ? matcher.rowsSettled() * 100 / matcher.totalRows() : 0;
        setNote(String("The match is still running (") + Decimal(percent) +
                String("%): quit again to stop it and save the unfinished picture"));
        return;
    }
    window.detach();
}

String Program::askFileName(bool save, const char* title, const char* filter,
                            const String& initial) {
    // The filter is pairs of zero-ended texts ending in a second zero.
    size_t filterLength = 0;
    while (filter[filterLength] != 0 || filter[filterLength + 1] != 0)
        ++filterLength;
    std::vector<WCHAR> filterText;
    size_t start = 0;
    for (size_t i = 0; i <= filterLength + 1; ++i) {
        if (filter[i] != 0)
            continue;
        if (i > start) {
            WideString piece(String(std::string(filter + start, i - start)));
            for (int k = 0; k + 1 < piece.count(); ++k)
                filterText.push_back(static_cast<WCHAR>(piece.data()[k]));
        }
        filterText.push_back(0);
        start = i + 1;
        if (i == filterLength + 1)
            break;
    }
    std::vector<WCHAR> file(4096, 0);
    WideString initialText(initial);
    for (int k = 0; k + 1 < initialText.count() && k + 1 < static_cast<int>(file.size()); ++k)
        file[static_cast<size_t>(k)] = static_cast<WCHAR>(initialText.data()[k]);
    WideString titleText{String(title)};
    // With no name to start from, the dialog opens in the current folder (where the program was
    // started), not in the folder the system remembers from another run.
    WideString folderText(initial.empty() ? currentDirectory().path() : String());

    OPENFILENAMEW request{};
    request.lStructSize = sizeof request;
    request.hwndOwner = window.hWnd();
    request.lpstrFilter = filterText.data();
    request.nFilterIndex = 1;
    request.lpstrFile = file.data();
    request.nMaxFile = static_cast<DWORD>(file.size());
    request.lpstrTitle = reinterpret_cast<LPCWSTR>(titleText.data());
    if (initial.empty())
        request.lpstrInitialDir = reinterpret_cast<LPCWSTR>(folderText.data());
    request.Flags = OFN_NOCHANGEDIR | OFN_HIDEREADONLY | OFN_EXPLORER |
                    (save ? OFN_OVERWRITEPROMPT : OFN_FILEMUSTEXIST);
    BOOL chosen = save ? GetSaveFileNameW(&request) : GetOpenFileNameW(&request);
    dialogFailed = chosen == 0 && CommDlgExtendedError() != 0;
    if (chosen == 0)
        return String();
    return String(reinterpret_cast<const WideChar*>(file.data()));
}

void Program::setNote(const String& text) {
    note = text;
    refreshStatus();
}

void Program::refreshStatus() {
    if (window.hWnd() == nullptr)
        return;
    bool active = matcher.isActive();
    auto now = std::chrono::steady_clock::now();

    WorkbenchStatus status;
    status.rowsSettled = matcher.rowsSettled();
    status.totalRows = matcher.totalRows();
    if (romMissing && matcher.matchOn() && matcher.modeNeedsRom()) {
        status.phase = WorkbenchStatus::Phase::waitingForRom;
        status.romPath = matcher.romFile().path();
    } else if (active) {
        status.phase = WorkbenchStatus::Phase::matching;
        status.elapsed = std::chrono::duration<double>(now - matchStart).count();
    } else if (matcher.matchOn()) {
        status.phase = WorkbenchStatus::Phase::finished;
        status.elapsed = matchTime;
    } else {
        status.phase = WorkbenchStatus::Phase::converted;
    }
    status.televisionChanged =
        matcher.matchOn() && matchedForKnown && !(television() == matchedFor);
    // The quality of a picture that stands still, once per change of the decoded picture.
    if (!active && window.readouts() != qualityReadout) {
        qualityReadout = window.readouts();
        QualityFigure figure = measureQuality(picture, window.output.compositeSignal().decoded());
        meanCIEDE2000 = figure.meanCIEDE2000;
        psnr = figure.psnr;
        hasQuality = figure.pairs > 0;
    }
    status.hasQuality = hasQuality && !active;
    status.meanCIEDE2000 = meanCIEDE2000;
    status.psnr = psnr;
    status.note = note;
    window.setStatus(statusText(status));
}

int startUp(HINSTANCE module, int argc, char** argv) {
    Program program;
    program.module = module;
    program.showCommand = SW_SHOWNORMAL;
    program.setCommandLine(argc, argv);
    program.start();
    if (program.failed())
        return 1;
    return program.exitCode();
}
