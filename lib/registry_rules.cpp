#include <map>
#include <mutex>
#include <utility>

#include "lib/registry.h"
#include "platform/registry_hive.h"

namespace qo::lib {

namespace {

// Codes found directly for a (key path, value name) pair; never refreshed while the process
// runs. Keyed by the pair so that a key "A_B" and a value "B_" of key "A" stay apart.
class RuleCache {
public:
    bool Find(const std::string& path, const std::string& value, int& code) {
        std::lock_guard lock(mutex_);
        auto it = codes_.find(Key(path, value));
        if (it == codes_.end()) return false;
        code = it->second;
        return true;
    }
    void Add(const std::string& path, const std::string& value, int code) {
        std::lock_guard lock(mutex_);
        codes_.emplace(Key(path, value), code);
    }
    void Clear() {
        std::lock_guard lock(mutex_);
        codes_.clear();
    }

private:
    static std::pair<std::string, std::string> Key(const std::string& path,
                                                   const std::string& value) {
        return {platform::FoldRegistryName(path), platform::FoldRegistryName(value)};
    }
    std::mutex mutex_;
    std::map<std::pair<std::string, std::string>, int> codes_;
};

RuleCache& Cache() {
    static RuleCache cache;
    return cache;
}

TRuleMode ModeOfCode(int code) {
    switch (code) {
        case 0:
            return rm_CurrentUser;
        case 1:
            return rm_CurrentUserThenMachine;
        case 2:
            return rm_Machine;
        case 12:
            return rm_MachineWithDefault;
        default:
            return rm_NoRule;
    }
}

// A mode reached through the default key of a missing key also reads from that default key.
TRuleMode ThroughDefaultKey(TRuleMode mode) {
    switch (mode) {
        case rm_CurrentUserThenMachine:
            return rm_CurrentUserThenDefault;
        case rm_Machine:
            return rm_MachineWithDefault;
        default:
            return mode;
    }
}

// A decimal number, or -1 for anything else.
int ParseCode(const std::string& text) {
    if (text.empty() || text.size() > 9) return -1;
    std::size_t i = text[0] == '-' || text[0] == '+' ? 1 : 0;
    if (i == text.size()) return -1;
    int value = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') return -1;
        value = value * 10 + (text[i] - '0');
    }
    return text[0] == '-' ? -value : value;
}

}  // namespace

void ResetRegistryRuleCacheForTests() { Cache().Clear(); }

TRuleMode TRegistry::GetRootKeyRule(const std::string& path, const std::string& valueName) {
    const std::string cacheKey = !path.empty() && path.front() == '\\' ? path.substr(1) : path;
    int code = -1;
    if (Cache().Find(cacheKey, valueName, code)) return ModeOfCode(code);

    TRegistry& twin = MachineTwin();
    std::string text;
    bool found = false;
    if (twin.OpenKeyReadOnly(path.empty() ? "\\" : path)) {
        try {
            if (!valueName.empty() && twin.ValueExists(valueName + "/UseHKLM")) {
                text = twin.ReadString(valueName + "/UseHKLM");
                found = true;
            } else if (twin.ValueExists("UseHKLM")) {
                text = twin.ReadString("UseHKLM");
                found = true;
            }
        } catch (...) {
            twin.CloseKey();
            throw;
        }
        twin.CloseKey();
    } else if (twin.OpenKeyReadOnly(path + "/UseHKLM")) {
        try {
            text = twin.ReadString("");
        } catch (...) {
            twin.CloseKey();
            throw;
        }
        twin.CloseKey();
        found = true;
        if (ParseCode(text) == 12) {
            return ThroughDefaultKey(GetRootKeyRule(path + "/default", valueName));
        }
    }
    code = found ? ParseCode(text) : -1;
    if (code < 0) {
        const std::size_t cut = path.rfind('\\');
        if (cut == std::string::npos) return rm_NoRule;
        return GetRootKeyRule(path.substr(0, cut), "");
    }
    Cache().Add(cacheKey, valueName, code);
    return ModeOfCode(code);
}

}  // namespace qo::lib
