/*
 * Holds the ready-wait state the command driver consults. Arm resets it; after that, the driver
 * asks for shorter deadlines while the phone is silent, whether to retry after silence or a busy
 * SIM, and whether a boot line means a restart.
 */
#include "readygate.h"

#include "replyscanner.h"

#include <algorithm>
#include <cctype>

bool IsSimBusy(const TFinalResult &final)
{
    using K = TFinalResult::TKind;
    if (final.kind == K::CmeError && final.code == 14)
        return true;
    if (final.kind == K::CmsError && final.code == 314)
        return true;
    // The text form is checked only for an error kind without a numeric code, matched
    // case-insensitively.
    if ((final.kind != K::CmeError && final.kind != K::CmsError) || final.code >= 0)
        return false;
    std::string text = final.line;
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text.find("sim busy") != std::string::npos;
}

void TReadyGate::Arm(TMillis now, const TReadyTimes &times)
{
    times_ = times;
    armed_ = true;
    heard_ = false;
    answered_ = false;
    armedAt_ = now;
    busySince_ = -1;
    bootLines_.clear();
}

TMillis TReadyGate::Deadline(TMillis now, TMillis deadline, bool probe) const
{
    if (!Silent())
        return deadline;
    return std::min(deadline, now + (probe ? times_.probe : times_.first));
}

bool TReadyGate::TryAgainSilent(TMillis now) const
{
    return armed_ && now - armedAt_ < times_.silence;
}

bool TReadyGate::TryAgainBusy(TMillis now, const TFinalResult &final)
{
    if (!armed_ || !IsSimBusy(final))
        return false;
    // The retry window runs from the first busy answer: with simBusy 30000 and that answer at
    // 1000, retries go on until 31000.
    if (busySince_ < 0)
        busySince_ = now;
    return now - busySince_ < times_.simBusy;
}

bool TReadyGate::Restarts(const TDialect &dialect, const std::string &line, TMillis now)
{
    if (!armed_ || !dialect.IsBootLine(line))
        return false;
    const std::string text = LineWithoutEdgeBlanks(line);
    const bool again = bootLines_.count(text) > 0;
    // Boot lines before the first answer, and new lines of a start already being collected, are
    // gathered without a restart; only a repeated line, or a first one after an answer, restarts.
    if (!answered_ || (!bootLines_.empty() && !again)) {
        bootLines_.insert(text);  // a line of the start under way
        return false;
    }
    bootLines_ = {text};
    answered_ = false;
    busySince_ = -1;
    armedAt_ = now;
    return true;
}
