// A list of callbacks whose entries end with the subscription that added
// them: a listener that goes away takes its callback with it, instead of
// leaving one behind that calls into it. TSubscribers<void(Args...)> holds
// the callbacks and calls them; TSubscription, the same type for any list, is
// the one way to end an entry: destroyed, replaced by another, or End(). A
// callback may end itself, or another, or add one while it is called; the
// subscription may outlive its list (the list's state is shared, the
// subscription holds it weakly). One thread, as the event loop runs.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace NSubscription {

// What a subscription ends its entry through, whatever the callbacks take.
class TEnds {
public:
    virtual ~TEnds() = default;
    virtual void End(std::uint64_t id) = 0;
    virtual bool Holds(std::uint64_t id) const = 0;
};

}  // namespace NSubscription

class TSubscription {
public:
    TSubscription() = default;
    TSubscription(const TSubscription &) = delete;
    TSubscription &operator=(const TSubscription &) = delete;
    TSubscription(TSubscription &&other) noexcept : list_(std::move(other.list_)), id_(std::exchange(other.id_, 0)) {}
    // Ends the entry held so far, then holds the other's.
    TSubscription &operator=(TSubscription &&other) noexcept
    {
        if (this != &other) {
            End();
            list_ = std::move(other.list_);
            id_ = std::exchange(other.id_, 0);
        }
        return *this;
    }
    ~TSubscription() { End(); }

    // The callback is called no more (nor later in a call of the list under
    // way). Harmless when already ended, or when the list is gone.
    void End() noexcept
    {
        if (const std::shared_ptr<NSubscription::TEnds> list = list_.lock())
            list->End(id_);
        list_.reset();
        id_ = 0;
    }

    // The callback is still called: not ended, and its list still there.
    bool Active() const
    {
        const std::shared_ptr<NSubscription::TEnds> list = list_.lock();
        return list && list->Holds(id_);
    }

private:
    template <class TSignature>
    friend class TSubscribers;
    TSubscription(std::weak_ptr<NSubscription::TEnds> list, std::uint64_t id) : list_(std::move(list)), id_(id) {}

    std::weak_ptr<NSubscription::TEnds> list_;
    std::uint64_t id_ = 0;
};

template <class TSignature>
class TSubscribers;

template <class... TArgs>
class TSubscribers<void(TArgs...)> {
public:
    using TCallback = std::function<void(TArgs...)>;

    TSubscribers() : state_(std::make_shared<TState>()) {}
    TSubscribers(const TSubscribers &) = delete;
    TSubscribers &operator=(const TSubscribers &) = delete;
    // A call under way calls no one more; the subscriptions end with it.
    ~TSubscribers() { state_->EndAll(); }

    // Calls callback at each Notify from now on, until the subscription ends.
    [[nodiscard]] TSubscription Add(TCallback callback)
    {
        auto entry = std::make_shared<TEntry>();
        entry->id = ++state_->lastId;
        entry->callback = std::move(callback);
        state_->entries.push_back(entry);
        return TSubscription(state_, entry->id);
    }

    // Calls the callbacks there now, in the order they were added; one ended
    // meanwhile is skipped, one added meanwhile is first called next time. A
    // callback may destroy this list: the rest are not called then.
    void Notify(TArgs... args) const
    {
        const std::shared_ptr<TState> state = state_;
        const std::vector<std::shared_ptr<TEntry>> now = state->entries;  // each alive to the end of this call
        for (const std::shared_ptr<TEntry> &entry : now)
            if (!entry->ended)
                entry->callback(args...);
    }

    bool Empty() const { return state_->entries.empty(); }
    std::size_t Size() const { return state_->entries.size(); }

private:
    struct TEntry {
        std::uint64_t id = 0;
        TCallback callback;
        bool ended = false;
    };
    struct TState final : NSubscription::TEnds {
        std::vector<std::shared_ptr<TEntry>> entries;
        std::uint64_t lastId = 0;

        void End(std::uint64_t id) override
        {
            for (auto i = entries.begin(); i != entries.end(); ++i)
                if ((*i)->id == id) {
                    // Out of the list before the callback may go: what it
                    // holds may end other entries as it is destroyed.
                    const std::shared_ptr<TEntry> gone = std::move(*i);
                    entries.erase(i);
                    gone->ended = true;
                    return;
                }
        }
        bool Holds(std::uint64_t id) const override
        {
            for (const std::shared_ptr<TEntry> &e : entries)
                if (e->id == id)
                    return true;
            return false;
        }
        void EndAll()
        {
            const std::vector<std::shared_ptr<TEntry>> gone = std::move(entries);
            entries.clear();
            for (const std::shared_ptr<TEntry> &e : gone)
                e->ended = true;
        }
    };

    std::shared_ptr<TState> state_;
};
