#pragma once

// Reads one file in the order of one key, restricted to the records whose
// first key component (the subject code) equals a given value. Records are
// read a page at a time; the one read last is the process's record, from
// which the bands print. The process also estimates the percentage done
// from a text field.

#include "data/access/file_manager.h"
#include "data/access/key_reader.h"
#include "sheets/step_estimator.h"

#include <deque>
#include <optional>

namespace kv::sheets {

class RecordProcess {
public:
    RecordProcess(FileManager& file, int key, int progressField);

    // Takes the range value from `range` (its first key component), finds
    // the progress limits (the first and last record of the range) and reads
    // the first record. False when the range holds no record.
    bool open(const Record& range);
    // Reads the following record of the range; false at its end.
    bool next();
    // The record read last.
    const Record& record() const { return record_; }

    // Records read so far.
    int processed() const { return processed_; }
    // Estimated per cent done at the record last read.
    int percent() const;

private:
    bool fill();
    bool load();

    KeyReader reader_;
    Record record_;
    int progressField_;
    StepEstimator estimator_;
    std::deque<std::pair<KeyAnchor, Record>> page_;
    std::optional<KeyAnchor> anchor_;
    bool exhausted_ = false;
    int processed_ = 0;
};

} // namespace kv::sheets
