#pragma once

#include <optional>

namespace tarsio::liveshow_detail {

// The class-level default look of a configurable view: made on first read, replaceable, and
// copied by each view when it is created, so a change reaches only views made afterwards.
template <class Configuration>
class ClassDefault {
public:
    static Configuration get() {
        if (!slot()) slot() = Configuration();
        return *slot();
    }
    static void set(const Configuration& configuration) { slot() = configuration; }
    static void reset() { slot().reset(); }

private:
    static std::optional<Configuration>& slot() {
        static std::optional<Configuration> value;
        return value;
    }
};

}  // namespace tarsio::liveshow_detail
