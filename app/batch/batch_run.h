// A run over many pictures: several converted at once, each one a whole conversion of its own,
// a failed picture reported and the others still converted.
#pragma once

#include "app/batch/batch_conversion.h"
#include "app/batch/batch_options.h"
#include "app/batch/batch_picture.h"

#include <string>
#include <vector>

class ProgressBar;

// What a run tells its caller about each picture as it ends. The calls come from the threads
// that converted the pictures, one at a time, in the order the pictures end.
class BatchReport {
public:
    virtual ~BatchReport() = default;
    // options are the picture's own: input and output name it. A result with a dosRefusal
    // counts as failed (the report says why); no failed() call follows for it.
    virtual void converted(const BatchPicture& picture, const BatchOptions& options,
                           const BatchResult& result) = 0;
    // --skip-existing found every output there.
    virtual void skipped(const BatchPicture& picture) = 0;
    // The reason, as a single line.
    virtual void failed(const BatchPicture& picture, const std::string& message) = 0;
};

struct BatchSummary {
    int converted = 0;
    int skipped = 0;
    int failed = 0;
};

// Converts the pictures with options.jobs at once (never more than there are pictures). When
// several run at once, each picture's search gets an equal share of the processors, unless
// options.threads says otherwise. progress shows the rows of a lone picture, or the
// pictures done of several (the caller made it with the unit "pictures" then). Creates
// options.outputDirectory first when one is given (its failure leaves as an Exception).
BatchSummary runBatch(const BatchOptions& options, const std::vector<BatchPicture>& pictures,
                      BatchReport& report, ProgressBar& progress);
