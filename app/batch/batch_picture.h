// The pictures of one torvane-batch run: the inputs with their folders opened, shared out
// among the shards, each with the base of its output names.
#pragma once

#include "app/batch/batch_options.h"
#include "support/string.h"

#include <vector>

// One picture to convert.
struct BatchPicture {
    String input; // the file, as given or as found in a folder named on the command line
    String base;  // the common start of its output names
};

// The pictures the options name, in order: each input as given, a folder's pictures in name
// order (its files with a picture's extension, without hidden files and this program's own
// "_out.png" pictures; not its subfolders). Then every shardCount-th from the shardIndex-th
// on. Outputs go beside each input, into options.outputDirectory, or to options.output (one
// picture).
//
// Throws UsageError when two pictures would write the same outputs (a file named twice, or
// "a/x.png" and "b/x.jpg" into one output folder), and an Exception when a folder cannot be
// read or holds no pictures.
std::vector<BatchPicture> listBatchPictures(const BatchOptions& options);

// True when every output that converting picture with options would write is there already.
// Where the picture decides whether a file is written (the settings per row of a match the
// picture may turn off), that file is asked for too: a run is never skipped for a file it may
// still owe.
bool outputsExist(const BatchPicture& picture, const BatchOptions& options);

// The names that writing the outputs of base gives, in the order they are written, with the
// ones that only some runs write last.
std::vector<String> outputNames(const String& base, const BatchOptions& options);
