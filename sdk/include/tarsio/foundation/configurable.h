#pragma once

// A view whose whole look is one Configuration, a plain struct with ==. The class keeps a default
// look, made on first read and replaceable, that each view copies when it is created, so a change
// of the default reaches only views made afterwards. Every change of a view's own configuration,
// whole or of a few fields, applies the whole look again through configure().
//
//     struct BadgeConfiguration {
//         QColor tintColor = Qt::white;
//         bool operator==(const BadgeConfiguration&) const = default;
//     };
//     class Badge : public platform::View, public Configurable<BadgeConfiguration> {
//     protected:
//         void configure() override;  // applies config()
//     };
//
//     badge->updateConfig([](Badge::Configuration& c) { c.tintColor = Qt::red; });

#include <functional>
#include <optional>

namespace tarsio {

template <class Config>
class Configurable {
public:
    using Configuration = Config;

    // The look copied into every view of the class made afterwards.
    static Configuration defaultConfig() {
        if (!classDefault()) classDefault() = Configuration();
        return *classDefault();
    }
    static void setDefaultConfig(const Configuration& config) { classDefault() = config; }
    // Back to the Configuration's own defaults.
    static void resetDefaultConfig() { classDefault().reset(); }

    const Configuration& config() const { return config_; }
    void setConfig(const Configuration& config) {
        config_ = config;
        configure();
    }
    // Changes fields of the configuration; one application of the look.
    void updateConfig(const std::function<void(Configuration&)>& change) {
        change(config_);
        configure();
    }

protected:
    Configurable() : config_(defaultConfig()) {}
    virtual ~Configurable() = default;

    // Applies config() to the view.
    virtual void configure() = 0;

private:
    static std::optional<Configuration>& classDefault() {
        static std::optional<Configuration> config;
        return config;
    }

    Configuration config_;
};

}  // namespace tarsio
