// A scripted device for the VISA tests: fixed attributes, canned replies,
// and a record of what it was sent.
#pragma once

#include "simbus.h"

#include <chrono>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

// One mutex guards all the scripted state, because a test may queue a reply from one thread while
// another waits in a read. Replies leave strictly from the front: one that is ready stays behind
// an earlier one that is not.
class FakeDevice : public visa::sim::Device {
public:
    using Clock = std::chrono::steady_clock;

    explicit FakeDevice(std::map<ViAttr, ViAttrState> attributes = {})
        : attributes_(std::move(attributes))
    {
    }

    bool attribute(ViAttr attr, ViAttrState& value) const override
    {
        std::lock_guard lock(mutex_);
        const auto it = attributes_.find(attr);
        if (it == attributes_.end()) return false;
        value = it->second;
        return true;
    }
    bool can_open() const override
    {
        std::lock_guard lock(mutex_);
        return opens_;
    }
    void write_message(const std::string& message) override
    {
        std::lock_guard lock(mutex_);
        // Thrown before the message is recorded, so a failed write leaves neither an entry in
        // written() nor an echo.
        if (throws_) throw std::runtime_error("device fault");
        written_.push_back(message);
        // A default time point is the clock's epoch, which has already passed, so the echo can be
        // read at once.
        if (echo_) replies_.emplace_back("echo " + message, Clock::time_point{});
    }
    bool read_message(std::string& reply) override
    {
        std::lock_guard lock(mutex_);
        // False means nothing yet, not an error; the reply stays queued and a later call can still
        // take it.
        if (replies_.empty() || Clock::now() < replies_.front().second) return false;
        reply = replies_.front().first;
        replies_.pop_front();
        return true;
    }
    std::optional<Clock::time_point> reply_due() const override
    {
        std::lock_guard lock(mutex_);
        // An empty queue and a device told to keep its timing to itself give the same answer, so
        // the caller has to poll.
        if (!tells_due_ || replies_.empty()) return std::nullopt;
        return replies_.front().second;
    }

    // Without a ready time the reply can be read at once.
    void queue_reply(const std::string& reply, Clock::time_point ready = {})
    {
        std::lock_guard lock(mutex_);
        replies_.emplace_back(reply, ready);
    }
    // Whether the device says when a delayed reply will be ready.
    void set_tells_due(bool tells)
    {
        std::lock_guard lock(mutex_);
        tells_due_ = tells;
    }
    std::vector<std::string> written() const
    {
        std::lock_guard lock(mutex_);
        return written_;
    }
    void set_opens(bool opens)
    {
        std::lock_guard lock(mutex_);
        opens_ = opens;
    }
    void set_echo(bool echo)
    {
        std::lock_guard lock(mutex_);
        echo_ = echo;
    }
    void set_throws(bool throws)
    {
        std::lock_guard lock(mutex_);
        throws_ = throws;
    }

private:
    // Mutable because the const overrides lock it too.
    mutable std::mutex mutex_;
    std::map<ViAttr, ViAttrState> attributes_;
    std::deque<std::pair<std::string, Clock::time_point>> replies_;  // text, ready from
    std::vector<std::string> written_;
    bool opens_ = true, echo_ = false, throws_ = false, tells_due_ = true;
};
