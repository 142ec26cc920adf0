#include "app/program.h"

#include "app/driver/conversion_driver.h"
#include "app/driver/interactive_arguments.h"
#include "app/driver/output_base_name.h"
#include "export/dos_export.h"
#include "model/composite_table.h"
#include "model/ntsc_decoder.h"
#include "support/exception.h"
#include "support/handle.h"
#include "support/output_set.h"

#include <chrono>
#include <vector>

void Program::run() {
    setUpTelevision(table, decoder);
    matcher.setTelevision(&table, &decoder);

    std::vector<String> rest;
    for (int i = 1; i < argumentCount(); ++i)
        rest.push_back(argument(i));
    InteractiveArguments arguments = parseInteractiveArguments(rest);
    if (arguments.input.empty()) {
        standardOutput.write("Syntax: " + argument(0) + " <input file name.png>\n");
        return;
    }
    String inputName = arguments.input;
    String note;
    Bitmap<Vector3<Byte>> picture = loadPicture(inputName, arguments.fit, arguments.size, &note);
    // Only a note: a console that cannot take it must not stop the program.
    if (!note.empty() && standardOutput.usable()) {
        try {
            writeLine(note);
        } catch (const Exception&) {
        }
    }
    // The ROM is read before any window is shown, whatever the mode, so that a missing one is
    // reported at once and a text mode chosen later finds it.
    checkOutputNames(outputBaseName(inputName), inputName, matcher);
    checkPictureSize(picture, matcher, inputName);
    startConversion(matcher, table, decoder, window, picture, RomLoading::always);

    window.setModel(&matcher, &table, &decoder);
    window.output.setColourPlane(matcher.colourPlane());

    WindowProgram<TorvaneWindow>::run();

    String base = outputBaseName(inputName);
    OutputSet outputs;
    addOutputs(outputs, base, inputName, window.output.compositeSignal(), matcher);
    DosExport dos;
    if (window.writeDosOutputs)
        dos = addDosOutputs(outputs, base, matcher);
    outputs.commit();
    // The five files are written; the missing viewer is then reported as the run's failure.
    if (!dos.refusal.empty())
        throw Exception("No DOS viewer: " + dos.refusal);
}

bool Program::idle() {
    // A few milliseconds of steps per turn, then one refresh: the picture keeps pace with the
    // display, and input waits at most one turn.
    return window.matchFor(std::chrono::milliseconds(6));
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
