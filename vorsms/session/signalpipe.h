// SIGINT and SIGTERM caught into a pipe, for a program that must see them
// between its own steps: the handler only writes the signal's number to the
// pipe; whoever watches the pipe's end (a notifier of the event loop, or
// poll in a blocking loop) takes them from there. One at a time in a
// process: the handlers are the pipe's while it lives.
#pragma once

#include <vector>

class TSignalPipe {
public:
    // Catches SIGINT and SIGTERM from now on; Ok() false when the pipe or
    // the handlers could not be set up (the signals keep their actions).
    TSignalPipe();
    // The actions the signals had before again.
    ~TSignalPipe();
    TSignalPipe(const TSignalPipe &) = delete;
    TSignalPipe &operator=(const TSignalPipe &) = delete;

    bool Ok() const { return ok_; }
    // Readable once a signal came; -1 when not Ok().
    int Fd() const;
    // The signals caught since the last call, oldest first.
    std::vector<int> Take();

private:
    bool ok_ = false;
};
