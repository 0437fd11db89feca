/*
 * Sets the phone up for watching, at the start and after each restart. The SIM is unlocked first
 * when a PIN file is given. After a restart, the start commands run next. Last comes the watcher's
 * Start, which is handed ready.
 */
#include "watchsetup.h"

#include "dialectchoice.h"

TWatchSetUp::TWatchSetUp(TPhoneSession &phone, TWatcher &watcher, const TWorkRequest &options,
                         std::function<void()> ready)
    : phone_(phone), watcher_(watcher), options_(options), ready_(std::move(ready))
{
}

void TWatchSetUp::Start()
{
    unlockThen([this] { watcher_.Start(ready_); });
}

void TWatchSetUp::Again()
{
    phone_.Console().Complain("the phone restarted; setting it up again");
    // Only a restart runs the dialect's start commands, between the unlock and the watcher's
    // steps; Start goes straight from the unlock to the watcher.
    unlockThen([this] { RunStartCommands(phone_, 0, [this] { watcher_.Start(ready_); }); });
}

void TWatchSetUp::unlockThen(std::function<void()> next)
{
    // With no PIN file there is nothing to unlock, so next runs at once.
    if (options_.pinFile.empty()) {
        next();
        return;
    }
    TUnlockOptions unlock;
    unlock.quietReady = true;
    unlock.pinFile = options_.pinFile;
    unlock.port = options_.port;
    // The one before, if any, ended with the restart: nothing of it runs now.
    unlock_ = std::make_unique<TSimUnlock>(phone_, unlock, [this, next = std::move(next)](int status) {
        // A non-zero unlock status ends the session with that status, and next never runs.
        if (status != 0) {
            phone_.End(status);
            return;
        }
        next();
    });
}
