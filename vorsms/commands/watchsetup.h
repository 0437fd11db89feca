// The phone set up for the watch, at its start and again after each restart
// of the phone: the SIM unlocked with the PIN of --pin-file where one is
// given (read from the file each time, never kept), the dialect's start
// commands after a restart, then the watcher's own steps (TWatcher::Start,
// which turns the reports and the new-message indications on again). A PIN the SIM
// refuses ends the watch: it is never entered twice.
#pragma once

#include "phonesession.h"
#include "simunlock.h"
#include "watcher.h"
#include "workrequest.h"

#include <functional>
#include <memory>

class TWatchSetUp {
public:
    // All three outlive this object. ready runs each time the phone is
    // watched: the first time, and after each restart.
    TWatchSetUp(TPhoneSession &phone, TWatcher &watcher, const TWorkRequest &options, std::function<void()> ready);

    void Start();
    // The phone restarted: said, and set up again (also when it restarted
    // before the first set-up was over).
    void Again();

private:
    void unlockThen(std::function<void()> next);

    TPhoneSession &phone_;
    TWatcher &watcher_;
    const TWorkRequest &options_;
    std::function<void()> ready_;
    std::unique_ptr<TSimUnlock> unlock_;
};
