// The settings file of --write-settings: what BASE_out.json holds beside a picture's outputs.
#pragma once

#include "app/batch/batch_options.h"
#include "support/output_set.h"
#include "support/string.h"

#include <string>

// The text of BASE_out.json for the picture options.input converted to base: the program and
// its version, the input's name, size in bytes and CRC-32 (as zlib and `crc32` give it, eight
// hexadecimal digits), every setting (batchSettingsJSON), and the command line that converts
// the picture again to the same outputs. The settings are those given, before the automatic
// adjustments moved any: they are what gives the same outputs again. Throws an Exception when
// the input cannot be read. program names the program that wrote it ("torvane-batch 0.1.0"
// when empty).
std::string runSettingsText(const BatchOptions& options, const String& base,
                            const std::string& program = std::string());

// Adds BASE_out.json with that text to outputs, so that it is written (or not) with the
// outputs it describes.
void addSettingsOutput(OutputSet& outputs, const BatchOptions& options, const String& base,
                       const std::string& program = std::string());

// The words of that command line, the program's name first.
std::vector<std::string> runCommandLine(const BatchOptions& options, const String& base);
