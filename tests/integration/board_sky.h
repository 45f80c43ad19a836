// tests/integration/board_sky.h: a scripted Aurora for the board feed tests. The
// test sets the traffic, plans and positions; the sky answers by head and keeps
// the time of every request so cache ages and the slower part can be checked.
// Like Aurora it answers strictly in order, so one stalled answer holds up every
// answer after it (stallOnce), and an answer that comes too late arrives while
// the program waits for the next one (answerLate).
#pragma once
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "support/aurora_peer.h"

class Sky {
public:
    using Clock = std::chrono::steady_clock;
    struct Request {
        std::string line;
        Clock::time_point at;
    };

    // A plan in Aurora's field order: dep, dest, altn, eobt, type, wake, rules,
    // flight type, equipment, cruise, speed, two times, route, remarks.
    static std::string plan(const std::string& cs, const std::string& dep, const std::string& dest,
                            const std::string& type = "A320")
    {
        return "#FP;" + cs + ";" + dep + ";" + dest + ";EGKK;1230;" + type + ";M;I;S;SDE3FGHIRWY/LB1;F350;N0450;0300;0140;" +
               "DCT " + cs + " DCT;RMK/" + cs + ";";
    }
    // 21 position fields; onGround is field 13, the stand field 20.
    static std::string position(const std::string& cs, bool onGround, const std::string& stand = "")
    {
        return "#TRPOS;" + cs + ";270;268;" + (onGround ? "0" : "FL120") + ";" + (onGround ? "0" : "250") +
               ";51.47;-0.45;2201;2201;CPT;350;;;;" + (onGround ? "1" : "0") + ";0;0;;1;;0;" + stand;
    }

    void setTraffic(std::vector<std::string> callsigns)
    {
        std::lock_guard lock(m_);
        traffic_ = std::move(callsigns);
        trafficReply_.reset();
    }
    // The whole "#TR" reply as given ("" for silence).
    void setTrafficReply(std::string reply)
    {
        std::lock_guard lock(m_);
        trafficReply_ = std::move(reply);
    }
    void setPlan(const std::string& cs, std::string reply)
    {
        std::lock_guard lock(m_);
        plans_[cs] = std::move(reply);
    }
    void setPosition(const std::string& cs, std::string reply)
    {
        std::lock_guard lock(m_);
        positions_[cs] = std::move(reply);
    }
    // Adds an aircraft with a plan and a position, at the end of the traffic list.
    void add(const std::string& cs, const std::string& dep, const std::string& dest, bool onGround)
    {
        std::lock_guard lock(m_);
        traffic_.push_back(cs);
        plans_[cs] = plan(cs, dep, dest);
        positions_[cs] = position(cs, onGround, "5" + std::to_string(traffic_.size()));
    }
    // Fixed answer for a head ("#ATIS", "#CTRLRWY", "#CONN", "#METAR"); "" for silence.
    void setFixed(const std::string& head, std::string reply)
    {
        std::lock_guard lock(m_);
        fixed_[head] = std::move(reply);
    }

    // The next request equal to line is answered only after delay.
    void stallOnce(const std::string& line, std::chrono::milliseconds delay)
    {
        std::lock_guard lock(m_);
        stalls_[line] = delay;
    }
    // The answer to the next request equal to line is held back and sent just
    // ahead of the answer to the request after it. The program sends that one only
    // once it has given up waiting, so the late answer always meets the wrong
    // request, however slow the machine.
    void answerLate(const std::string& line)
    {
        std::lock_guard lock(m_);
        late_.insert(line);
    }
    // How many answers have been held back so far.
    int lateAnswers()
    {
        std::lock_guard lock(m_);
        return lateAnswers_;
    }
    // Label commands ("#LBALT;CS;V") answer with the line and change the label
    // field of the aircraft's later positions (field 9 for #LBALT).
    void keepLabels()
    {
        std::lock_guard lock(m_);
        labels_ = true;
    }

    std::vector<Request> requests()
    {
        std::lock_guard lock(m_);
        return requests_;
    }
    std::vector<Request> requestsFor(const std::string& line)
    {
        std::vector<Request> out;
        for (auto& r : requests())
            if (r.line == line)
                out.push_back(r);
        return out;
    }
    void clearRequests()
    {
        std::lock_guard lock(m_);
        requests_.clear();
    }

    void serve(AuroraPeer& peer)
    {
        peer.script([this](const std::string& line) -> std::optional<std::string> {
            std::chrono::milliseconds delay{0};
            bool late = false;
            {
                std::lock_guard lock(m_);
                if (auto it = stalls_.find(line); it != stalls_.end()) {
                    delay = it->second;
                    stalls_.erase(it);
                }
                late = late_.erase(line) > 0;
            }
            if (delay.count() > 0)
                std::this_thread::sleep_for(delay);
            auto r = answer(line);
            std::lock_guard lock(m_);
            if (late) {
                held_ += r.value_or("");
                ++lateAnswers_;
                return std::nullopt;
            }
            if (held_.empty())
                return r;
            std::string both = held_ + r.value_or("");
            held_.clear();
            return both;
        });
    }

private:
    std::optional<std::string> answer(const std::string& line)
    {
        std::lock_guard lock(m_);
        requests_.push_back({line, Clock::now()});
        std::string head = line.substr(0, line.find(';'));
        std::string cs = line.find(';') == std::string::npos ? "" : line.substr(line.find(';') + 1);
        std::optional<std::string> r;
        if (head == "#TR") {
            if (trafficReply_) {
                r = *trafficReply_;
            } else {
                std::string t = "#TR";
                for (const auto& c : traffic_)
                    t += ";" + c + "|x";
                r = t + ";";
            }
        } else if (head == "#FP") {
            auto it = plans_.find(cs);
            r = it == plans_.end() ? std::string("#FP;" + cs + ";;;") : it->second;
        } else if (head == "#TRPOS") {
            auto it = positions_.find(cs);
            r = it == positions_.end() ? std::string("@ERR unknown command") : it->second;
        } else if (head == "#LBALT" && labels_) {
            auto parts = split(line);
            auto it = positions_.find(parts.size() > 1 ? parts[1] : "");
            if (it != positions_.end() && parts.size() > 2) {
                auto f = split(it->second);
                if (f.size() > 11) // #TRPOS;CS; then fields: field 9 is part 11
                    f[11] = parts[2];
                std::string joined;
                for (std::size_t i = 0; i < f.size(); ++i)
                    joined += (i ? ";" : "") + f[i];
                it->second = joined;
            }
            r = line;
        } else if (auto it = fixed_.find(head); it != fixed_.end()) {
            r = it->second;
        } else {
            r = "@ERR unknown command";
        }
        if (r->empty())
            return std::nullopt;
        return *r + "\r\n";
    }

    static std::vector<std::string> split(const std::string& s)
    {
        std::vector<std::string> out;
        std::size_t start = 0;
        for (std::size_t at; (at = s.find(';', start)) != std::string::npos; start = at + 1)
            out.push_back(s.substr(start, at - start));
        out.push_back(s.substr(start));
        return out;
    }

    std::mutex m_;
    std::map<std::string, std::chrono::milliseconds> stalls_;
    std::set<std::string> late_;
    std::string held_; // late answers, sent with the next one
    int lateAnswers_ = 0;
    bool labels_ = false;
    std::vector<std::string> traffic_;
    std::optional<std::string> trafficReply_;
    std::map<std::string, std::string> plans_, positions_, fixed_;
    std::vector<Request> requests_;
};
