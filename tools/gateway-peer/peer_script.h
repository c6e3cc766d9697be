#pragma once

// What the peer answers, set by a script: one rule a line, "#" starts a comment.
//   accept STATUS          status of a send whose document passes the checks (default 301)
//   sequence S1 S2 ...     statuses a document's status requests walk through; the last one
//                          repeats (default "302 200")
//   delay MS               every reply waits MS milliseconds first
//   send ANSWER            the next send is answered so, once; rules queue in file order
//   poll ANSWER            the next status request is answered so, once
// ANSWER: a status number, "empty" (HTTP 200 with no body), "drop" (the connection is
// closed without a reply), "fault" (HTTP 500 with a SOAP Fault) or "http CODE".

#include <chrono>
#include <deque>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace qo::peer {

struct ScriptedAnswer {
    enum Kind { Normal, Status, Empty, Drop, Fault, Http };
    Kind kind = Normal;
    int value = 0;  // the status or the HTTP code
};

struct ScriptRules {
    int acceptStatus = 301;
    std::vector<int> sequence{302, 200};
    std::chrono::milliseconds delay{0};
    std::deque<ScriptedAnswer> sends;
    std::deque<ScriptedAnswer> polls;
};

// Reads a script; throws std::runtime_error naming the line that cannot be read.
ScriptRules ParseScript(std::string_view text);

// The rules in use, shared by the request threads.
class PeerScript {
public:
    explicit PeerScript(ScriptRules rules) : rules_(std::move(rules)) {}

    ScriptedAnswer NextSend() { return Take(rules_.sends); }
    ScriptedAnswer NextPoll() { return Take(rules_.polls); }
    int AcceptStatus() const { return rules_.acceptStatus; }
    const std::vector<int>& Sequence() const { return rules_.sequence; }
    std::chrono::milliseconds Delay() const { return rules_.delay; }

private:
    ScriptedAnswer Take(std::deque<ScriptedAnswer>& queue) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (queue.empty()) return {};
        ScriptedAnswer a = queue.front();
        queue.pop_front();
        return a;
    }

    std::mutex mutex_;
    ScriptRules rules_;
};

}  // namespace qo::peer
