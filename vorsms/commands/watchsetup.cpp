#include "watchsetup.h"

#include "dialectchoice.h"

TWatchSetUp::TWatchSetUp(TPhoneSession &phone, TWatcher &watcher, const TWorkRequest &options)
    : phone_(phone), watcher_(watcher), options_(options)
{
}

void TWatchSetUp::Start(std::function<void()> ready)
{
    unlockThen([this, ready = std::move(ready)] { watcher_.Start(ready); });
}

void TWatchSetUp::Again()
{
    phone_.Console().Complain("the phone restarted; setting it up again");
    unlockThen([this] { RunStartCommands(phone_, 0, [this] { watcher_.SetUpAgain(); }); });
}

void TWatchSetUp::unlockThen(std::function<void()> next)
{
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
        if (status != 0) {
            phone_.End(status);
            return;
        }
        next();
    });
}
