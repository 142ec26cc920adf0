#pragma once

// The matcher reports through this to whoever shows the match: the main
// window in the interactive program, the batch loop in torvane-batch.

class PatternSet;

class MatchObserver {
public:
    virtual PatternSet& patternSet() = 0; // the statistics' pattern set the matcher fills
    virtual void update() = 0;            // called after every step that did work
protected:
    ~MatchObserver() = default;
};
